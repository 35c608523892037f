// PNG through libpng. libpng reports errors by longjmp, so each setjmp lives
// in a function that holds no object with a destructor: everything that must
// be freed (the libpng structs, the bitmap, the row table) belongs to a state
// record of the caller, whose destructor cleans up on every path.
#include <png.h>

#include <csetjmp>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Codecs.h"

namespace orv::img::codec {

namespace {

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > s->size - s->pos) png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, count);
    s->pos += count;
}

struct PngDecodeState {
    PngSource source{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<Bitmap> bitmap;
    std::vector<png_bytep> rows;
    ~PngDecodeState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool RunPngDecode(PngDecodeState* st) {
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_structp png = st->png;
    png_infop info = st->info;
    png_set_read_fn(png, &st->source, PngRead);
    // Our own size check decides, not libpng's default limits.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!Bitmap::SizeAllowed(width, height)) return false;

    // Every variant becomes 8-bit B, G, R, A.
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) return false;

    st->bitmap = Bitmap::Create(static_cast<int>(width), static_cast<int>(height));
    if (!st->bitmap) return false;
    st->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        st->rows[y] = st->bitmap->Bits() + static_cast<std::size_t>(y) * st->bitmap->Stride();
    png_read_image(png, st->rows.data());
    return true;
}

struct PngSink {
    std::vector<std::uint8_t>* out;
};

void PngWrite(png_structp png, png_bytep data, size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        sink->out->insert(sink->out->end(), data, data + count);
    } catch (...) {
        failed = true;
    }
    // Leave by longjmp only outside the handler.
    if (failed) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

struct PngEncodeState {
    const Bitmap* image = nullptr;
    PngSink sink{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<ArgbRows> rows;
    ~PngEncodeState() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool RunPngEncode(PngEncodeState* st) {
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_structp png = st->png;
    png_infop info = st->info;
    const Bitmap& image = *st->image;
    const bool opaque = IsOpaque(image);
    png_set_write_fn(png, &st->sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, PngCompressionLevel);
    png_write_info(png, info);
    png_set_bgr(png);
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte
    for (int y = 0; y < image.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(st->rows->Row(y)));
    png_write_end(png, info);
    return true;
}

}  // namespace

std::unique_ptr<Bitmap> DecodePng(const std::uint8_t* data, std::size_t size) {
    PngDecodeState st;
    st.source = {data, size, 0};
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st.png) return nullptr;
    st.info = png_create_info_struct(st.png);
    const bool ok = st.info && RunPngDecode(&st);
    return ok ? std::move(st.bitmap) : nullptr;
}

bool EncodePng(const Bitmap& image, std::vector<std::uint8_t>& out) {
    PngEncodeState st;
    st.image = &image;
    st.sink.out = &out;
    st.rows = std::make_unique<ArgbRows>(image);
    // Photos compress to about a third of their raw size; one reservation
    // avoids most regrowth.
    out.reserve(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) + 1024);
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st.png) return false;
    st.info = png_create_info_struct(st.png);
    const bool ok = st.info && RunPngEncode(&st);
    if (!ok) out.clear();
    return ok;
}

}  // namespace orv::img::codec
