// TIFF through libtiff, in memory. The first page is decoded. 8-bit RGB and
// RGBA with unassociated alpha in contiguous strips (what we and most writers
// produce) are read row by row so alpha survives exactly; every other layout
// goes through libtiff's RGBA reader, whose output is premultiplied and is
// turned back into straight colours here. libtiff's messages are silenced per
// handle.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

// A TIFF "file" in memory: read-only bytes, or a growing vector when writing.
struct TiffMemory {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t>* out = nullptr;
    std::uint64_t pos = 0;
    bool failed = false;

    std::size_t Size() const { return out ? out->size() : size; }
    const std::uint8_t* Bytes() const { return out ? out->data() : data; }
};

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (count <= 0 || m->pos >= m->Size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), m->Size() - m->pos);
    std::memcpy(buffer, m->Bytes() + m->pos, n);
    m->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (!m->out || count < 0) return -1;
    const std::uint64_t end = m->pos + static_cast<std::uint64_t>(count);
    try {
        if (end > m->out->size()) m->out->resize(static_cast<std::size_t>(end));
    } catch (...) {
        m->failed = true;
        return -1;
    }
    std::memcpy(m->out->data() + m->pos, buffer, static_cast<std::size_t>(count));
    m->pos = end;
    return count;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = m->pos;
    else if (whence == SEEK_END) base = m->Size();
    m->pos = base + offset;
    return m->pos;
}

int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->Size(); }

// A read-only file is "mapped": libtiff then reads strips in place.
int TiffMap(thandle_t handle, void** base, toff_t* size) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (m->out) return 0;
    *base = const_cast<std::uint8_t*>(m->data);
    *size = m->size;
    return 1;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffSilent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the open handle and closes it on every path.
struct TiffHandle {
    TIFF* tif = nullptr;
    ~TiffHandle() {
        if (tif) TIFFClose(tif);
    }
};

TIFF* OpenTiff(TiffMemory& memory, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffSilent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffSilent, nullptr);
    // No single buffer larger than the biggest bitmap at 16 bits per sample
    // could need; a hostile strip size is refused instead of allocated.
    const std::uint64_t cap = std::min<std::uint64_t>(Bitmap::PixelLimit() * 8 + (1 << 20), std::uint64_t{1} << 34);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(cap));
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                  TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// Rows of 8-bit RGB or RGBA (unassociated alpha), contiguous, in strips,
// top row first.
bool DirectLayout(TIFF* tif) {
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) || bits != 8) return false;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) || (samples != 3 && samples != 4)) return false;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_RGB) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tif)) return false;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (format != SAMPLEFORMAT_UINT) return false;
    if (samples == 4) {
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount != 1 || extra[0] != EXTRASAMPLE_UNASSALPHA)
            return false;
    }
    return true;
}

bool ReadDirect(TIFF* tif, Bitmap& bitmap) {
    std::uint16_t samples = 3;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize < static_cast<tmsize_t>(bitmap.Width()) * samples) return false;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize));
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
        const std::uint8_t* s = line.data();
        std::uint8_t* d = bitmap.Bits() + static_cast<std::size_t>(y) * bitmap.Stride();
        if (samples == 4) {
            for (int x = 0; x < bitmap.Width(); ++x, s += 4, d += 4) {
                d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
            }
        } else {
            for (int x = 0; x < bitmap.Width(); ++x, s += 3, d += 4) {
                d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255;
            }
        }
    }
    return true;
}

bool ReadThroughRgba(TIFF* tif, Bitmap& bitmap) {
    // The raster is the bitmap's own memory: libtiff writes R, G, B, A bytes.
    auto* raster = reinterpret_cast<std::uint32_t*>(bitmap.Bits());
    if (!TIFFReadRGBAImageOriented(tif, static_cast<std::uint32_t>(bitmap.Width()), static_cast<std::uint32_t>(bitmap.Height()),
                                   raster, ORIENTATION_TOPLEFT, 1))
        return false;
    std::uint8_t* p = bitmap.Bits();
    const std::size_t n = static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        std::swap(p[0], p[2]);
        const unsigned a = p[3];
        if (a != 255 && a != 0) {
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    }
    return true;
}

// The most pixels one byte of the first page's data may stand for: the
// densest output of its compression, spread over the pixels its decoded bytes
// hold. Fax codings can say a blank row in a bit or two, so they and the
// codings without a small bound (zstd, LZMA, ...) get a wide one.
std::uint64_t TiffPixelsPerByte(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    std::uint64_t bytesOut;  // decoded bytes per coded byte, at most
    switch (compression) {
        case COMPRESSION_NONE: bytesOut = 1; break;
        case COMPRESSION_PACKBITS: bytesOut = 64; break;  // 128 repeats in two bytes
        case COMPRESSION_LZW: bytesOut = 4096; break;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE: bytesOut = 1032; break;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG: return 8 * 1024;  // as for JPEG files
        default: return 64 * 1024;
    }
    const std::uint64_t bitsPerPixel = std::max<std::uint64_t>(std::uint64_t{bits} * samples, 1);
    return std::max<std::uint64_t>((bytesOut * 8 + bitsPerPixel - 1) / bitsPerPixel, 1);
}

}  // namespace

std::unique_ptr<Bitmap> DecodeTiff(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    TiffMemory memory;
    memory.data = data;
    memory.size = size;
    TiffHandle handle;
    handle.tif = OpenTiff(memory, "r");
    if (!handle.tif) return nullptr;
    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &h)) return nullptr;
    if (!ClaimAllowed(w, h, limits, size, TiffPixelsPerByte(handle.tif))) return nullptr;
    std::unique_ptr<Bitmap> bitmap = NewBitmap(static_cast<int>(w), static_cast<int>(h));
    if (!bitmap) return nullptr;
    const bool ok = DirectLayout(handle.tif) ? ReadDirect(handle.tif, *bitmap) : ReadThroughRgba(handle.tif, *bitmap);
    return ok ? std::move(bitmap) : nullptr;
}

bool EncodeTiff(const Bitmap& image, std::vector<std::uint8_t>& out) {
    out.clear();
    TiffMemory memory;
    memory.out = &out;
    TiffHandle handle;
    handle.tif = OpenTiff(memory, "w");
    if (!handle.tif) return false;
    TIFF* tif = handle.tif;
    const bool alpha = !IsOpaque(image);
    const int samples = alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<std::uint8_t> line(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(samples));
    ArgbRows rows(image);
    for (int y = 0; y < image.Height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint8_t*>(rows.Row(y));
        std::uint8_t* d = line.data();
        for (int x = 0; x < image.Width(); ++x, s += 4, d += samples) {
            d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
            if (alpha) d[3] = s[3];
        }
        if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return false;
    }
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    handle.tif = nullptr;
    if (!flushed || memory.failed) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace orv::img::codec
