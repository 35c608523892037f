#pragma once
// The per-format halves of the codecs (one source per format) and the small
// helpers they share. Only the codec sources include this.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace orv::img::codec {

// What a caller accepts of a decoded image, checked from the header before
// any pixel is decoded.
struct DecodeLimits {
    int minSide = 1;
};

// Pixels any header may claim whatever its file's length: a bitmap this small
// costs next to nothing, and such images may well be coded in a few bytes.
inline constexpr std::uint64_t FreePixels = std::uint64_t{1} << 16;

// Checks the size a header claims before anything is allocated for it: no
// side below limits.minSide, within the bitmap limits, and no more pixels than
// dataBytes of coded data could describe at pixelsPerByte, the densest coding
// the format allows (FreePixels always pass that last test). False with a
// reason in LastFileError.
bool ClaimAllowed(std::int64_t width, std::int64_t height, const DecodeLimits& limits, std::uint64_t dataBytes,
                  std::uint64_t pixelsPerByte);

// A decoded row of width pixels as R, G, B bytes, or R, G, B, A, written as
// ARGB32 (B, G, R, A in memory) to out; the rows must not overlap.
void RgbRowToArgb(const std::uint8_t* rgb, std::uint8_t* out, int width);
void RgbaRowToArgb(const std::uint8_t* rgba, std::uint8_t* out, int width);

// Bitmap::Create for decoders: the size is recorded for DecoderPeakPixels.
std::unique_ptr<Bitmap> NewBitmap(int width, int height);

std::unique_ptr<Bitmap> DecodePng(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeTiff(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeWebp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
// HEIF and AVIF (libheif), JPEG XL (libjxl); null where the backend has no
// decoder for them.
std::unique_ptr<Bitmap> DecodeHeif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeJxl(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodeBmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);
std::unique_ptr<Bitmap> DecodePackedDib(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits);

bool EncodePng(const Bitmap& image, std::vector<std::uint8_t>& out);
bool EncodeJpeg(const Bitmap& image, int quality, std::vector<std::uint8_t>& out);
bool EncodeGif(const Bitmap& image, std::vector<std::uint8_t>& out);
bool EncodeTiff(const Bitmap& image, std::vector<std::uint8_t>& out);
bool EncodeBmp(const Bitmap& image, std::vector<std::uint8_t>& out);
// quality 100 writes a lossless file. False where the backend has no encoder.
bool EncodeWebp(const Bitmap& image, int quality, std::vector<std::uint8_t>& out);
// Whether this backend has a WebP encoder (ImageEncoders lists it then).
bool HasWebpEncoder();

// Rows of any bitmap as ARGB32 values: the bitmap's own memory when it is
// ARGB32, a converted row otherwise (RGB24 becomes opaque).
class ArgbRows {
public:
    explicit ArgbRows(const Bitmap& image) : m_image(image) {
        if (image.Format() != PixelFormat::Argb32) m_row.resize(static_cast<std::size_t>(image.Width()));
    }
    const std::uint32_t* Row(int y) {
        const std::uint8_t* p = m_image.Bits() + static_cast<std::size_t>(y) * m_image.Stride();
        if (m_image.Format() == PixelFormat::Argb32) return reinterpret_cast<const std::uint32_t*>(p);
        for (std::size_t x = 0; x < m_row.size(); ++x, p += 3)
            m_row[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        return m_row.data();
    }

private:
    const Bitmap& m_image;
    std::vector<std::uint32_t> m_row;
};

// True when every pixel has alpha 255 (so the encoder may leave alpha out).
inline bool IsOpaque(const Bitmap& image) {
    if (image.Format() != PixelFormat::Argb32) return true;
    const std::size_t n = static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height());
    const auto* p = reinterpret_cast<const std::uint32_t*>(image.Bits());
    std::uint32_t all = 0xFF000000u;
    for (std::size_t i = 0; i < n; ++i) all &= p[i];
    return all == 0xFF000000u;
}

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace orv::img::codec
