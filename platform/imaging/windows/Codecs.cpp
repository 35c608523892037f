// The format codecs of the Windows backend, on GDI+. GDI+ allocates a whole
// image as soon as it opens a file, so the size a header claims is read here
// first, from the bytes themselves, and refused before GDI+ sees them, with
// the same limits and the same densest codings as the codecs of the other
// backend. Decoding then goes through a stream over the bytes and a lock in
// 32-bit ARGB straight into our bitmap; encoding wraps our bitmap's memory in a
// GDI+ bitmap and saves it with the installed encoder of the MIME type.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Files.h"
#include "platform/imaging/windows/Gdiplus.h"

#include <shlwapi.h>

namespace orv::img::codec {

namespace gp = Gdiplus::DllExports;

namespace {

// ---------------------------------------------------------------- headers

std::uint32_t ReadBe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t ReadBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Deflate turns one byte into at most 1032 (258-byte matches in two bits).
constexpr std::uint64_t DeflateExpansion = 1032;

// Bytes of compressed pixel data: the lengths of the IDAT chunks, as far as
// the file holds them.
std::uint64_t IdatBytes(const std::uint8_t* data, std::size_t size) {
    std::uint64_t total = 0;
    for (std::size_t pos = 8; pos < size && size - pos >= 12;) {
        const std::uint64_t length = ReadBe32(data + pos);
        const std::uint64_t room = size - pos - 12;
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) total += std::min(length, room);
        if (length > room) break;
        pos += static_cast<std::size_t>(length) + 12;
    }
    return total;
}

// The header chunk right after the signature: the size, and the bits a pixel
// takes before filtering, which the compressed data present must be able to
// inflate to.
bool PngClaimAllowed(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (size < 33 || ReadBe32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t width = ReadBe32(data + 16), height = ReadBe32(data + 20);
    const int depth = data[24], colour = data[25];
    int channels;
    switch (colour) {
        case 0: case 3: channels = 1; break;  // grey, palette
        case 2: channels = 3; break;          // RGB
        case 4: channels = 2; break;          // grey with alpha
        case 6: channels = 4; break;          // RGBA
        default: return false;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false;
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(channels);
    const std::uint64_t pixelsPerByte = (DeflateExpansion * 8 + bitsPerPixel - 1) / bitsPerPixel;
    return ClaimAllowed(width, height, limits, IdatBytes(data, size), pixelsPerByte);
}

// The most pixels one byte of a JPEG can stand for. A block of 8 x 8 costs at
// least one bit in a scan (a progressive DC scan of the most subsampled
// component, at 4 x 4 sampling, covers 32 x 32 pixels with it): 1024 pixels a
// bit.
constexpr std::uint64_t JpegPixelsPerByte = 8 * 1024;

// The size from the first frame header (SOF0..SOF15, leaving out DHT, JPG and
// DAC), which comes before the first scan.
bool JpegClaimAllowed(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    std::size_t pos = 2;
    while (pos < size) {
        if (data[pos] != 0xFF) return false;
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= size) return false;
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA || size - pos < 2) return false;  // end or scan before a frame
        const std::size_t length = ReadBe16(data + pos);
        if (length < 2 || length > size - pos) return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7) return false;
            const std::uint16_t height = ReadBe16(data + pos + 3), width = ReadBe16(data + pos + 5);
            return ClaimAllowed(width, height, limits, size, JpegPixelsPerByte);
        }
        pos += length;
    }
    return false;
}

// The most pixels one byte of LZW data can stand for: with a full code table
// a 12-bit code repeats a string of up to about 4090 pixels.
constexpr std::uint64_t LzwPixelsPerByte = 4096;

// Skips a run of GIF sub-blocks up to and past the empty one; false when the
// data ends first.
bool SkipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
    while (pos < size) {
        const std::size_t length = data[pos++];
        if (length == 0) return true;
        if (length > size - pos) return false;
        pos += length;
    }
    return false;
}

