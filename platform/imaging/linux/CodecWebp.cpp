// WebP stills through libwebp, decoded straight into the bitmap's memory.
// Animated files are refused by the simple decoder and give null.
#include <webp/decode.h>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

// The most pixels one byte of a WebP file may stand for. Lossless files of one
// colour reach thousands (backward references of 4096 pixels, eight pixels
// bundled in one with a two-colour palette); lossy ones of flat colour about
// two thousand (a bit or so per 16 x 16 macroblock).
constexpr std::uint64_t WebpPixelsPerByte = 64 * 1024;

}  // namespace

std::unique_ptr<Bitmap> DecodeWebp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h) || !ClaimAllowed(w, h, limits, size, WebpPixelsPerByte)) return nullptr;
    std::unique_ptr<Bitmap> bitmap = NewBitmap(w, h);
    if (!bitmap) return nullptr;
    if (!WebPDecodeBGRAInto(data, size, bitmap->Bits(), bitmap->ByteSize(), bitmap->Stride())) return nullptr;
    return bitmap;
}

}  // namespace orv::img::codec
