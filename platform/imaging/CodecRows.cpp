// Rows of decoded pixels in the byte orders codecs give, turned into ARGB32
// (B, G, R, A in memory), sixteen bytes of output at a time.
#include "platform/crt/Simd.h"
#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

using Bytes = simd::U8<16>;

// R, G, B byte triples to B, G, R, 255. Each step reads 16 bytes and uses
// the first 12, so the vector loop stops while 16 remain to be read.
template <int N>
ORV_SIMD_INLINE void RgbToArgb(const std::uint8_t* rgb, std::uint8_t* out, int width) {
    static_assert(N >= 16);
    const Bytes opaque = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const Bytes order = {2, 1, 0, 16, 5, 4, 3, 16, 8, 7, 6, 16, 11, 10, 9, 16};
    int x = 0;
    for (; x + 6 <= width; x += 4)
        simd::Store(out + x * 4, __builtin_shuffle(simd::Load<Bytes>(rgb + x * 3), opaque, order));
    for (; x < width; ++x) {
        out[x * 4] = rgb[x * 3 + 2];
        out[x * 4 + 1] = rgb[x * 3 + 1];
        out[x * 4 + 2] = rgb[x * 3];
        out[x * 4 + 3] = 255;
    }
}

// R, G, B, A to B, G, R, A.
template <int N>
ORV_SIMD_INLINE void RgbaToArgb(const std::uint8_t* rgba, std::uint8_t* out, int width) {
    static_assert(N >= 16);
    const Bytes order = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
    int x = 0;
    for (; x + 4 <= width; x += 4) simd::Store(out + x * 4, __builtin_shuffle(simd::Load<Bytes>(rgba + x * 4), order));
    for (; x < width; ++x) {
        out[x * 4] = rgba[x * 4 + 2];
        out[x * 4 + 1] = rgba[x * 4 + 1];
        out[x * 4 + 2] = rgba[x * 4];
        out[x * 4 + 3] = rgba[x * 4 + 3];
    }
}

ORV_SIMD_ENTRIES(RgbToArgb, (const std::uint8_t* rgb, std::uint8_t* out, int width), (rgb, out, width))
ORV_SIMD_ENTRIES(RgbaToArgb, (const std::uint8_t* rgba, std::uint8_t* out, int width), (rgba, out, width))

}  // namespace

void RgbRowToArgb(const std::uint8_t* rgb, std::uint8_t* out, int width) { RgbToArgbDispatch(rgb, out, width); }

void RgbaRowToArgb(const std::uint8_t* rgba, std::uint8_t* out, int width) { RgbaToArgbDispatch(rgba, out, width); }

}  // namespace orv::img::codec
