// TIFF through libtiff, in memory. The first page is decoded. Grey and RGB
// pages of 8, 16 or 32-bit integer or 32 / 64-bit floating-point samples, in
// strips or tiles, contiguous or in separate planes, with or without alpha,
// are read block by block here: integers are scaled to 8 bits with rounding,
// floating-point samples are taken as 0..1 and clamped, and unassociated
// alpha survives exactly. Every other layout (palettes, bilevel, YCbCr, CMYK,
// Lab, other orientations) goes through libtiff's RGBA reader, whose output is
// premultiplied and is turned back into straight colours here. libtiff's
// messages are silenced per handle.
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
    // No single buffer larger than the biggest bitmap at four 64-bit samples
    // could need; a hostile strip size is refused instead of allocated.
    const std::uint64_t cap = std::min<std::uint64_t>(Bitmap::PixelLimit() * 32 + (1 << 20), std::uint64_t{1} << 35);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(cap));
    TIFF* tif = TIFFClientOpenExt("memory", mode, &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                  TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// A page that ReadSamples handles: its sample layout.
struct SampleLayout {
    std::uint16_t bits = 8, format = SAMPLEFORMAT_UINT, samples = 1, planar = PLANARCONFIG_CONTIG;
    int colours = 1;     // 1 grey, 3 RGB
    int alpha = -1;      // index of the alpha sample, or -1
    bool associated = false;
    bool invert = false;  // white is zero
};

bool SamplesLayout(TIFF* tif, SampleLayout& l) {
    std::uint16_t photometric = 0, orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT) return false;
    if (photometric == PHOTOMETRIC_RGB) l.colours = 3;
    else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) l.colours = 1;
    else return false;
    l.invert = photometric == PHOTOMETRIC_MINISWHITE;
    if (l.samples < l.colours) return false;
    const bool integer = l.format == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16 || l.bits == 32);
    const bool floating = l.format == SAMPLEFORMAT_IEEEFP && (l.bits == 32 || l.bits == 64);
    if (!integer && !floating) return false;
    if (l.planar != PLANARCONFIG_CONTIG && l.planar != PLANARCONFIG_SEPARATE) return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (l.samples > l.colours && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
        l.alpha = l.colours;
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return true;
}

inline std::uint8_t To8(std::uint8_t v) { return v; }
inline std::uint8_t To8(std::uint16_t v) { return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32895) >> 16); }
inline std::uint8_t To8(std::uint32_t v) {
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + (std::uint64_t{1} << 31)) >> 32);
}
template <class F>
inline std::uint8_t FloatTo8(F v) {
    // NaN fails both tests and gives 0.
    if (!(v > 0)) return 0;
    if (!(v < 1)) return 255;
    return static_cast<std::uint8_t>(v * 255 + F(0.5));
}
inline std::uint8_t To8(float v) { return FloatTo8(v); }
inline std::uint8_t To8(double v) { return FloatTo8(v); }

// One block of decoded samples (a strip or a tile) into the bitmap: the
// samples first..first+count-1 of each pixel, step samples apart, rows rowBytes
// apart, covering w x h pixels at (x0, y0).
template <class T>
void PutBlock(const SampleLayout& l, const std::uint8_t* block, std::size_t rowBytes, int first, int count, int step,
              int x0, int y0, int w, int h, Bitmap& bitmap) {
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const T*>(block + static_cast<std::size_t>(y) * rowBytes);
        std::uint8_t* d = bitmap.Bits() + static_cast<std::size_t>(y0 + y) * bitmap.Stride() + static_cast<std::size_t>(x0) * 4;
        for (int x = 0; x < w; ++x, s += step, d += 4)
            for (int i = 0; i < count; ++i) {
                const int sample = first + i;
                std::uint8_t v = To8(s[i]);
                if (sample < l.colours) {
                    if (l.invert) v = static_cast<std::uint8_t>(255 - v);
                    if (l.colours == 1) d[0] = d[1] = d[2] = v;
                    else d[2 - sample] = v;
                } else if (sample == l.alpha) {
                    d[3] = v;
                }
            }
    }
}

