// WebP stills through libwebp, decoded straight into the bitmap's memory.
// Animated files are refused by the simple decoder and give null. The
// encoder writes lossy files at a quality below 100 and lossless ones at 100,
// alpha kept either way.
#include <webp/decode.h>
#include <webp/encode.h>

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

namespace {

int WebpWrite(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    try {
        out->insert(out->end(), data, data + size);
    } catch (...) {
        return 0;
    }
    return 1;
}

struct WebpPictureState {
    WebPPicture picture{};
    bool initialised = false;
    ~WebpPictureState() {
        if (initialised) WebPPictureFree(&picture);
    }
};

}  // namespace

bool HasWebpEncoder() { return true; }

bool EncodeWebp(const Bitmap& image, int quality, std::vector<std::uint8_t>& out) {
    out.clear();
    if (image.Width() > WEBP_MAX_DIMENSION || image.Height() > WEBP_MAX_DIMENSION) return false;
    quality = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    WebPConfig config;
    if (!WebPConfigInit(&config)) return false;
    config.lossless = quality == 100 ? 1 : 0;
    config.quality = quality == 100 ? 70.0f : static_cast<float>(quality);  // lossless: the effort
    config.method = 4;
    config.exact = 1;  // the colours under transparent pixels stay as they are
    if (!WebPValidateConfig(&config)) return false;
    WebpPictureState st;
    if (!WebPPictureInit(&st.picture)) return false;
    st.initialised = true;
    st.picture.use_argb = 1;
    st.picture.width = image.Width();
    st.picture.height = image.Height();
    ArgbRows rows(image);
    if (!WebPPictureAlloc(&st.picture)) return false;
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(st.picture.argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(st.picture.argb_stride), rows.Row(y),
                    static_cast<std::size_t>(image.Width()) * 4);
    st.picture.writer = WebpWrite;
    st.picture.custom_ptr = &out;
    if (!WebPEncode(&config, &st.picture)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace orv::img::codec