// The first frame must be coded in the data after its descriptor; the canvas
// (the logical screen, grown to hold a frame a broken file puts beyond it)
// costs nothing until it is written, so only the pixel limit bounds it.
bool GifClaimAllowed(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (size < 13) return false;
    const std::uint16_t screenWidth = ReadLe16(data + 6), screenHeight = ReadLe16(data + 8);
    std::size_t pos = 13;
    if (data[10] & 0x80) pos += std::size_t{3} << ((data[10] & 7) + 1);  // global colour table
    while (pos < size) {
        const std::uint8_t record = data[pos++];
        if (record == 0x21) {  // extension: its label, then sub-blocks
            if (pos >= size) return false;
            ++pos;
            if (!SkipSubBlocks(data, size, pos)) return false;
            continue;
        }
        if (record != 0x2C || size - pos < 9) return false;  // the trailer, or no image
        const std::uint16_t left = ReadLe16(data + pos), top = ReadLe16(data + pos + 2);
        const std::uint16_t width = ReadLe16(data + pos + 4), height = ReadLe16(data + pos + 6);
        const std::uint8_t flags = data[pos + 8];
        pos += 9;
        if (flags & 0x80) pos += std::size_t{3} << ((flags & 7) + 1);  // local colour table
        if (width < 1 || height < 1 || pos > size) return false;
        const std::int64_t canvasWidth = std::max<std::int64_t>(screenWidth, std::int64_t{left} + width);
        const std::int64_t canvasHeight = std::max<std::int64_t>(screenHeight, std::int64_t{top} + height);
        return ClaimAllowed(width, height, DecodeLimits{}, size - pos, LzwPixelsPerByte) &&
               ClaimAllowed(canvasWidth, canvasHeight, limits, UINT64_MAX, 1);
    }
    return false;
}

// The tags of a TIFF directory that the size check needs.
struct TiffHeader {
    std::uint64_t width = 0, height = 0;
    bool hasWidth = false, hasHeight = false;
    std::uint64_t compression = 1, bitsPerSample = 1, samplesPerPixel = 1;
};

// Reads the first directory, classic or big TIFF, either byte order. Only the
// first value of each tag counts (all samples of a page have one depth).
bool ParseTiff(const std::uint8_t* data, std::size_t size, TiffHeader& header) {
    if (size < 8) return false;
    const bool little = data[0] == 'I';
    auto read = [&](std::size_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t b = data[at + static_cast<std::size_t>(i)];
            v |= little ? b << (8 * i) : b << (8 * (bytes - 1 - i));
        }
        return v;
    };
    const bool big = read(2, 2) == 43;
    const int offsetBytes = big ? 8 : 4, countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    if (big && (size < 16 || read(4, 2) != 8)) return false;
    const std::uint64_t directory = read(big ? 8 : 4, offsetBytes);
    if (directory > size || size - directory < static_cast<std::uint64_t>(countBytes)) return false;
    const std::uint64_t entries = read(static_cast<std::size_t>(directory), countBytes);
    const std::uint64_t first = directory + static_cast<std::uint64_t>(countBytes);
    if (entries > (size - first) / static_cast<std::uint64_t>(entryBytes)) return false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::size_t entry = static_cast<std::size_t>(first + i * static_cast<std::uint64_t>(entryBytes));
        const std::uint64_t tag = read(entry, 2), type = read(entry + 2, 2);
        const std::uint64_t count = read(entry + 4, big ? 8 : 4);
        int valueBytes;
        switch (type) {
            case 1: valueBytes = 1; break;   // BYTE
            case 3: valueBytes = 2; break;   // SHORT
            case 4: valueBytes = 4; break;   // LONG
            case 16: valueBytes = 8; break;  // LONG8
            default: continue;
        }
        if (count == 0) continue;
        // The value lies in the entry when all of them fit, elsewhere otherwise.
        std::uint64_t at = entry + 4 + static_cast<std::size_t>(big ? 8 : 4);
        if (count > static_cast<std::uint64_t>(offsetBytes / valueBytes)) {
            at = read(static_cast<std::size_t>(at), offsetBytes);
            if (at > size || size - at < static_cast<std::uint64_t>(valueBytes)) return false;
        }
        const std::uint64_t value = read(static_cast<std::size_t>(at), valueBytes);
        switch (tag) {
            case 256: header.width = value; header.hasWidth = true; break;
            case 257: header.height = value; header.hasHeight = true; break;
            case 258: header.bitsPerSample = value; break;
            case 259: header.compression = value; break;
            case 277: header.samplesPerPixel = value; break;
            default: break;
        }
    }
    return header.hasWidth && header.hasHeight;
}