void PutBlockOf(const SampleLayout& l, const std::uint8_t* block, std::size_t rowBytes, int first, int count, int step,
                int x0, int y0, int w, int h, Bitmap& bitmap) {
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (l.bits == 32) PutBlock<float>(l, block, rowBytes, first, count, step, x0, y0, w, h, bitmap);
        else PutBlock<double>(l, block, rowBytes, first, count, step, x0, y0, w, h, bitmap);
    } else if (l.bits == 8) {
        PutBlock<std::uint8_t>(l, block, rowBytes, first, count, step, x0, y0, w, h, bitmap);
    } else if (l.bits == 16) {
        PutBlock<std::uint16_t>(l, block, rowBytes, first, count, step, x0, y0, w, h, bitmap);
    } else {
        PutBlock<std::uint32_t>(l, block, rowBytes, first, count, step, x0, y0, w, h, bitmap);
    }
}

// Reads every strip or tile of the page through its decoder (libtiff hands
// samples out in the machine's byte order, predictors undone).
bool ReadSamples(TIFF* tif, const SampleLayout& l, Bitmap& bitmap) {
    const int width = bitmap.Width(), height = bitmap.Height();
    const std::size_t sampleBytes = l.bits / 8u;
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    const int planes = separate ? l.samples : 1;
    const int perPixel = separate ? 1 : l.samples;
    // Samples beyond the colours and alpha are skipped.
    const int used = l.alpha >= 0 ? l.alpha + 1 : l.colours;
    std::uint8_t* bits = bitmap.Bits();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * bitmap.Stride());
        std::fill(row, row + width, 0xFF000000u);
    }
    std::vector<std::uint8_t> block;
    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, th = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
            return false;
        const tmsize_t tileSize = TIFFTileSize(tif);
        const std::size_t rowBytes = static_cast<std::size_t>(tw) * perPixel * sampleBytes;
        if (tileSize <= 0 || static_cast<std::uint64_t>(tileSize) < std::uint64_t{rowBytes} * th) return false;
        block.resize(static_cast<std::size_t>(tileSize));
        for (int plane = 0; plane < planes && plane < used; ++plane)
            for (std::uint32_t ty = 0; ty < static_cast<std::uint32_t>(height); ty += th)
                for (std::uint32_t tx = 0; tx < static_cast<std::uint32_t>(width); tx += tw) {
                    const ttile_t tile = TIFFComputeTile(tif, tx, ty, 0, static_cast<std::uint16_t>(plane));
                    if (TIFFReadEncodedTile(tif, tile, block.data(), tileSize) < 0) return false;
                    const int w = static_cast<int>(std::min<std::uint32_t>(tw, width - tx));
                    const int h = static_cast<int>(std::min<std::uint32_t>(th, height - ty));
                    PutBlockOf(l, block.data(), rowBytes, separate ? plane : 0, separate ? 1 : used, perPixel,
                               static_cast<int>(tx), static_cast<int>(ty), w, h, bitmap);
                }
    } else {
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(height));
        const std::size_t rowBytes = static_cast<std::size_t>(width) * perPixel * sampleBytes;
        const std::uint32_t stripsPerPlane = (static_cast<std::uint32_t>(height) + rowsPerStrip - 1) / rowsPerStrip;
        const tmsize_t stripSize = TIFFStripSize(tif);
        if (stripSize <= 0 || static_cast<std::uint64_t>(stripSize) < std::uint64_t{rowBytes} * rowsPerStrip) return false;
        block.resize(static_cast<std::size_t>(stripSize));
        for (int plane = 0; plane < planes && plane < used; ++plane)
            for (std::uint32_t i = 0; i < stripsPerPlane; ++i) {
                const std::uint32_t y0 = i * rowsPerStrip;
                const int h = static_cast<int>(std::min<std::uint32_t>(rowsPerStrip, height - y0));
                const tmsize_t want = static_cast<tmsize_t>(rowBytes * h);
                if (TIFFReadEncodedStrip(tif, plane * stripsPerPlane + i, block.data(), want) < want) return false;
                PutBlockOf(l, block.data(), rowBytes, separate ? plane : 0, separate ? 1 : used, perPixel, 0,
                           static_cast<int>(y0), width, h, bitmap);
            }
    }
    if (l.associated) {
        std::uint8_t* p = bits;
        for (int y = 0; y < height; ++y) {
            p = bits + static_cast<std::size_t>(y) * bitmap.Stride();
            for (int x = 0; x < width; ++x, p += 4) {
                const unsigned a = p[3];
                if (a != 255 && a != 0)
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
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
    SampleLayout layout;
    const bool ok = SamplesLayout(handle.tif, layout) ? ReadSamples(handle.tif, layout, *bitmap) : ReadThroughRgba(handle.tif, *bitmap);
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
