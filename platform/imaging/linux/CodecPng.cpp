// PNG through libpng. libpng reports errors by longjmp, so each setjmp lives
// in a function that holds no object with a destructor: everything that must
// be freed (the libpng structs, the bitmap, the row table) belongs to a state
// record of the caller, whose destructor cleans up on every path.
#include <png.h>

#include <algorithm>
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

// Bytes of compressed pixel data: the lengths of the IDAT chunks, as far as
// the file holds them.
std::uint64_t IdatBytes(const std::uint8_t* data, std::size_t size) {
    std::uint64_t total = 0;
    for (std::size_t pos = 8; pos < size && size - pos >= 12;) {
        const std::uint64_t length = std::uint64_t{data[pos]} << 24 | std::uint64_t{data[pos + 1]} << 16 |
                                     std::uint64_t{data[pos + 2]} << 8 | data[pos + 3];
        const std::uint64_t room = size - pos - 12;
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0) total += std::min(length, room);
        if (length > room) break;
        pos += static_cast<std::size_t>(length) + 12;
    }
    return total;
}

// Deflate turns one byte into at most 1032 (258-byte matches in two bits).
constexpr std::uint64_t DeflateExpansion = 1032;

struct PngDecodeState {
    PngSource source{};
    DecodeLimits limits{};
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<Bitmap> bitmap;
    std::vector<std::uint8_t> row;  // an undecorated row of 8-bit RGB or RGBA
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
    // Ancillary chunks are held whole (and inflated, for iCCP and zTXt):
    // no more than the file could hold or inflate to, within libpng's usual
    // 8 MB.
    const std::uint64_t chunkMax = std::uint64_t{st->source.size} * DeflateExpansion;
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(std::clamp<std::uint64_t>(chunkMax, 1 << 16, 8000000)));
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // The rows, unfiltered, hold at least width x height x bits per pixel;
    // the compressed data present must be able to inflate to that much.
    const std::uint64_t bitsPerPixel = static_cast<std::uint64_t>(depth) * png_get_channels(png, info);
    const std::uint64_t pixelsPerByte = (DeflateExpansion * 8 + bitsPerPixel - 1) / std::max<std::uint64_t>(bitsPerPixel, 1);
    if (!ClaimAllowed(width, height, st->limits, IdatBytes(st->source.data, st->source.size), pixelsPerByte)) return false;

    // Every variant becomes 8-bit B, G, R, A.
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The usual photographs, 8-bit RGB or RGBA without interlacing, are read
    // as they are stored and turned into B, G, R, A by our own row loop.
    if (depth == 8 && interlace == PNG_INTERLACE_NONE &&
        (colour == PNG_COLOR_TYPE_RGB_ALPHA || (colour == PNG_COLOR_TYPE_RGB && !hasTrns))) {
        const bool alpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * (alpha ? 4 : 3)) return false;
        st->row.resize(static_cast<std::size_t>(width) * 4);
        st->bitmap = NewBitmap(static_cast<int>(width), static_cast<int>(height));
        if (!st->bitmap) return false;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, st->row.data(), nullptr);
            std::uint8_t* out = st->bitmap->Bits() + static_cast<std::size_t>(y) * st->bitmap->Stride();
            if (alpha)
                RgbaRowToArgb(st->row.data(), out, static_cast<int>(width));
            else
                RgbRowToArgb(st->row.data(), out, static_cast<int>(width));
        }
        return true;
    }
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) return false;

    st->bitmap = NewBitmap(static_cast<int>(width), static_cast<int>(height));
    if (!st->bitmap) return false;
    // Row by row into the bitmap: no table of rows, and a file that ends early
    // stops the decoding where its data ends. Each interlace pass fills in
    // more pixels of rows the earlier passes began.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, st->bitmap->Bits() + static_cast<std::size_t>(y) * st->bitmap->Stride(), nullptr);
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

std::unique_ptr<Bitmap> DecodePng(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    PngDecodeState st;
    st.source = {data, size, 0};
    st.limits = limits;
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