// The most pixels one byte of the first page's data may stand for: the
// densest output of its compression, spread over the pixels its decoded bytes
// hold. Fax codings can say a blank row in a bit or two, so they and the
// codings without a small bound get a wide one.
std::uint64_t TiffPixelsPerByte(const TiffHeader& header) {
    std::uint64_t bytesOut;  // decoded bytes per coded byte, at most
    switch (header.compression) {
        case 1: bytesOut = 1; break;         // none
        case 32773: bytesOut = 64; break;    // PackBits: 128 repeats in two bytes
        case 5: bytesOut = 4096; break;      // LZW
        case 8: case 32946: bytesOut = DeflateExpansion; break;
        case 6: case 7: return 8 * 1024;     // JPEG, as for JPEG files
        default: return 64 * 1024;
    }
    const std::uint64_t bitsPerPixel = std::max<std::uint64_t>(std::min<std::uint64_t>(header.bitsPerSample, 64) *
                                                                    std::min<std::uint64_t>(header.samplesPerPixel, 64), 1);
    return std::max<std::uint64_t>((bytesOut * 8 + bitsPerPixel - 1) / bitsPerPixel, 1);
}

bool TiffClaimAllowed(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    TiffHeader header;
    if (!ParseTiff(data, size, header)) return false;
    const std::int64_t w = static_cast<std::int64_t>(std::min<std::uint64_t>(header.width, INT64_MAX));
    const std::int64_t h = static_cast<std::int64_t>(std::min<std::uint64_t>(header.height, INT64_MAX));
    return ClaimAllowed(w, h, limits, size, TiffPixelsPerByte(header));
}

// The most pixels one byte of a WebP file may stand for. Lossless files of one
// colour reach thousands (backward references of 4096 pixels, eight pixels
// bundled in one with a two-colour palette); lossy ones of flat colour about
// two thousand (a bit or so per 16 x 16 macroblock).
constexpr std::uint64_t WebpPixelsPerByte = 64 * 1024;

// The size from the first chunk: a lossy frame, a lossless one, or the
// extended header's canvas.
bool WebpClaimAllowed(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (size < 30) return false;
    const std::uint8_t* chunk = data + 20;
    std::int64_t w, h;
    if (std::memcmp(data + 12, "VP8 ", 4) == 0) {
        if (chunk[3] != 0x9D || chunk[4] != 0x01 || chunk[5] != 0x2A) return false;
        w = ReadLe16(chunk + 6) & 0x3FFF;
        h = ReadLe16(chunk + 8) & 0x3FFF;
    } else if (std::memcmp(data + 12, "VP8L", 4) == 0) {
        if (chunk[0] != 0x2F) return false;
        const std::uint32_t bits = ReadLe32(chunk + 1);
        w = (bits & 0x3FFF) + 1;
        h = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(data + 12, "VP8X", 4) == 0) {
        w = 1 + std::int64_t{chunk[4] | chunk[5] << 8 | chunk[6] << 16};
        h = 1 + std::int64_t{chunk[7] | chunk[8] << 8 | chunk[9] << 16};
    } else {
        return false;
    }
    return ClaimAllowed(w, h, limits, size, WebpPixelsPerByte);
}

// ---------------------------------------------------------------- GDI+

