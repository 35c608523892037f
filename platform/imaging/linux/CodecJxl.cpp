// JPEG XL through libjxl: the first frame (of an animation too), with its
// orientation applied, as 8-bit straight RGBA written straight into the
// bitmap and then put in B, G, R, A order. Grey images come out as RGB.
#include <jxl/decode.h>

#include <algorithm>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

// The most pixels one byte may stand for: a flat modular image is a few bytes
// whatever its size.
constexpr std::uint64_t JxlPixelsPerByte = 64 * 1024;

struct JxlState {
    JxlDecoder* decoder = nullptr;
    ~JxlState() {
        if (decoder) JxlDecoderDestroy(decoder);
    }
};

}  // namespace

std::unique_ptr<Bitmap> DecodeJxl(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    JxlState st;
    st.decoder = JxlDecoderCreate(nullptr);
    if (!st.decoder) return nullptr;
    JxlDecoder* dec = st.decoder;
    if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS) return nullptr;
    if (JxlDecoderSetUnpremultiplyAlpha(dec, JXL_TRUE) != JXL_DEC_SUCCESS) return nullptr;
    if (JxlDecoderSetInput(dec, data, size) != JXL_DEC_SUCCESS) return nullptr;
    JxlDecoderCloseInput(dec);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::unique_ptr<Bitmap> bitmap;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) return nullptr;
            if (!ClaimAllowed(info.xsize, info.ysize, limits, size, JxlPixelsPerByte)) return nullptr;
            bitmap = NewBitmap(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
            if (!bitmap) return nullptr;
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t needed = 0;
            if (!bitmap || JxlDecoderImageOutBufferSize(dec, &format, &needed) != JXL_DEC_SUCCESS) return nullptr;
            // The buffer is the bitmap's own rows, with no gap between them.
            if (needed != bitmap->ByteSize() || static_cast<std::size_t>(bitmap->Stride()) != static_cast<std::size_t>(bitmap->Width()) * 4)
                return nullptr;
            if (JxlDecoderSetImageOutBuffer(dec, &format, bitmap->Bits(), needed) != JXL_DEC_SUCCESS) return nullptr;
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break;  // the first frame is all we show
        } else {
            // JXL_DEC_NEED_MORE_INPUT (the file ends early), an error, or
            // success before any frame.
            return nullptr;
        }
    }
    std::uint8_t* p = bitmap->Bits();
    const std::size_t n = static_cast<std::size_t>(bitmap->Width()) * static_cast<std::size_t>(bitmap->Height());
    for (std::size_t i = 0; i < n; ++i, p += 4) std::swap(p[0], p[2]);
    return bitmap;
}

}  // namespace orv::img::codec
