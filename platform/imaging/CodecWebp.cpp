// WebP stills through libwebp, decoded straight into the bitmap's memory.
// Animated files are refused by the simple decoder and give null.
#include <webp/decode.h>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

std::unique_ptr<Bitmap> DecodeWebp(const std::uint8_t* data, std::size_t size) {
    int w = 0, h = 0;
    if (!WebPGetInfo(data, size, &w, &h) || !Bitmap::SizeAllowed(w, h)) return nullptr;
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(w, h);
    if (!bitmap) return nullptr;
    if (!WebPDecodeBGRAInto(data, size, bitmap->Bits(), bitmap->ByteSize(), bitmap->Stride())) return nullptr;
    return bitmap;
}

}  // namespace orv::img::codec