// Releases a COM interface when it goes out of scope.
template <class T>
class ComRef {
public:
    explicit ComRef(T* p = nullptr) : m_p(p) {}
    ~ComRef() {
        if (m_p) m_p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p;
};

// Disposes a GDI+ image when it goes out of scope.
class GdiImage {
public:
    GdiImage() = default;
    ~GdiImage() {
        if (m_bitmap) gp::GdipDisposeImage(m_bitmap);
    }
    GdiImage(const GdiImage&) = delete;
    GdiImage& operator=(const GdiImage&) = delete;
    Gdiplus::GpBitmap** Out() { return &m_bitmap; }
    Gdiplus::GpBitmap* Get() const { return m_bitmap; }

private:
    Gdiplus::GpBitmap* m_bitmap = nullptr;
};

// Decodes the first frame (GIF) or page (TIFF) of bytes whose claim has been
// checked. GDI+ may read from the stream until the image is disposed, so the
// stream outlives it.
std::unique_ptr<Bitmap> DecodeWithGdiplus(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!win::EnsureGdiplus() || size > UINT_MAX) return nullptr;
    ComRef<IStream> stream(SHCreateMemStream(data, static_cast<UINT>(size)));
    if (!stream.Get()) {
        SetLastFileError(std::strerror(ENOMEM));
        return nullptr;
    }
    GdiImage image;
    if (gp::GdipCreateBitmapFromStream(stream.Get(), image.Out()) != Gdiplus::Ok || !image.Get()) return nullptr;
    UINT width = 0, height = 0;
    if (gp::GdipGetImageWidth(image.Get(), &width) != Gdiplus::Ok || gp::GdipGetImageHeight(image.Get(), &height) != Gdiplus::Ok)
        return nullptr;
    // The size GDI+ gives (a GIF's logical screen) within the limits too.
    if (!ClaimAllowed(width, height, limits, UINT64_MAX, 1)) return nullptr;
    std::unique_ptr<Bitmap> bitmap = NewBitmap(static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) return nullptr;
    // The lock writes the converted pixels straight into our bitmap.
    Gdiplus::BitmapData locked{};
    locked.Width = width;
    locked.Height = height;
    locked.Stride = bitmap->Stride();
    locked.PixelFormat = PixelFormat32bppARGB;
    locked.Scan0 = bitmap->Bits();
    const Gdiplus::GpRect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    if (gp::GdipBitmapLockBits(image.Get(), &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                               PixelFormat32bppARGB, &locked) != Gdiplus::Ok)
        return nullptr;
    if (gp::GdipBitmapUnlockBits(image.Get(), &locked) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

// The class id of the first installed encoder of the MIME type.
bool FindEncoder(const wchar_t* mimeType, CLSID* clsid) {
    UINT count = 0, bytes = 0;
    if (gp::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 || bytes < count * sizeof(Gdiplus::ImageCodecInfo))
        return false;
    // ImageCodecInfo records followed by the strings they point at.
    std::vector<std::uint64_t> storage((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
    if (gp::GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

// Copies everything a stream holds, from its start.
bool StreamBytes(IStream* stream, std::vector<std::uint8_t>& out) {
    ULARGE_INTEGER end{};
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end)) || end.QuadPart > UINT32_MAX) return false;
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return false;
    out.resize(static_cast<std::size_t>(end.QuadPart));
    ULONG read = 0;
    if (!out.empty() && (FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read)) || read != out.size()))
        return false;
    return true;
}

// Saves a GDI+ image with an encoder into memory and copies the bytes out.
bool SaveToBytes(Gdiplus::GpBitmap* image, const CLSID& clsid, const Gdiplus::EncoderParameters* parameters,
                 std::vector<std::uint8_t>& out) {
    ComRef<IStream> stream(SHCreateMemStream(nullptr, 0));
    if (!stream.Get()) return false;
    if (gp::GdipSaveImageToStream(image, stream.Get(), &clsid, parameters) != Gdiplus::Ok || !StreamBytes(stream.Get(), out)) {
        out.clear();
        return false;
    }
    return true;
}

// Saves the bitmap with the encoder of the MIME type. GDI+ reads the pixels
// from our bitmap's own memory: ARGB32 and RGB24 rows are laid out as its
// 32-bit ARGB and 24-bit RGB formats are.
bool EncodeWithGdiplus(const Bitmap& image, const wchar_t* mimeType, const Gdiplus::EncoderParameters* parameters,
                       std::vector<std::uint8_t>& out) {
    out.clear();
    CLSID clsid{};
    if (!win::EnsureGdiplus() || !FindEncoder(mimeType, &clsid)) return false;
    const Gdiplus::PixelFormat format = image.Format() == PixelFormat::Argb32 ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    GdiImage wrapped;
    if (gp::GdipCreateBitmapFromScan0(image.Width(), image.Height(), image.Stride(), format,
                                      const_cast<BYTE*>(image.Bits()), wrapped.Out()) != Gdiplus::Ok)
        return false;
    return SaveToBytes(wrapped.Get(), clsid, parameters, out);
}

// ---------------------------------------------------------------- GIF palette

// GIF holds colour indices. The GIF encoder of GDI+ takes 8-bit indexed
// bitmaps only: Wine's writes a frame without pixel data for any other
// format, and the one of Windows quantises to its halftone palette on its
// own. So the indices are made here, as the other backend makes them: the
// exact colours of an image with at most 256 (fully transparent pixels
// sharing one transparent entry), else a colour cube with error diffusion.
struct IndexedImage {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> palette;  // ARGB; the transparent entry has alpha 0
};

void StartIndexed(const Bitmap& image, IndexedImage& indexed) {
    indexed.width = image.Width();
    indexed.height = image.Height();
    indexed.stride = (image.Width() + 3) & ~3;
    indexed.indices.assign(static_cast<std::size_t>(indexed.stride) * static_cast<std::size_t>(image.Height()), 0);
    indexed.palette.clear();
}

// False when the image holds more colours than one palette has room for.
bool ExactPalette(const Bitmap& image, IndexedImage& indexed) {
    StartIndexed(image, indexed);
    // Open addressing over at most 257 keys; the keys carry alpha 255, so 0
    // marks a free slot.
    constexpr std::size_t Slots = 1024;
    std::vector<std::uint32_t> keys(Slots, 0);
    std::vector<std::uint8_t> values(Slots, 0);
    int transparent = -1;
    ArgbRows rows(image);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint32_t* p = rows.Row(y);
        std::uint8_t* d = indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(indexed.stride);
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t v = p[x];
            int index;
            if ((v >> 24) == 0) {
                if (transparent < 0) {
                    if (indexed.palette.size() == 256) return false;
                    transparent = static_cast<int>(indexed.palette.size());
                    indexed.palette.push_back(0);
                }
                index = transparent;
            } else {
                const std::uint32_t key = v | 0xFF000000u;
                std::size_t slot = (key * 2654435761u) >> 22;
                while (keys[slot] != key && keys[slot] != 0) slot = (slot + 1) & (Slots - 1);
                if (keys[slot] == 0) {
                    if (indexed.palette.size() == 256) return false;
                    keys[slot] = key;
                    values[slot] = static_cast<std::uint8_t>(indexed.palette.size());
                    indexed.palette.push_back(key);
                }
                index = values[slot];
            }
            d[x] = static_cast<std::uint8_t>(index);
        }
    }
    return true;
}

