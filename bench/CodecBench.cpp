// Decoding and encoding a 4000 x 3000 photo-like image through our codec
// wrapper, timed alternately with the library's own bare calls on the same
// data in the same run. x_bare is wrapper time / bare time (target: at most
// 1.2): the wrapper's format check, size checks, error handling and bitmap
// must cost next to nothing beside the library's work.
#include <benchmark/benchmark.h>
#if ORVANTA_BENCH_SPNG
#include <spng.h>
#endif

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Codecs.h"

namespace {

constexpr int W = 4000, H = 3000;

// Smooth colour ramps with a little sensor-like noise, so both formats
// compress about as they do on a photograph.
const orv::img::Bitmap& Photo() {
    static const std::unique_ptr<orv::img::Bitmap> photo = [] {
        auto b = orv::img::Bitmap::Create(W, H);
        auto* p = reinterpret_cast<std::uint32_t*>(b->Bits());
        std::uint32_t seed = 1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int n = static_cast<int>((seed >> 16) & 7) - 4;
                auto c = [n](int v) { return static_cast<std::uint32_t>(std::clamp(v + n, 0, 255)); };
                const int r = x * 200 / W + 30, g = y * 180 / H + 40, bl = ((x / 3 + y / 2) % 400) * 255 / 400;
                p[static_cast<std::size_t>(y) * W + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(bl);
            }
        return b;
    }();
    return *photo;
}

const std::vector<std::uint8_t>& Encoded(const char* mime) {
    static std::vector<std::uint8_t> png, jpeg;
    std::vector<std::uint8_t>& out = std::strcmp(mime, "image/png") == 0 ? png : jpeg;
    if (out.empty()) orv::img::EncodeImage(Photo(), mime, 90, out);
    return out;
}

using Buffer = std::unique_ptr<std::uint8_t, decltype(&std::free)>;

// A fresh, untouched buffer of the bitmap's size, as Bitmap::Create hands out.
Buffer NewPixels() { return Buffer(static_cast<std::uint8_t*>(std::calloc(std::size_t{W} * H, 4)), &std::free); }

// ---------------------------------------------------------------- bare calls

struct Source {
    const std::uint8_t* data;
    std::size_t pos;
};

void BareRead(png_structp png, png_bytep out, size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

void BarePngDecode(const std::vector<std::uint8_t>& file) {
    Buffer pixels = NewPixels();
    Source source{file.data(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, BareRead);
    png_read_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    std::vector<png_bytep> rows(H);
    for (int y = 0; y < H; ++y) rows[static_cast<std::size_t>(y)] = pixels.get() + std::size_t{4} * W * y;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.get());
}

#if ORVANTA_BENCH_SPNG
// libspng's whole-image decode to RGBA8 (its own row loop and inflate), then
// the swap of red and blue that ARGB32 needs.
void BareSpngDecode(const std::vector<std::uint8_t>& file) {
    Buffer pixels = NewPixels();
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    const std::size_t bytes = std::size_t{4} * W * H;
    spng_decode_image(ctx, pixels.get(), bytes, SPNG_FMT_RGBA8, 0);
    spng_ctx_free(ctx);
    std::uint8_t* p = pixels.get();
    for (std::size_t i = 0; i < bytes; i += 4) std::swap(p[i], p[i + 2]);
    benchmark::DoNotOptimize(pixels.get());
}
#endif

void BareWrite(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void BarePngEncode(const orv::img::Bitmap& image) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{W} * H);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, BareWrite, nullptr);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, orv::img::PngCompressionLevel);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < H; ++y) png_write_row(png, image.Bits() + std::size_t{4} * W * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
}

void BareJpegDecode(const std::vector<std::uint8_t>& file) {
    Buffer pixels = NewPixels();
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), file.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
        JSAMPROW rows[8];
        const JDIMENSION n = std::min<JDIMENSION>(8, c.output_height - c.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = pixels.get() + std::size_t{4} * W * (c.output_scanline + i);
        jpeg_read_scanlines(&c, rows, n);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(pixels.get());
}

void BareJpegEncode(const orv::img::Bitmap& image) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Bits() + std::size_t{4} * W * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
}

// ---------------------------------------------------------------- pairs

// Runs ours and bare alternately so both see the same machine state.
void Pair(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& bare) {
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ours();
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        bare();
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_ms"] = benchmark::Counter(oursSeconds * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["bare_ms"] = benchmark::Counter(bareSeconds * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["x_bare"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
}

void BM_PngDecode(benchmark::State& state) {
    const auto& file = Encoded("image/png");
    Pair(state, [&] { benchmark::DoNotOptimize(orv::img::DecodeImage(file.data(), file.size())); }, [&] { BarePngDecode(file); });
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->Iterations(8);

#if ORVANTA_BENCH_SPNG
// Our decoder beside libspng's, on the same file.
void BM_PngDecodeSpng(benchmark::State& state) {
    const auto& file = Encoded("image/png");
    Pair(state, [&] { benchmark::DoNotOptimize(orv::img::DecodeImage(file.data(), file.size())); }, [&] { BareSpngDecode(file); });
}
BENCHMARK(BM_PngDecodeSpng)->Unit(benchmark::kMillisecond)->Iterations(8);
#endif

void BM_JpegDecode(benchmark::State& state) {
    const auto& file = Encoded("image/jpeg");
    Pair(state, [&] { benchmark::DoNotOptimize(orv::img::DecodeImage(file.data(), file.size())); }, [&] { BareJpegDecode(file); });
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_PngEncode(benchmark::State& state) {
    const auto& photo = Photo();
    Pair(state,
         [&] {
             std::vector<std::uint8_t> out;
             orv::img::EncodeImage(photo, "image/png", 0, out);
             benchmark::DoNotOptimize(out.data());
         },
         [&] { BarePngEncode(photo); });
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JpegEncode(benchmark::State& state) {
    const auto& photo = Photo();
    Pair(state,
         [&] {
             std::vector<std::uint8_t> out;
             orv::img::EncodeImage(photo, "image/jpeg", 90, out);
             benchmark::DoNotOptimize(out.data());
         },
         [&] { BareJpegEncode(photo); });
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
