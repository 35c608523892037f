// HEIF (HEVC-coded, as phones write it) and AVIF through libheif: the primary
// image, with its rotation and mirroring applied, 8 bits a sample (deeper
// images are scaled down by libheif), alpha straight.
#include <libheif/heif.h>

#include <algorithm>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Files.h"

namespace orv::img::codec {

namespace {

// The most pixels one byte may stand for: HEVC and AV1 code a flat picture in
// next to nothing, like WebP's lossy coding.
constexpr std::uint64_t HeifPixelsPerByte = 64 * 1024;

// Owns libheif's objects and frees them on every path.
struct HeifState {
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = nullptr;
    ~HeifState() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (options) heif_decoding_options_free(options);
        if (context) heif_context_free(context);
    }
};

}  // namespace

std::unique_ptr<Bitmap> DecodeHeif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    HeifState st;
    st.context = heif_context_alloc();
    if (!st.context) return nullptr;
    if (heif_context_read_from_memory_without_copy(st.context, data, size, nullptr).code != heif_error_Ok) return nullptr;
    if (heif_context_get_primary_image_handle(st.context, &st.handle).code != heif_error_Ok) return nullptr;
    if (!ClaimAllowed(heif_image_handle_get_width(st.handle), heif_image_handle_get_height(st.handle), limits, size,
                      HeifPixelsPerByte))
        return nullptr;
    st.options = heif_decoding_options_alloc();
    if (!st.options) return nullptr;
    st.options->convert_hdr_to_8bit = 1;
    const heif_error decoded =
        heif_decode_image(st.handle, &st.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, st.options);
    if (decoded.code != heif_error_Ok) {
        if (decoded.code == heif_error_Unsupported_feature || decoded.code == heif_error_Unsupported_filetype)
            SetLastFileError("no decoder for this HEIF coding");
        return nullptr;
    }
    const int w = heif_image_get_width(st.image, heif_channel_interleaved);
    const int h = heif_image_get_height(st.image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* src = heif_image_get_plane_readonly(st.image, heif_channel_interleaved, &stride);
    if (!src || w < 1 || h < 1 || stride < w * 4 || !ClaimAllowed(w, h, limits, size, HeifPixelsPerByte)) return nullptr;
    std::unique_ptr<Bitmap> bitmap = NewBitmap(w, h);
    if (!bitmap) return nullptr;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(st.handle) != 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* d = bitmap->Bits() + static_cast<std::size_t>(y) * bitmap->Stride();
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
            if (premultiplied && a != 255 && a != 0)
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255u, (d[c] * 255u + a / 2) / a));
        }
    }
    return bitmap;
}

}  // namespace orv::img::codec