// Six levels of each channel (the 216 colours of the web palette), one more
// entry for transparency, and Floyd-Steinberg error diffusion: 7/16 right,
// 3/16 below left, 5/16 below, 1/16 below right, held in sixteenths.
void CubePalette(const Bitmap& image, IndexedImage& indexed) {
    StartIndexed(image, indexed);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                indexed.palette.push_back(0xFF000000u | static_cast<std::uint32_t>(r * 51) << 16 |
                                          static_cast<std::uint32_t>(g * 51) << 8 | static_cast<std::uint32_t>(b * 51));
    const std::uint8_t transparent = static_cast<std::uint8_t>(indexed.palette.size());
    indexed.palette.push_back(0);
    const int w = image.Width();
    std::vector<int> errors[2] = {std::vector<int>(static_cast<std::size_t>(w + 2) * 3, 0),
                                  std::vector<int>(static_cast<std::size_t>(w + 2) * 3, 0)};
    ArgbRows rows(image);
    for (int y = 0; y < image.Height(); ++y) {
        std::vector<int>& here = errors[y & 1];
        std::vector<int>& below = errors[(y + 1) & 1];
        std::fill(below.begin(), below.end(), 0);
        const std::uint32_t* p = rows.Row(y);
        std::uint8_t* d = indexed.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(indexed.stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = p[x];
            if ((v >> 24) == 0) {
                d[x] = transparent;
                continue;
            }
            int* e = &here[static_cast<std::size_t>(x + 1) * 3];
            int index = 0;
            for (int c = 0; c < 3; ++c) {
                const int want = std::clamp(static_cast<int>((v >> (16 - 8 * c)) & 0xFF) + e[c] / 16, 0, 255);
                const int level = (want + 25) / 51;
                index = index * 6 + level;
                const int error = want - level * 51;
                e[3 + c] += error * 7;
                below[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] += error * 3;
                below[static_cast<std::size_t>(x + 1) * 3 + static_cast<std::size_t>(c)] += error * 5;
                below[static_cast<std::size_t>(x + 2) * 3 + static_cast<std::size_t>(c)] += error;
            }
            d[x] = static_cast<std::uint8_t>(index);
        }
    }
}

// Saves indices and their palette through an 8-bit indexed GDI+ bitmap over
// our memory.
bool EncodeIndexed(IndexedImage& indexed, const wchar_t* mimeType, std::vector<std::uint8_t>& out) {
    out.clear();
    CLSID clsid{};
    if (!win::EnsureGdiplus() || !FindEncoder(mimeType, &clsid)) return false;
    GdiImage wrapped;
    if (gp::GdipCreateBitmapFromScan0(indexed.width, indexed.height, indexed.stride, PixelFormat8bppIndexed,
                                      indexed.indices.data(), wrapped.Out()) != Gdiplus::Ok)
        return false;
    // ColorPalette ends in a one-entry array that stands for all of them.
    std::vector<std::uint32_t> record(2 + std::max<std::size_t>(indexed.palette.size(), 1));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(record.data());
    const bool hasAlpha = std::any_of(indexed.palette.begin(), indexed.palette.end(), [](std::uint32_t c) { return (c >> 24) == 0; });
    palette->Flags = hasAlpha ? Gdiplus::PaletteFlagsHasAlpha : 0;
    palette->Count = static_cast<UINT>(indexed.palette.size());
    std::copy(indexed.palette.begin(), indexed.palette.end(), record.begin() + 2);
    if (gp::GdipSetImagePalette(wrapped.Get(), palette) != Gdiplus::Ok) return false;
    return SaveToBytes(wrapped.Get(), clsid, nullptr, out);
}

// Makes a palette index of the first frame transparent. Wine's GIF encoder
// leaves the palette's alpha out of the file: where the frame has no graphic
// control extension (which carries the transparent index), one is put in
// before its descriptor; one that is there is made to name the index.
bool MarkTransparent(std::vector<std::uint8_t>& gif, int index) {
    if (gif.size() < 13 || std::memcmp(gif.data(), "GIF8", 4) != 0) return false;
    std::size_t pos = 13;
    if (gif[10] & 0x80) pos += std::size_t{3} << ((gif[10] & 7) + 1);
    while (pos < gif.size()) {
        if (gif[pos] == 0x21) {
            if (gif.size() - pos < 2) return false;
            if (gif[pos + 1] == 0xF9) {
                if (gif.size() - pos < 8 || gif[pos + 2] != 4) return false;
                gif[pos + 3] |= 1;
                gif[pos + 6] = static_cast<std::uint8_t>(index);
                return true;
            }
            pos += 2;
            if (!SkipSubBlocks(gif.data(), gif.size(), pos)) return false;
            continue;
        }
        if (gif[pos] != 0x2C) return false;
        // Disposal unspecified, no user input, the transparent flag; no delay.
        const std::uint8_t control[8] = {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(index), 0};
        gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(pos), control, control + 8);
        std::memcpy(gif.data() + 3, "89a", 3);  // extensions came with GIF89a
        return true;
    }
    return false;
}

// Wine's GDI+ has no WebP decoder (nor has the GDI+ of Windows): a file whose
// claim passes is still refused when GDI+ cannot read it.
std::unique_ptr<Bitmap> DecodeOrRefuse(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    std::unique_ptr<Bitmap> bitmap = DecodeWithGdiplus(data, size, limits);
    if (!bitmap && LastFileError().empty()) SetLastFileError("cannot decode");
    return bitmap;
}

}  // namespace

std::unique_ptr<Bitmap> DecodePng(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!PngClaimAllowed(data, size, limits)) return nullptr;
    return DecodeWithGdiplus(data, size, limits);
}

std::unique_ptr<Bitmap> DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!JpegClaimAllowed(data, size, limits)) return nullptr;
    return DecodeWithGdiplus(data, size, limits);
}

std::unique_ptr<Bitmap> DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!GifClaimAllowed(data, size, limits)) return nullptr;
    return DecodeWithGdiplus(data, size, limits);
}

std::unique_ptr<Bitmap> DecodeTiff(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!TiffClaimAllowed(data, size, limits)) return nullptr;
    return DecodeWithGdiplus(data, size, limits);
}

std::unique_ptr<Bitmap> DecodeWebp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (!WebpClaimAllowed(data, size, limits)) return nullptr;
    return DecodeOrRefuse(data, size, limits);
}

// GDI+ decodes neither HEIF nor AVIF nor JPEG XL.
std::unique_ptr<Bitmap> DecodeHeif(const std::uint8_t*, std::size_t, const DecodeLimits&) {
    SetLastFileError("no decoder for this format");
    return nullptr;
}

std::unique_ptr<Bitmap> DecodeJxl(const std::uint8_t*, std::size_t, const DecodeLimits&) {
    SetLastFileError("no decoder for this format");
    return nullptr;
}

bool EncodePng(const Bitmap& image, std::vector<std::uint8_t>& out) {
    return EncodeWithGdiplus(image, L"image/png", nullptr, out);
}

// The quality goes to the encoder as EncoderQuality. Wine's GDI+ (and the
// JPEG encoder of its imaging component under it) ignores the parameter and
// writes one fixed quality; the GDI+ of Windows honours it.
bool EncodeJpeg(const Bitmap& image, int quality, std::vector<std::uint8_t>& out) {
    ULONG value = static_cast<ULONG>(std::clamp(quality, 0, 100));
    Gdiplus::EncoderParameters parameters{};
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].Value = &value;
    return EncodeWithGdiplus(image, L"image/jpeg", &parameters, out);
}

bool EncodeGif(const Bitmap& image, std::vector<std::uint8_t>& out) {
    out.clear();
    if (image.Width() > 0xFFFF || image.Height() > 0xFFFF) return false;  // the format's 16-bit sizes
    IndexedImage indexed;
    if (!ExactPalette(image, indexed)) CubePalette(image, indexed);
    if (!EncodeIndexed(indexed, L"image/gif", out)) return false;
    const auto transparent = std::find_if(indexed.palette.begin(), indexed.palette.end(), [](std::uint32_t c) { return (c >> 24) == 0; });
    if (transparent != indexed.palette.end() && !MarkTransparent(out, static_cast<int>(transparent - indexed.palette.begin()))) {
        out.clear();
        return false;
    }
    return true;
}

bool EncodeTiff(const Bitmap& image, std::vector<std::uint8_t>& out) {
    return EncodeWithGdiplus(image, L"image/tiff", nullptr, out);
}

// GDI+ has no WebP encoder.
bool HasWebpEncoder() { return false; }

bool EncodeWebp(const Bitmap&, int, std::vector<std::uint8_t>& out) {
    out.clear();
    return false;
}

}  // namespace orv::img::codec
