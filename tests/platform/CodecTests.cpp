// Decoders and encoders. Fixtures are written here with the codec libraries
// themselves (or by hand for BMP and for broken files), so every variant is
// produced by an independent writer.
#include <gtest/gtest.h>

#include <cstdio>

#include <gif_lib.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Files.h"
#include "tests/platform/TempDir.h"

namespace orv::img {
namespace {

using Pixels = std::vector<std::uint32_t>;

constexpr std::uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

Pixels PixelsOf(const Bitmap& b) {
    Pixels out(static_cast<std::size_t>(b.Width()) * b.Height());
    std::memcpy(out.data(), b.Bits(), out.size() * 4);
    return out;
}

std::unique_ptr<Bitmap> MakeBitmap(int w, int h, const Pixels& px) {
    auto b = Bitmap::Create(w, h);
    std::memcpy(b->Bits(), px.data(), px.size() * 4);
    return b;
}

// Largest difference of any channel (alpha included) and the mean difference
// of the colour channels.
struct Difference {
    int max = 0;
    double mean = 0;
};

Difference Compare(const Pixels& a, const Pixels& b) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8) {
            const int diff = std::abs(Channel(a[i], s) - Channel(b[i], s));
            d.max = std::max(d.max, diff);
            if (s < 24) sum += diff;
        }
    d.mean = a.empty() ? 0 : sum / (3.0 * a.size());
    return d;
}

// A smooth opaque image, like a photograph at this scale.
Pixels Gradient(int w, int h) {
    Pixels px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(Argb(255, x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)));
    return px;
}

// ------------------------------------------------------------ fixture writers

struct Fixture {
    std::vector<std::uint8_t> bytes;
    int w = 0, h = 0;
    Pixels pixels;
    int tolerance = 0;
    bool packedDib = false;
};

void PngToVector(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

struct PngSpec {
    int w, h, colour, depth;
    bool interlace = false;
    std::vector<std::vector<std::uint8_t>> rows{};
    std::vector<png_color> palette{};
    std::vector<png_byte> trnsAlpha{};
    bool trnsColour = false;
    png_color_16 trns{};
};

std::vector<std::uint8_t> WritePng(const PngSpec& s) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngToVector, nullptr);
    png_set_IHDR(png, info, s.w, s.h, s.depth, s.colour, s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trnsAlpha.empty()) png_set_tRNS(png, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
    if (s.trnsColour) png_set_tRNS(png, info, nullptr, 0, &s.trns);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

enum class JpegKind { Grey, Rgb, Progressive, CmykAdobe, CmykPlain };

// Writes samples (1, 3 or 4 per pixel) as a JPEG at quality 95.
std::vector<std::uint8_t> WriteJpeg(int w, int h, JpegKind kind, const std::vector<std::uint8_t>& samples) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = w;
    c.image_height = h;
    const bool cmyk = kind == JpegKind::CmykAdobe || kind == JpegKind::CmykPlain;
    c.input_components = kind == JpegKind::Grey ? 1 : (cmyk ? 4 : 3);
    c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (cmyk) jpeg_set_colorspace(&c, JCS_CMYK);
    if (kind == JpegKind::CmykPlain) c.write_Adobe_marker = FALSE;
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + c.next_scanline * w * c.input_components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

Fixture JpegFixture(JpegKind kind) {
    Fixture f;
    f.w = 32;
    f.h = 24;
    const Pixels g = Gradient(f.w, f.h);
    std::vector<std::uint8_t> samples;
    for (std::uint32_t p : g) {
        if (kind == JpegKind::Grey) {
            samples.push_back(static_cast<std::uint8_t>(Channel(p, 16)));
            f.pixels.push_back(Argb(255, Channel(p, 16), Channel(p, 16), Channel(p, 16)));
        } else if (kind == JpegKind::CmykAdobe) {
            // Adobe stores ink inverted: 255 is no ink. No cyan, full
            // magenta, no yellow, no black: magenta.
            samples.insert(samples.end(), {255, 0, 255, 255});
            f.pixels.push_back(Argb(255, 255, 0, 255));
        } else if (kind == JpegKind::CmykPlain) {
            samples.insert(samples.end(), {0, 255, 0, 0});  // plain ink amounts: magenta again
            f.pixels.push_back(Argb(255, 255, 0, 255));
        } else {
            samples.insert(samples.end(), {static_cast<std::uint8_t>(Channel(p, 16)), static_cast<std::uint8_t>(Channel(p, 8)),
                                           static_cast<std::uint8_t>(Channel(p, 0))});
            f.pixels.push_back(p);
        }
    }
    f.bytes = WriteJpeg(f.w, f.h, kind, samples);
    f.tolerance = 10;
    return f;
}

int GifToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

struct GifFrame {
    int left, top, w, h;
    bool interlace;
    std::vector<std::uint8_t> indices;  // row-major, display order
    int transparent = -1;
    std::vector<GifColorType> localMap{};
};

std::vector<std::uint8_t> WriteGif(int sw, int sh, std::vector<GifColorType> globalMap, const std::vector<GifFrame>& frames) {
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifToVector, &err);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = globalMap.empty() ? nullptr : GifMakeMapObject(static_cast<int>(globalMap.size()), globalMap.data());
    EGifPutScreenDesc(gif, sw, sh, 8, 0, global);
    for (const GifFrame& f : frames) {
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, f.transparent};
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        }
        std::vector<GifColorType> local = f.localMap;
        ColorMapObject* map = local.empty() ? nullptr : GifMakeMapObject(static_cast<int>(local.size()), local.data());
        EGifPutImageDesc(gif, f.left, f.top, f.w, f.h, f.interlace, map);
        std::vector<int> order;
        if (f.interlace) {
            static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int r = start[pass]; r < f.h; r += step[pass]) order.push_back(r);
        } else {
            for (int r = 0; r < f.h; ++r) order.push_back(r);
        }
        for (int r : order) EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + r * f.w), f.w);
        if (map) GifFreeMapObject(map);
    }
    EGifCloseFile(gif, &err);
    if (global) GifFreeMapObject(global);
    return out;
}

// TIFF fixtures go through a file: libtiff's own file I/O is the writer.
struct TiffSpec {
    int w, h;
    int samples = 3, bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    int planar = PLANARCONFIG_CONTIG;
    int extra = -1;  // EXTRASAMPLE_* of the sample after the colours
    int orientation = ORIENTATION_TOPLEFT;
    int tile = 0;    // tile side, 0 for strips
    std::vector<std::uint8_t> data{};  // samples, contiguous, top row first (wider samples: native order)
    std::vector<std::uint16_t> colormap{};  // 3 x 256 for palette images
    int format = SAMPLEFORMAT_UINT;
};

// Appends samples of any width to a TiffSpec's data in the machine's order.
template <class T>
void PutSamples(TiffSpec& s, std::initializer_list<T> values) {
    for (T v : values) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
        s.data.insert(s.data.end(), b, b + sizeof(T));
    }
}

void WriteTiffPage(TIFF* t, const TiffSpec& s) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (s.format != SAMPLEFORMAT_UINT) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.format);
    if (s.extra >= 0) {
        const std::uint16_t extra[1] = {static_cast<std::uint16_t>(s.extra)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (!s.colormap.empty())
        TIFFSetField(t, TIFFTAG_COLORMAP, s.colormap.data(), s.colormap.data() + 256, s.colormap.data() + 512);
    const int bytes = s.bits / 8;
    const std::size_t pixelBytes = static_cast<std::size_t>(s.samples) * bytes;
    if (s.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(s.tile) * s.tile * pixelBytes);
        for (int ty = 0; ty < s.h; ty += s.tile)
            for (int tx = 0; tx < s.w; tx += s.tile) {
                std::fill(tile.begin(), tile.end(), 0);
                for (int y = ty; y < std::min(s.h, ty + s.tile); ++y)
                    for (int x = tx; x < std::min(s.w, tx + s.tile); ++x)
                        std::memcpy(&tile[((y - ty) * s.tile + (x - tx)) * pixelBytes], &s.data[(y * s.w + x) * pixelBytes], pixelBytes);
                TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
            }
    } else if (s.planar == PLANARCONFIG_SEPARATE) {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(s.w) * bytes);
        for (int plane = 0; plane < s.samples; ++plane)
            for (int y = 0; y < s.h; ++y) {
                for (int x = 0; x < s.w; ++x)
                    std::memcpy(&row[x * bytes], &s.data[(y * s.w + x) * pixelBytes + plane * bytes], bytes);
                TIFFWriteScanline(t, row.data(), y, plane);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        for (int y = 0; y < s.h; ++y) TIFFWriteScanline(t, const_cast<std::uint8_t*>(&s.data[y * s.w * pixelBytes]), y, 0);
    }
    TIFFWriteDirectory(t);
}

std::vector<std::uint8_t> WriteTiff(const std::vector<TiffSpec>& pages) {
    test::TempDir dir;
    const std::string path = dir.File("fixture.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    for (const TiffSpec& page : pages) WriteTiffPage(t, page);
    TIFFClose(t);
    return test::ReadBytes(path);
}

// RGB(A) samples and the pixels they stand for.
TiffSpec TiffRgb(int w, int h, bool alpha, Pixels& expected) {
    TiffSpec s{w, h};
    s.samples = alpha ? 4 : 3;
    if (alpha) s.extra = EXTRASAMPLE_UNASSALPHA;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = (x * 40 + 3) & 0xFF, g = (y * 50 + 7) & 0xFF, b = (x * y * 13) & 0xFF, a = alpha ? (x * 97 + y * 31) & 0xFF : 255;
            s.data.insert(s.data.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
            if (alpha) s.data.push_back(static_cast<std::uint8_t>(a));
            expected.push_back(Argb(a, r, g, b));
        }
    return s;
}

std::vector<std::uint8_t> WriteWebp(int w, int h, const Pixels& px, bool lossless) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless ? 1 : 0;
    config.exact = 1;  // keep the colour under transparent pixels
    config.quality = 90;
    WebPPicture pic;
    WebPPictureInit(&pic);
    pic.use_argb = 1;
    pic.width = w;
    pic.height = h;
    WebPPictureImportBGRA(&pic, reinterpret_cast<const std::uint8_t*>(px.data()), w * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    WebPEncode(&config, &pic);
    std::vector<std::uint8_t> out(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&pic);
    return out;
}

// HEIF (HEVC) or AVIF (AV1) through libheif's encoders: RGBA at full
// quality, or grey as a monochrome image.
heif_error HeifToVector(heif_context*, const void* data, size_t size, void* out) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(out);
    v->insert(v->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::vector<std::uint8_t> WriteHeif(heif_compression_format coding, int w, int h, const Pixels& px, bool grey) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    std::vector<std::uint8_t> out;
    if (heif_context_get_encoder_for_format(ctx, coding, &encoder).code != heif_error_Ok) {
        heif_context_free(ctx);
        return out;
    }
    heif_encoder_set_lossy_quality(encoder, 100);
    heif_image* image = nullptr;
    int stride = 0;
    if (grey) {
        heif_image_create(w, h, heif_colorspace_monochrome, heif_chroma_monochrome, &image);
        heif_image_add_plane(image, heif_channel_Y, w, h, 8);
        std::uint8_t* y = heif_image_get_plane(image, heif_channel_Y, &stride);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) y[r * stride + x] = static_cast<std::uint8_t>(Channel(px[r * w + x], 8));
    } else {
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
        std::uint8_t* p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = px[r * w + x];
                std::uint8_t* d = p + r * stride + x * 4;
                d[0] = static_cast<std::uint8_t>(Channel(c, 16));
                d[1] = static_cast<std::uint8_t>(Channel(c, 8));
                d[2] = static_cast<std::uint8_t>(Channel(c, 0));
                d[3] = static_cast<std::uint8_t>(Channel(c, 24));
            }
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code == heif_error_Ok) {
        heif_writer writer{1, HeifToVector};
        heif_context_write(ctx, &writer, &out);
        heif_image_handle_release(handle);
    }
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// JPEG XL through libjxl's encoder: lossless (exact) or at a small distance;
// grey images as one colour channel.
std::vector<std::uint8_t> WriteJxl(int w, int h, const Pixels& px, bool lossless, bool grey, bool container = false) {
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    JxlEncoderUseContainer(enc, container ? JXL_TRUE : JXL_FALSE);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(w);
    info.ysize = static_cast<std::uint32_t>(h);
    info.bits_per_sample = 8;
    info.num_color_channels = grey ? 1 : 3;
    info.num_extra_channels = grey ? 0 : 1;
    info.alpha_bits = grey ? 0 : 8;
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    JxlEncoderSetBasicInfo(enc, &info);
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, grey ? JXL_TRUE : JXL_FALSE);
    JxlEncoderSetColorEncoding(enc, &colour);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (lossless) JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else JxlEncoderSetFrameDistance(settings, 0.5f);
    std::vector<std::uint8_t> samples;
    for (std::uint32_t c : px) {
        if (grey) {
            samples.push_back(static_cast<std::uint8_t>(Channel(c, 8)));
        } else {
            samples.insert(samples.end(), {static_cast<std::uint8_t>(Channel(c, 16)), static_cast<std::uint8_t>(Channel(c, 8)),
                                           static_cast<std::uint8_t>(Channel(c, 0)), static_cast<std::uint8_t>(Channel(c, 24))});
        }
    }
    const JxlPixelFormat format{grey ? 1u : 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<std::uint8_t> out;
    if (JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) == JXL_ENC_SUCCESS) {
        JxlEncoderCloseInput(enc);
        out.resize(4096);
        std::uint8_t* next = out.data();
        std::size_t avail = out.size();
        JxlEncoderStatus status;
        while ((status = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
            const std::size_t used = static_cast<std::size_t>(next - out.data());
            out.resize(out.size() * 2);
            next = out.data() + used;
            avail = out.size() - used;
        }
        out.resize(status == JXL_ENC_SUCCESS ? static_cast<std::size_t>(next - out.data()) : 0);
    }
    JxlEncoderDestroy(enc);
    return out;
}

// Grey pixels of a smooth ramp (grey fixtures keep the green channel).
Pixels GreyRamp(int w, int h) {
    Pixels px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = (x * 255 / (w - 1) + y * 255 / (h - 1)) / 2;
            px.push_back(Argb(255, v, v, v));
        }
    return px;
}

// A smooth image with a smooth alpha ramp.
Pixels GradientWithAlpha(int w, int h) {
    Pixels px = Gradient(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = (px[y * w + x] & 0xFFFFFFu) | static_cast<std::uint32_t>(55 + x * 200 / (w - 1)) << 24;
    return px;
}

// A hand-built BMP file or packed DIB.
struct BmpSpec {
    std::uint32_t headerSize = 40;
    std::int32_t w = 0, h = 0;
    int bpp = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks{};    // inside a V4 header, or after a 40-byte one
    std::vector<std::uint32_t> palette{};  // 0xRRGGBB
    std::uint32_t colorsUsed = 0;
    std::vector<std::vector<std::uint8_t>> rows{};  // stored order, padded here
    std::vector<std::uint8_t> rle{};                // the bits of a compressed DIB
    bool fileHeader = true;
};

void Le(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
    std::vector<std::uint8_t> dib;
    if (s.headerSize == 12) {
        Le(dib, 12, 4);
        Le(dib, static_cast<std::uint32_t>(s.w), 2);
        Le(dib, static_cast<std::uint32_t>(s.h), 2);
        Le(dib, 1, 2);
        Le(dib, static_cast<std::uint32_t>(s.bpp), 2);
    } else {
        Le(dib, s.headerSize, 4);
        Le(dib, static_cast<std::uint32_t>(s.w), 4);
        Le(dib, static_cast<std::uint32_t>(s.h), 4);
        Le(dib, 1, 2);
        Le(dib, static_cast<std::uint32_t>(s.bpp), 2);
        Le(dib, s.compression, 4);
        Le(dib, 0, 4);
        Le(dib, 2835, 4);
        Le(dib, 2835, 4);
        Le(dib, s.colorsUsed, 4);
        Le(dib, 0, 4);
        if (s.headerSize > 40)
            for (std::uint32_t m : s.masks) Le(dib, m, 4);
        dib.resize(s.headerSize, 0);
        if (s.headerSize == 40)
            for (std::uint32_t m : s.masks) Le(dib, m, 4);
    }
    for (std::uint32_t c : s.palette) Le(dib, c, s.headerSize == 12 ? 3 : 4);
    const std::size_t bitsAt = dib.size();
    if (!s.rle.empty()) {
        dib.insert(dib.end(), s.rle.begin(), s.rle.end());
    } else {
        for (auto row : s.rows) {
            row.resize((row.size() + 3) & ~std::size_t{3}, 0);
            dib.insert(dib.end(), row.begin(), row.end());
        }
    }
    if (!s.fileHeader) return dib;
    std::vector<std::uint8_t> file{'B', 'M'};
    Le(file, static_cast<std::uint32_t>(14 + dib.size()), 4);
    Le(file, 0, 4);
    Le(file, static_cast<std::uint32_t>(14 + bitsAt), 4);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

Fixture BmpFixture(const BmpSpec& s, int w, int h, Pixels expected) {
    Fixture f;
    f.bytes = BuildBmp(s);
    f.w = w;
    f.h = h;
    f.pixels = std::move(expected);
    f.packedDib = !s.fileHeader;
    return f;
}

// ------------------------------------------------------------ decoding variants

constexpr std::uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu, Black = 0xFF000000u;

struct VariantCase {
    const char* name;
    std::function<Fixture()> make;
};

const VariantCase Variants[] = {
    // ---- PNG
    {"PngPalette4BitWithTrns", [] {
         PngSpec s{4, 2, PNG_COLOR_TYPE_PALETTE, 4};
         s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
         s.trnsAlpha = {255, 128, 0};  // shorter than the palette: the rest is opaque
         s.rows = {{0x01, 0x23}, {0x32, 0x10}};
         return Fixture{WritePng(s), 4, 2, {Red, 0x8000FF00u, 0x000000FFu, White, White, 0x000000FFu, 0x8000FF00u, Red}};
     }},
    {"PngGrey1Bit", [] {
         PngSpec s{8, 1, PNG_COLOR_TYPE_GRAY, 1};
         s.rows = {{0xB1}};
         return Fixture{WritePng(s), 8, 1, {White, Black, White, White, Black, Black, Black, White}};
     }},
    {"PngGrey8Bit", [] {
         PngSpec s{3, 1, PNG_COLOR_TYPE_GRAY, 8};
         s.rows = {{0, 128, 255}};
         return Fixture{WritePng(s), 3, 1, {Black, 0xFF808080u, White}};
     }},
    {"PngGreyAlpha", [] {
         PngSpec s{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8};
         s.rows = {{10, 20, 200, 255}};
         return Fixture{WritePng(s), 2, 1, {0x140A0A0Au, 0xFFC8C8C8u}};
     }},
    {"PngRgb16Bit", [] {
         PngSpec s{2, 1, PNG_COLOR_TYPE_RGB, 16};
         s.rows = {{0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}};  // big-endian k x 257
         return Fixture{WritePng(s), 2, 1, {0xFF123456u, 0xFFFF0080u}};
     }},
    {"PngRgbWithTrnsColour", [] {
         PngSpec s{2, 1, PNG_COLOR_TYPE_RGB, 8};
         s.trnsColour = true;
         s.trns.red = 10;
         s.trns.green = 20;
         s.trns.blue = 30;
         s.rows = {{10, 20, 30, 40, 50, 60}};
         return Fixture{WritePng(s), 2, 1, {0x000A141Eu, 0xFF28323Cu}};
     }},
    {"PngInterlacedRgba", [] {
         PngSpec s{9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, true};
         Pixels expected;
         for (int y = 0; y < 7; ++y) {
             std::vector<std::uint8_t> row;
             for (int x = 0; x < 9; ++x) {
                 const int r = x * 28, g = y * 36, b = (x * 7 + y * 11) & 0xFF, a = (x * 31 + y * 17) & 0xFF;
                 row.insert(row.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                                        static_cast<std::uint8_t>(a)});
                 expected.push_back(Argb(a, r, g, b));
             }
             s.rows.push_back(row);
         }
         return Fixture{WritePng(s), 9, 7, expected};
     }},
    // ---- JPEG
    {"JpegGrey", [] { return JpegFixture(JpegKind::Grey); }},
    {"JpegRgb", [] { return JpegFixture(JpegKind::Rgb); }},
    {"JpegProgressive", [] { return JpegFixture(JpegKind::Progressive); }},
    {"JpegCmykAdobeInverted", [] { return JpegFixture(JpegKind::CmykAdobe); }},
    {"JpegCmykPlain", [] { return JpegFixture(JpegKind::CmykPlain); }},
    // ---- GIF
    {"GifFirstFrameWithTransparency", [] {
         GifFrame first{0, 0, 3, 2, false, {1, 2, 3, 3, 0, 1}, 2};
         GifFrame second{0, 0, 3, 2, false, {0, 0, 0, 0, 0, 0}};
         auto bytes = WriteGif(3, 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {first, second});
         return Fixture{bytes, 3, 2, {Red, 0, Blue, Blue, Black, Red}};
     }},
    {"GifInterlaced", [] {
         GifFrame f{0, 0, 2, 9, true, {}};
         Pixels expected;
         const std::uint32_t colours[4] = {Black, Red, Green, Blue};
         for (int r = 0; r < 9; ++r)
             for (int x = 0; x < 2; ++x) {
                 f.indices.push_back(static_cast<std::uint8_t>((r + x) % 4));
                 expected.push_back(colours[(r + x) % 4]);
             }
         return Fixture{WriteGif(2, 9, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {f}), 2, 9, expected};
     }},
    {"GifFrameInsideLargerScreen", [] {
         GifFrame f{1, 2, 3, 2, false, {1, 1, 0, 0, 1, 1}};
         f.localMap = {{255, 255, 255}, {255, 0, 0}};
         Pixels expected(5 * 4, 0);  // outside the frame: transparent
         expected[2 * 5 + 1] = Red;
         expected[2 * 5 + 2] = Red;
         expected[2 * 5 + 3] = White;
         expected[3 * 5 + 1] = White;
         expected[3 * 5 + 2] = Red;
         expected[3 * 5 + 3] = Red;
         return Fixture{WriteGif(5, 4, {}, {f}), 5, 4, expected};
     }},
    // ---- TIFF
    {"TiffRgbStrips", [] {
         Pixels e;
         TiffSpec s = TiffRgb(5, 4, false, e);
         return Fixture{WriteTiff({s}), 5, 4, e};
     }},
    {"TiffRgbaUnassociatedAlphaExact", [] {
         Pixels e;
         TiffSpec s = TiffRgb(5, 4, true, e);
         return Fixture{WriteTiff({s}), 5, 4, e};
     }},
    {"TiffTiled", [] {
         Pixels e;
         TiffSpec s = TiffRgb(20, 18, false, e);
         s.tile = 16;
         return Fixture{WriteTiff({s}), 20, 18, e};
     }},
    {"TiffPlanarSeparate", [] {
         Pixels e;
         TiffSpec s = TiffRgb(5, 4, false, e);
         s.planar = PLANARCONFIG_SEPARATE;
         return Fixture{WriteTiff({s}), 5, 4, e};
     }},
    {"TiffPalette", [] {
         TiffSpec s{4, 1, 1, 8, PHOTOMETRIC_PALETTE};
         s.colormap.assign(768, 0);
         s.colormap[1] = 255 * 257;        // index 1: red
         s.colormap[256 + 2] = 255 * 257;  // index 2: green
         s.colormap[512 + 3] = 0x80 * 257; // index 3: dark blue
         s.data = {0, 1, 2, 3};
         return Fixture{WriteTiff({s}), 4, 1, {Black, Red, Green, 0xFF000080u}};
     }},
    {"TiffGrey16Bit", [] {
         TiffSpec s{3, 1, 1, 16, PHOTOMETRIC_MINISBLACK};
         for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{0x40 * 257}, std::uint16_t{0xFFFF}}) {
             const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
             s.data.insert(s.data.end(), b, b + 2);
         }
         return Fixture{WriteTiff({s}), 3, 1, {Black, 0xFF404040u, White}};
     }},
    {"TiffAssociatedAlpha", [] {
         TiffSpec s{2, 1, 4, 8};
         s.extra = EXTRASAMPLE_ASSOCALPHA;
         s.data = {64, 32, 0, 128, 10, 20, 30, 255};  // premultiplied
         Fixture f{WriteTiff({s}), 2, 1, {Argb(128, 128, 64, 0), Argb(255, 10, 20, 30)}};
         f.tolerance = 1;
         return f;
     }},
    {"TiffFirstPageOnly", [] {
         TiffSpec red{3, 3}, green{5, 5};
         for (int i = 0; i < 9; ++i) red.data.insert(red.data.end(), {255, 0, 0});
         for (int i = 0; i < 25; ++i) green.data.insert(green.data.end(), {0, 255, 0});
         return Fixture{WriteTiff({red, green}), 3, 3, Pixels(9, Red)};
     }},
    {"TiffBottomLeftOrientation", [] {
         TiffSpec s{2, 2};
         s.orientation = ORIENTATION_BOTLEFT;  // the first stored row is the bottom one
         s.data = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
         return Fixture{WriteTiff({s}), 2, 2, {Blue, White, Red, Green}};
     }},
    {"TiffGrey8Bit", [] {
         TiffSpec s{3, 1, 1, 8, PHOTOMETRIC_MINISBLACK};
         s.data = {0, 0x80, 0xFF};
         return Fixture{WriteTiff({s}), 3, 1, {Black, 0xFF808080u, White}};
     }},
    {"TiffMinIsWhite8Bit", [] {
         TiffSpec s{3, 1, 1, 8, PHOTOMETRIC_MINISWHITE};
         s.data = {0, 0x30, 0xFF};
         return Fixture{WriteTiff({s}), 3, 1, {White, 0xFFCFCFCFu, Black}};
     }},
    {"TiffRgb16BitRounded", [] {
         // 16-bit samples scale to 8 bits with rounding: 0x807F is 128.49.. x 257.
         TiffSpec s{2, 1, 3, 16};
         PutSamples<std::uint16_t>(s, {0x1234, 0xFFFF, 0x0000, 0x807F, 0x8080, 0x00FF});
         return Fixture{WriteTiff({s}), 2, 1, {Argb(255, 0x12, 0xFF, 0x00), Argb(255, 0x80, 0x80, 0x01)}};
     }},
    {"TiffRgba16BitSeparatePlanesExactAlpha", [] {
         TiffSpec s{2, 2, 4, 16};
         s.extra = EXTRASAMPLE_UNASSALPHA;
         s.planar = PLANARCONFIG_SEPARATE;
         PutSamples<std::uint16_t>(s, {0xFFFF, 0, 0, 0x0101, 0, 0xFFFF, 0, 0xFEFE,
                                       0, 0, 0xFFFF, 0x8080, 0x4040, 0x4040, 0x4040, 0xFFFF});
         return Fixture{WriteTiff({s}), 2, 2, {Argb(1, 255, 0, 0), Argb(0xFE, 0, 255, 0), Argb(0x80, 0, 0, 255), Argb(255, 0x40, 0x40, 0x40)}};
     }},
    {"TiffGrey32BitUnsigned", [] {
         TiffSpec s{3, 1, 1, 32, PHOTOMETRIC_MINISBLACK};
         PutSamples<std::uint32_t>(s, {0, 0x7F7F7F7Fu, 0xFFFFFFFFu});
         return Fixture{WriteTiff({s}), 3, 1, {Black, 0xFF7F7F7Fu, White}};
     }},
    {"TiffFloat32RgbClampedToUnitRange", [] {
         // 0..1 maps to 0..255; below, above and NaN are clamped.
         TiffSpec s{2, 1, 3, 32};
         s.format = SAMPLEFORMAT_IEEEFP;
         PutSamples<float>(s, {0.5f, -0.25f, 2.0f, 0.25f, 1.0f, std::nanf("")});
         return Fixture{WriteTiff({s}), 2, 1, {Argb(255, 128, 0, 255), Argb(255, 64, 255, 0)}};
     }},
    {"TiffFloat64SeparatePlanes", [] {
         TiffSpec s{2, 2, 3, 64};
         s.format = SAMPLEFORMAT_IEEEFP;
         s.planar = PLANARCONFIG_SEPARATE;
         PutSamples<double>(s, {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.2, 0.4, 0.6});
         return Fixture{WriteTiff({s}), 2, 2, {Red, Green, Blue, Argb(255, 51, 102, 153)}};
     }},
    {"TiffFloat32TiledGreyAlpha", [] {
         TiffSpec s{20, 17, 2, 32, PHOTOMETRIC_MINISBLACK};
         s.format = SAMPLEFORMAT_IEEEFP;
         s.extra = EXTRASAMPLE_UNASSALPHA;
         s.tile = 16;
         Pixels e;
         for (int y = 0; y < 17; ++y)
             for (int x = 0; x < 20; ++x) {
                 const int v = (x * 13 + y * 7) % 256, a = (x * 5 + y * 11 + 1) % 256;
                 PutSamples<float>(s, {v / 255.0f, a / 255.0f});
                 e.push_back(Argb(a, v, v, v));
             }
         return Fixture{WriteTiff({s}), 20, 17, e};
     }},
    {"TiffRgb16BitTiledAssociatedAlpha", [] {
         TiffSpec s{17, 18, 4, 16};
         s.extra = EXTRASAMPLE_ASSOCALPHA;
         s.tile = 16;
         Pixels e;
         for (int y = 0; y < 18; ++y)
             for (int x = 0; x < 17; ++x) {
                 const int a = 255 - (x + y) * 3, r = 200, g = x * 10, b = y * 12;
                 const auto pre = [a](int c) { return static_cast<std::uint16_t>((c * a + 127) / 255 * 257); };
                 PutSamples<std::uint16_t>(s, {pre(r), pre(g), pre(b), static_cast<std::uint16_t>(a * 257)});
                 e.push_back(Argb(a, r, g, b));
             }
         Fixture f{WriteTiff({s}), 17, 18, e};
         f.tolerance = 1;
         return f;
     }},
    // ---- WebP
    {"WebpLosslessWithAlpha", [] {
         Pixels px;
         for (int i = 0; i < 6 * 5; ++i) px.push_back(Argb((i * 53) & 0xFF, (i * 17) & 0xFF, (i * 29) & 0xFF, (i * 41) & 0xFF));
         return Fixture{WriteWebp(6, 5, px, true), 6, 5, px};
     }},
    {"WebpLossy", [] {
         Fixture f{WriteWebp(32, 24, Gradient(32, 24), false), 32, 24, Gradient(32, 24)};
         f.tolerance = 16;
         return f;
     }},
    // ---- HEIF, AVIF (lossy codings at their best quality)
    {"HeifRgba", [] {
         Fixture f{WriteHeif(heif_compression_HEVC, 32, 24, GradientWithAlpha(32, 24), false), 32, 24, GradientWithAlpha(32, 24)};
         f.tolerance = 12;
         return f;
     }},
    {"HeifGrey", [] {
         Fixture f{WriteHeif(heif_compression_HEVC, 32, 24, GreyRamp(32, 24), true), 32, 24, GreyRamp(32, 24)};
         f.tolerance = 6;
         return f;
     }},
    {"AvifRgba", [] {
         Fixture f{WriteHeif(heif_compression_AV1, 32, 24, GradientWithAlpha(32, 24), false), 32, 24, GradientWithAlpha(32, 24)};
         f.tolerance = 12;
         return f;
     }},
    {"AvifGrey", [] {
         Fixture f{WriteHeif(heif_compression_AV1, 32, 24, GreyRamp(32, 24), true), 32, 24, GreyRamp(32, 24)};
         f.tolerance = 6;
         return f;
     }},
    // ---- JPEG XL
    {"JxlLosslessRgbaExact", [] {
         Pixels px;
         for (int i = 0; i < 7 * 5; ++i) px.push_back(Argb((i * 53 + 1) & 0xFF, (i * 17) & 0xFF, (i * 29) & 0xFF, (i * 41) & 0xFF));
         return Fixture{WriteJxl(7, 5, px, true, false), 7, 5, px};
     }},
    {"JxlLosslessGreyInContainer", [] {
         return Fixture{WriteJxl(9, 6, GreyRamp(9, 6), true, true, true), 9, 6, GreyRamp(9, 6)};
     }},
    {"JxlLossy", [] {
         // A picture this small leaves the block coding few pixels to average over.
         Fixture f{WriteJxl(32, 24, GradientWithAlpha(32, 24), false, false), 32, 24, GradientWithAlpha(32, 24)};
         f.tolerance = 24;
         return f;
     }},
    // ---- BMP (stored rows are bottom-up unless the height is negative)
    {"Bmp1Bit", [] {
         BmpSpec s{40, 3, 2, 1};
         s.palette = {0x000000, 0xFFFFFF};
         s.rows = {{0xA0}, {0x60}};
         return BmpFixture(s, 3, 2, {Black, White, White, White, Black, White});
     }},
    {"Bmp4Bit", [] {
         BmpSpec s{40, 3, 1, 4};
         s.palette = {0xFF0000, 0x00FF00, 0x0000FF};
         s.colorsUsed = 3;
         s.rows = {{0x20, 0x10}};
         return BmpFixture(s, 3, 1, {Blue, Red, Green});
     }},
    {"Bmp8BitIndexBeyondTable", [] {
         BmpSpec s{40, 2, 2, 8};
         s.palette = {0x102030, 0x405060};
         s.colorsUsed = 2;
         s.rows = {{1, 200}, {0, 1}};
         return BmpFixture(s, 2, 2, {0xFF102030u, 0xFF405060u, 0xFF405060u, Black});
     }},
    {"Bmp16Bit555", [] {
         BmpSpec s{40, 3, 1, 16};
         s.rows = {{0x00, 0x7C, 0xFF, 0x03, 0x10, 0x42}};  // 0x7C00, 0x03FF, 0x4210
         return BmpFixture(s, 3, 1, {Red, 0xFF00FFFFu, 0xFF848484u});
     }},
    {"Bmp16Bit565Bitfields", [] {
         BmpSpec s{40, 3, 1, 16, 3};
         s.masks = {0xF800, 0x07E0, 0x001F};
         s.rows = {{0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00}};
         return BmpFixture(s, 3, 1, {Red, Green, 0xFF000084u});
     }},
    {"Bmp24BottomUp", [] {
         BmpSpec s{40, 2, 2, 24};
         s.rows = {{3, 2, 1, 6, 5, 4}, {9, 8, 7, 12, 11, 10}};
         return BmpFixture(s, 2, 2, {0xFF070809u, 0xFF0A0B0Cu, 0xFF010203u, 0xFF040506u});
     }},
    {"Bmp24TopDown", [] {
         BmpSpec s{40, 2, -2, 24};
         s.rows = {{3, 2, 1, 6, 5, 4}, {9, 8, 7, 12, 11, 10}};
         return BmpFixture(s, 2, 2, {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu});
     }},
    {"Bmp32RgbZeroAlphaIsOpaque", [] {
         BmpSpec s{40, 2, 1, 32};
         s.rows = {{1, 2, 3, 0, 4, 5, 6, 0}};
         return BmpFixture(s, 2, 1, {0xFF030201u, 0xFF060504u});
     }},
    {"Bmp32RgbWithAlpha", [] {
         BmpSpec s{40, 2, 1, 32};
         s.rows = {{1, 2, 3, 128, 4, 5, 6, 0}};
         return BmpFixture(s, 2, 1, {0x80030201u, 0x00060504u});
     }},
    {"Bmp32V4AlphaMask", [] {
         BmpSpec s{108, 2, 1, 32, 3};
         s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
         s.rows = {{1, 2, 3, 0, 4, 5, 6, 0}};  // an explicit alpha mask is honoured, even all zero
         return BmpFixture(s, 2, 1, {0x00030201u, 0x00060504u});
     }},
    {"Bmp32BitfieldsWithoutAlpha", [] {
         BmpSpec s{40, 1, 1, 32, 3};
         s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the low byte
         s.rows = {{1, 2, 3, 77}};
         return BmpFixture(s, 1, 1, {0xFF010203u});
     }},
    {"BmpRle8", [] {
         BmpSpec s{40, 4, 3, 8, 1};
         s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
         s.rle = {4, 1, 0, 0,                 // bottom: four red, end of line
                  0, 3, 2, 3, 1, 0, 0, 0,     // middle: literal green blue red (padded), end of line
                  0, 2, 2, 0, 2, 3, 0, 1};    // top: skip two, two blue, end of bitmap
         return BmpFixture(s, 4, 3, {0, 0, Blue, Blue, Green, Blue, Red, 0, Red, Red, Red, Red});
     }},
    {"BmpRle4", [] {
         BmpSpec s{40, 5, 2, 4, 2};
         s.palette = {0x000000, 0xFF0000, 0x00FF00};
         s.rle = {5, 0x12, 0, 0,               // bottom: red green red green red
                  0, 3, 0x21, 0x20, 2, 0x11,   // top: literal green red green, then two red
                  0, 1};
         return BmpFixture(s, 5, 2, {Green, Red, Green, Red, Red, Red, Green, Red, Green, Red});
     }},
    {"BmpCoreHeader", [] {
         BmpSpec s{12, 2, 1, 8};
         s.rows = {{1, 0}};
         std::vector<std::uint32_t> pal(256, 0);
         pal[0] = 0x123456;
         pal[1] = 0xABCDEF;
         s.palette = pal;  // a core header's table always has 2^bpp entries
         return BmpFixture(s, 2, 1, {0xFFABCDEFu, 0xFF123456u});
     }},
    // ---- packed DIBs, as the clipboard hands them over
    {"DibPacked24", [] {
         BmpSpec s{40, 2, 1, 24};
         s.fileHeader = false;
         s.rows = {{3, 2, 1, 6, 5, 4}};
         return BmpFixture(s, 2, 1, {0xFF010203u, 0xFF040506u});
     }},
    {"DibPacked8WithTable", [] {
         BmpSpec s{40, 3, 1, 8};
         s.fileHeader = false;
         s.palette = {0xFF0000, 0x0000FF};
         s.colorsUsed = 2;
         s.rows = {{1, 0, 1}};
         return BmpFixture(s, 3, 1, {Blue, Red, Blue});
     }},
    {"DibPackedBitfieldsMasksAfterHeader", [] {
         BmpSpec s{40, 2, 1, 16, 3};
         s.fileHeader = false;
         s.masks = {0xF800, 0x07E0, 0x001F};
         s.rows = {{0x1F, 0x00, 0x00, 0xF8}};
         return BmpFixture(s, 2, 1, {Blue, Red});
     }},
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class DecodeVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(DecodeVariant, GivesExpectedPixels) {
    const Fixture f = GetParam().make();
    ASSERT_FALSE(f.bytes.empty());
    auto b = f.packedDib ? DecodeDib(f.bytes.data(), f.bytes.size()) : DecodeImage(f.bytes.data(), f.bytes.size());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->Width(), f.w);
    ASSERT_EQ(b->Height(), f.h);
    EXPECT_EQ(b->Format(), PixelFormat::Argb32);
    const Pixels got = PixelsOf(*b);
    if (f.tolerance == 0) {
        EXPECT_EQ(got, f.pixels);
    } else {
        EXPECT_LE(Compare(got, f.pixels).max, f.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeVariant, ::testing::ValuesIn(Variants),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ encoders

struct RoundTripCase {
    const char* name;
    const char* mime;
    int w, h;
    std::function<Pixels(int, int)> image;
    int maxError;  // 0: exact
    double maxMean;
};

Pixels WithAlpha(int w, int h) {
    Pixels px = Gradient(w, h);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0x00FFFFFFu) | static_cast<std::uint32_t>((i * 37) & 0xFF) << 24;
    return px;  // alpha 0 pixels keep a colour: the lossless formats must keep it too
}

// Five colours and fully transparent pixels (stored as 0, which is how GIF gives them back).
Pixels FewColours(int w, int h) {
    const std::uint32_t colours[6] = {Red, 0xFF123456u, White, 0, 0xFF00FF7Fu, Black};
    Pixels px;
    for (int i = 0; i < w * h; ++i) px.push_back(colours[(i * 7 / 5) % 6]);
    return px;
}

// count different colours, each in its own cell of a 5-bit grid, repeated
// over the image; with transparent, the last pixel (whose colour also occurs
// earlier) becomes transparent.
Pixels DistinctColours(int w, int h, int count, bool transparent) {
    Pixels px;
    for (int i = 0; i < w * h; ++i) {
        const int c = i % count;
        px.push_back(Argb(255, (c % 16) * 16 + 1, (c / 16) * 16 + 2, 77));
    }
    if (transparent) px.back() = 0;
    return px;
}

const RoundTripCase RoundTrips[] = {
    {"PngOpaque", "image/png", 37, 23, Gradient, 0, 0},
    {"PngAlpha", "image/png", 37, 23, WithAlpha, 0, 0},
    {"TiffOpaque", "image/tiff", 37, 23, Gradient, 0, 0},
    {"TiffAlpha", "image/tiff", 37, 23, WithAlpha, 0, 0},
    {"BmpOpaque", "image/bmp", 37, 23, Gradient, 0, 0},
    {"BmpAlpha", "image/bmp", 37, 23, WithAlpha, 0, 0},
    {"GifFewColoursAndTransparency", "image/gif", 37, 23, FewColours, 0, 0},
    {"Gif256Colours", "image/gif", 16, 16, [](int w, int h) { return DistinctColours(w, h, 256, false); }, 0, 0},
    {"Gif255ColoursAndTransparency", "image/gif", 16, 16, [](int w, int h) { return DistinctColours(w, h, 255, true); }, 0, 0},
    // One colour too many: quantized, transparency still exact.
    {"Gif256ColoursAndTransparency", "image/gif", 17, 16, [](int w, int h) { return DistinctColours(w, h, 256, true); }, 24, 0.5},
    {"GifManyColours", "image/gif", 64, 64, Gradient, 40, 5.0},
    {"JpegQuality90", "image/jpeg", 64, 48, Gradient, 20, 2.0},
    {"WebpQuality90", "image/webp", 64, 48, Gradient, 20, 2.0},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class EncoderRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(EncoderRoundTrip, DecodesBack) {
    const RoundTripCase& c = GetParam();
    const Pixels px = c.image(c.w, c.h);
    auto source = MakeBitmap(c.w, c.h, px);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodeImage(*source, c.mime, 90, bytes));
    auto back = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Width(), c.w);
    ASSERT_EQ(back->Height(), c.h);
    const Pixels got = PixelsOf(*back);
    if (c.maxError == 0) {
        EXPECT_EQ(got, px);
        return;
    }
    const Difference d = Compare(got, px);
    EXPECT_LE(d.max, c.maxError);
    EXPECT_LE(d.mean, c.maxMean);
    for (std::size_t i = 0; i < px.size(); ++i) {
        if ((px[i] >> 24) == 0) {
            EXPECT_EQ(got[i] >> 24, 0u) << i;  // transparency survives quantizing
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderRoundTrip, ::testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encoders, ListTheFiveTypesAndWebpAndRefuseOthers) {
    std::set<std::string> mimes;
    for (const auto& e : ImageEncoders()) mimes.insert(e.MimeType);
    EXPECT_EQ(mimes, (std::set<std::string>{"image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png", "image/webp"}));
    auto b = MakeBitmap(4, 4, Pixels(16, Red));
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(EncodeImage(*b, "image/heif", 90, out));
    EXPECT_FALSE(EncodeImage(*b, "IMAGE/PNG", 90, out));
    EXPECT_TRUE(out.empty());
}

TEST(Encoders, JpegQualityTradesSizeForFidelity) {
    auto b = MakeBitmap(64, 48, Gradient(64, 48));
    std::vector<std::uint8_t> low, high;
    ASSERT_TRUE(EncodeImage(*b, "image/jpeg", 5, low));
    ASSERT_TRUE(EncodeImage(*b, "image/jpeg", 100, high));
    EXPECT_LT(low.size(), high.size());
    const double lowError = Compare(PixelsOf(*DecodeImage(low.data(), low.size())), Gradient(64, 48)).mean;
    const double highError = Compare(PixelsOf(*DecodeImage(high.data(), high.size())), Gradient(64, 48)).mean;
    EXPECT_LT(highError, lowError);
}

// The sampling factors of a JPEG's components, read back with libjpeg.
std::vector<std::pair<int, int>> JpegSampling(const std::vector<std::uint8_t>& bytes) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < d.num_components; ++c) out.emplace_back(d.comp_info[c].h_samp_factor, d.comp_info[c].v_samp_factor);
    jpeg_destroy_decompress(&d);
    return out;
}

TEST(Encoders, JpegKeepsFullChromaFromQuality90) {
    // One-pixel red and blue stripes: halved chroma smears them into purple.
    Pixels px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px.push_back(x % 2 ? Red : Blue);
    auto b = MakeBitmap(16, 16, px);
    const std::vector<std::pair<int, int>> full(3, {1, 1});
    struct Case {
        int quality;
        bool fullChroma;
    };
    for (const Case c : {Case{89, false}, Case{90, true}, Case{100, true}}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodeImage(*b, "image/jpeg", c.quality, bytes));
        EXPECT_EQ(JpegSampling(bytes) == full, c.fullChroma) << c.quality;
        if (c.fullChroma) {
            EXPECT_LE(Compare(PixelsOf(*DecodeImage(bytes.data(), bytes.size())), px).mean, 12) << c.quality;
        }
    }
}

TEST(Encoders, WebpAtQuality100IsLosslessAndKeepsAlpha) {
    const Pixels px = WithAlpha(37, 23);
    auto b = MakeBitmap(37, 23, px);
    std::vector<std::uint8_t> lossless, lossy;
    ASSERT_TRUE(EncodeImage(*b, "image/webp", 100, lossless));
    ASSERT_TRUE(EncodeImage(*b, "image/webp", 50, lossy));
    auto back = DecodeImage(lossless.data(), lossless.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelsOf(*back), px);
    auto rough = DecodeImage(lossy.data(), lossy.size());
    ASSERT_TRUE(rough);
    // Lossy files keep alpha exactly too; the colours only come close.
    for (std::size_t i = 0; i < px.size(); ++i) ASSERT_EQ(PixelsOf(*rough)[i] >> 24, px[i] >> 24) << i;
    EXPECT_NE(PixelsOf(*rough), px);
}

TEST(Encoders, ReadRgb24BitmapsAsOpaque) {
    auto b = Bitmap::Create(3, 2, PixelFormat::Rgb24);
    b->SetPixel(2, 1, 0xFF102030u);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(EncodeImage(*b, "image/png", 0, bytes));
    auto back = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelsOf(*back), (Pixels{Black, Black, Black, Black, Black, 0xFF102030u}));
}

TEST(Encoders, GifRefusesSizesBeyondItsFields) {
    auto b = Bitmap::Create(70000, 2);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(EncodeImage(*b, "image/gif", 0, out));
}

// ------------------------------------------------------------ broken input

// A valid 20 x 16 file of each format.
std::vector<std::uint8_t> ValidFile(const std::string& format) {
    const Pixels px = Gradient(20, 16);
    if (format == "webp") return WriteWebp(20, 16, px, false);
    if (format == "heif") return WriteHeif(heif_compression_HEVC, 20, 16, px, false);
    if (format == "avif") return WriteHeif(heif_compression_AV1, 20, 16, px, false);
    if (format == "jxl") return WriteJxl(20, 16, px, false, false);
    auto b = MakeBitmap(20, 16, px);
    std::vector<std::uint8_t> out;
    EncodeImage(*b, "image/" + format, 90, out);
    return out;
}

const char* const Formats[] = {"png", "jpeg", "gif", "tiff", "bmp", "webp", "heif", "avif", "jxl"};

class BrokenInput : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenInput, TruncatedFilesGiveNull) {
    const std::vector<std::uint8_t> file = ValidFile(GetParam());
    ASSERT_TRUE(DecodeImage(file.data(), file.size()));
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{10}, file.size() / 2, file.size() - 20}) {
        std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(DecodeImage(cut.data(), cut.size())) << "kept " << keep << " of " << file.size();
    }
}

TEST_P(BrokenInput, DamagedBytesNeverCrash) {
    // Under the sanitizers this catches reads and writes out of bounds; a
    // decoder may refuse the file or show damaged pixels, nothing else.
    const std::vector<std::uint8_t> file = ValidFile(GetParam());
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> damaged = file;
        for (int k = 0; k < 1 + round % 4; ++k) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
        auto b = DecodeImage(damaged.data(), damaged.size());
        if (b) {
            EXPECT_TRUE(Bitmap::SizeAllowed(b->Width(), b->Height()));
        }
    }
}

TEST_P(BrokenInput, SizeCheckedBeforeDecoding) {
    const std::vector<std::uint8_t> file = ValidFile(GetParam());
    struct Restore {
        std::uint64_t limit = Bitmap::PixelLimit();
        ~Restore() { Bitmap::SetPixelLimit(limit); }
    } restore;
    Bitmap::SetPixelLimit(20 * 16 - 1);
    EXPECT_FALSE(DecodeImage(file.data(), file.size()));
    Bitmap::SetPixelLimit(20 * 16);
    EXPECT_TRUE(DecodeImage(file.data(), file.size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, BrokenInput, ::testing::ValuesIn(Formats));

TEST(BrokenInput, HugeDeclaredSizesAreRefused) {
    // Each header claims 60000 x 60000 (3.6 billion pixels) over a few bytes.
    std::vector<std::uint8_t> png = ValidFile("png");
    for (int i : {16, 20}) {  // IHDR width and height, big-endian, then its CRC
        png[i] = 0;
        png[i + 1] = 0;
        png[i + 2] = 0xEA;
        png[i + 3] = 0x60;
    }
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

    std::vector<std::uint8_t> jpeg = ValidFile("jpeg");
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: height then width
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            break;
        }
    std::vector<std::uint8_t> gif = ValidFile("gif");
    gif[6] = gif[8] = 0x60;  // logical screen, little-endian
    gif[7] = gif[9] = 0xEA;
    BmpSpec spec{40, 60000, 60000, 24};
    spec.rows = {{1, 2, 3}};
    std::vector<std::uint8_t> bmp = BuildBmp(spec);

    for (const std::vector<std::uint8_t>* file : {&png, &jpeg, &gif, &bmp}) EXPECT_FALSE(DecodeImage(file->data(), file->size()));
}

// The bits of a 4 x 4 RLE DIB (4 or 8 bits per pixel) with a full palette.
BmpSpec RleSpec(int bpp, std::vector<std::uint8_t> bits, int w = 4, int h = 4) {
    BmpSpec s{40, w, h, bpp, bpp == 8 ? 1u : 2u};
    s.palette.assign(std::size_t{1} << bpp, 0x102030);
    s.rle = std::move(bits);
    return s;
}

// A PNG of a few dozen bytes whose header claims w x h: one IDAT of a few
// compressed bytes, then IEND.
std::vector<std::uint8_t> PngClaiming(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
        for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, not interlaced
    chunk("IHDR", ihdr);
    const std::uint8_t raw[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> idat(64);
    uLongf length = idat.size();
    compress(idat.data(), &length, raw, sizeof raw);
    idat.resize(length);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return png;
}

// The bytes of a valid file with the sizes its header gives replaced.
std::vector<std::uint8_t> WithClaim(const std::string& format, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> file = ValidFile(format);
    auto be16 = [&](std::size_t at, std::uint32_t v) {
        file[at] = static_cast<std::uint8_t>(v >> 8);
        file[at + 1] = static_cast<std::uint8_t>(v);
    };
    auto le = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    if (format == "jpeg") {
        for (std::size_t i = 0; i + 8 < file.size(); ++i)
            if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {  // SOF: height, then width
                be16(i + 5, h);
                be16(i + 7, w);
                break;
            }
    } else if (format == "tiff") {  // little-endian: the first IFD's width and length entries become LONGs
        const std::uint32_t ifd = codec::ReadLe32(file.data() + 4);
        const int count = codec::ReadLe16(file.data() + ifd);
        for (int e = 0; e < count; ++e) {
            const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(e);
            const int tag = codec::ReadLe16(file.data() + at);
            if (tag == 256 || tag == 257) {
                le(at + 2, 4, 2);
                le(at + 4, 1, 4);
                le(at + 8, tag == 256 ? w : h, 4);
            }
        }
    } else if (format == "webp") {  // lossy: VP8 key frame after "VP8 ", size, frame tag and start code
        for (std::size_t i = 12; i + 16 < file.size(); ++i)
            if (std::memcmp(file.data() + i, "VP8 ", 4) == 0) {
                le(i + 14, w, 2);
                le(i + 16, h, 2);
                break;
            }
    }
    return file;
}

TEST(ClaimedSizes, TinyFilesClaimingHugeImagesCostNothing) {
    // Each claim passes the pixel limit (2^28); the data present could never
    // fill it, so it is refused before any bitmap is made.
    std::vector<std::uint8_t> gif = ValidFile("gif");
    // The first frame's descriptor follows the header, the screen and a
    // 256-entry global colour table.
    const std::size_t frame = 13 + 3 * (std::size_t{2} << (gif[10] & 7));
    ASSERT_EQ(gif[frame], 0x2C);
    for (std::size_t at : {std::size_t{6}, std::size_t{8}, frame + 5, frame + 7}) {
        gif[at] = 0x00;
        gif[at + 1] = 0x40;  // 16384
    }
    BmpSpec rle = RleSpec(8, {0, 0, 0, 1}, 16384, 16384);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"PNG 1 x 2^28", PngClaiming(1, 1u << 28)},
        {"PNG 2^14 x 2^14", PngClaiming(1u << 14, 1u << 14)},
        {"JPEG 2^14 x 2^14", WithClaim("jpeg", 1u << 14, 1u << 14)},
        {"GIF frame 2^14 x 2^14", gif},
        {"TIFF 2^14 x 2^14", WithClaim("tiff", 1u << 14, 1u << 14)},
        {"WebP 16383 x 16383", WithClaim("webp", 16383, 16383)},
        {"RLE8 BMP 2^14 x 2^14", BuildBmp(rle)},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.bytes.size(), 4096u) << c.what;
        ResetDecoderPeakPixels();
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(DecoderPeakPixels(), 0u) << c.what;
    }
    rle.fileHeader = false;
    const std::vector<std::uint8_t> dib = BuildBmp(rle);
    ResetDecoderPeakPixels();
    EXPECT_FALSE(DecodeDib(dib.data(), dib.size()));
    EXPECT_EQ(DecoderPeakPixels(), 0u);
}

TEST(ClaimedSizes, DenselyCodedImagesStillDecode) {
    // The bounds are those of the formats' densest codings, so real files
    // that compress very well pass them: a blank 1-bit PNG, and a tiny GIF
    // frame on a large screen (the screen is the canvas; it costs no data).
    PngSpec blank{4096, 4096, PNG_COLOR_TYPE_GRAY, 1};
    blank.rows.assign(4096, std::vector<std::uint8_t>(512, 0));
    const std::vector<std::uint8_t> png = WritePng(blank);
    ASSERT_LT(png.size(), 4096u * 4096u / 8 / 100);
    auto image = DecodeImage(png.data(), png.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 4096);

    const std::vector<std::uint8_t> gif = WriteGif(4000, 3000, {{0, 0, 0}, {255, 0, 0}}, {{10, 20, 2, 2, false, {1, 1, 1, 1}}});
    image = DecodeImage(gif.data(), gif.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 4000);
    EXPECT_EQ(image->Height(), 3000);
    std::uint32_t inFrame = 0;
    ASSERT_EQ(image->GetPixel(11, 21, &inFrame), Status::Ok);
    EXPECT_EQ(inFrame, 0xFFFF0000u);
}

TEST(ClaimedSizes, ASmallestSideIsCheckedFromTheHeader) {
    // 1 x 2^28 is refused at once by a caller that wants 2 x 2, whatever the
    // data; a caller that takes one-pixel sides still gets thin images.
    const std::vector<std::uint8_t> claim = PngClaiming(1, 1u << 28);
    ResetDecoderPeakPixels();
    EXPECT_FALSE(DecodeImage(claim.data(), claim.size(), 2));
    EXPECT_EQ(DecoderPeakPixels(), 0u);
    // A real 1 x 60000 image, refused before a bitmap is made for it.
    PngSpec thin{1, 60000, PNG_COLOR_TYPE_GRAY, 8};
    thin.rows.assign(60000, std::vector<std::uint8_t>{200});
    const std::vector<std::uint8_t> png = WritePng(thin);
    ResetDecoderPeakPixels();
    EXPECT_FALSE(DecodeImage(png.data(), png.size(), 2));
    EXPECT_EQ(DecoderPeakPixels(), 0u);
    EXPECT_TRUE(DecodeImage(png.data(), png.size()));
    EXPECT_EQ(DecoderPeakPixels(), 60000u);
    for (const char* format : {"png", "jpeg", "gif", "tiff", "bmp", "webp"}) {
        const std::vector<std::uint8_t> file = ValidFile(format);  // 20 x 16
        EXPECT_TRUE(DecodeImage(file.data(), file.size(), 16)) << format;
        EXPECT_FALSE(DecodeImage(file.data(), file.size(), 17)) << format;
    }
}

TEST(BrokenInput, GarbageBehindEachMagicNumber) {
    const std::string magics[] = {std::string("\x89PNG\r\n\x1a\n", 8), "\xFF\xD8\xFF\xE0", "GIF89a", std::string("II*\0", 4),
                                  std::string("MM\0*", 4), "RIFF\x10\0\0\0WEBP", "BM", "", "not an image at all"};
    for (const std::string& magic : magics) {
        std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
        for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size())) << magic;
        EXPECT_FALSE(DecodeImage(bytes.data(), magic.size())) << magic;
    }
    EXPECT_FALSE(DecodeImage(nullptr, 0));
    EXPECT_FALSE(DecodeDib(nullptr, 0));
}

TEST(BrokenInput, DibHeadersThatDoNotAddUp) {
    BmpSpec good{40, 2, 2, 8};
    good.fileHeader = false;
    good.palette = {0xFF0000, 0x00FF00};
    good.colorsUsed = 2;
    good.rows = {{0, 1}, {1, 0}};
    std::vector<std::uint8_t> dib = BuildBmp(good);
    ASSERT_TRUE(DecodeDib(dib.data(), dib.size()));
    struct Damage {
        std::size_t at;
        std::uint32_t value;
    };
    // Header size, colours used, bits per pixel, compression, width, height.
    for (Damage d : {Damage{0, 39}, Damage{0, 1000}, Damage{32, 0x10000000}, Damage{14, 7}, Damage{16, 9}, Damage{4, 0},
                     Damage{8, 0}, Damage{8, 0x80000000u}, Damage{16, 2} /* RLE4 needs 4 bits per pixel */}) {
        std::vector<std::uint8_t> bad = dib;
        for (int i = 0; i < (d.at == 14 ? 2 : 4); ++i) bad[d.at + i] = static_cast<std::uint8_t>(d.value >> (8 * i));
        EXPECT_FALSE(DecodeDib(bad.data(), bad.size())) << d.at << " = " << d.value;
    }
    EXPECT_FALSE(DecodeDib(dib.data(), dib.size() - 5));  // rows cut short
}

// ------------------------------------------------------------ run-length codes

TEST(RunLengthCodes, DeltasThatWrapThePositionAreRefused) {
    // 16,843,009 deltas of 255 columns each add up to 2^32 - 1: a 32-bit
    // column becomes -1, and the run after it would land before the bitmap.
    constexpr std::size_t Deltas = 16843009;
    const std::uint8_t delta[4] = {0, 2, 0xFF, 0}, tail[8] = {0, 2, 0, 3, 1, 7, 0, 1};
    std::vector<std::uint8_t> bits(Deltas * 4 + sizeof tail);
    std::memcpy(bits.data(), delta, sizeof delta);
    for (std::size_t done = 4; done < Deltas * 4; done *= 2)  // doubling copies: quick in every build
        std::memcpy(bits.data() + done, bits.data(), std::min(done, Deltas * 4 - done));
    std::memcpy(bits.data() + Deltas * 4, tail, sizeof tail);
    BmpSpec spec = RleSpec(8, std::move(bits));
    const std::vector<std::uint8_t> file = BuildBmp(spec);
    EXPECT_FALSE(DecodeImage(file.data(), file.size()));
    spec.fileHeader = false;
    const std::vector<std::uint8_t> dib = BuildBmp(spec);
    EXPECT_FALSE(DecodeDib(dib.data(), dib.size()));
}

TEST(RunLengthCodes, CodesThatRunPastTheImageAreRefused) {
    struct Case {
        const char* what;
        int bpp;
        std::vector<std::uint8_t> bits;
        bool decodes;
    };
    const Case cases[] = {
        {"runs fill the rows exactly", 8, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 1}, true},
        {"delta to the last column, then a run", 8, {0, 2, 3, 3, 1, 5, 0, 1}, true},
        {"delta to the end of a row", 8, {0, 2, 4, 0, 0, 0, 0, 1}, true},
        {"RLE4 literal to the row's end", 4, {0, 4, 0x12, 0x34, 0, 1}, true},
        {"run one pixel too long", 8, {5, 1, 0, 1}, false},
        {"run after a delta past the row", 8, {0, 2, 2, 0, 3, 1, 0, 1}, false},
        {"literal one pixel too long", 8, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, false},
        {"RLE4 run one pixel too long", 4, {5, 0x12, 0, 1}, false},
        {"RLE4 literal one pixel too long", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, false},
        {"delta beyond the row", 8, {0, 2, 5, 0, 0, 1}, false},
        {"delta above the top row", 8, {0, 2, 0, 5, 0, 1}, false},
        {"RLE4 delta beyond the row", 4, {0, 2, 0xFF, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        BmpSpec spec = RleSpec(c.bpp, c.bits);
        const std::vector<std::uint8_t> file = BuildBmp(spec);
        spec.fileHeader = false;
        const std::vector<std::uint8_t> dib = BuildBmp(spec);
        EXPECT_EQ(DecodeImage(file.data(), file.size()) != nullptr, c.decodes) << c.what;
        EXPECT_EQ(DecodeDib(dib.data(), dib.size()) != nullptr, c.decodes) << c.what;
    }
}

// ------------------------------------------------------------ files

TEST(CodecFiles, FormatComesFromContentNotName) {
    test::TempDir dir;
    auto b = MakeBitmap(4, 3, Gradient(4, 3));
    ASSERT_TRUE(EncodeImageFile(*b, "image/png", 0, dir.File("photo.jpg")));
    ASSERT_TRUE(EncodeImageFile(*b, "image/bmp", 0, dir.File("picture.png")));
    std::vector<std::uint8_t> bytes = test::ReadBytes(dir.File("photo.jpg"));
    EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), ImageFormat::Png);
    for (const char* name : {"photo.jpg", "picture.png"}) {
        auto back = DecodeImageFile(dir.File(name));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(PixelsOf(*back), Gradient(4, 3)) << name;
    }
}

// scikit-image's multipage_rgb.tif (two pages of 10 x 10 RGB in 64-bit
// floating-point samples, separate planes), as Debian's python3-skimage ships
// it. The expected pixels come from libtiff's scanline reader.
TEST(CodecFiles, SciKitImageMultipageRgbLoadsItsFirstPage) {
    const char* dir = std::getenv("ORVANTA_SKIMAGE_DATA");
    const std::string path = std::string(dir && *dir ? dir : "/usr/lib/python3/dist-packages/skimage/data") + "/multipage_rgb.tif";
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) GTEST_SKIP() << path << " is not installed (Debian package python3-skimage)";
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    Pixels expected(static_cast<std::size_t>(w) * h, 0xFF000000u);
    std::vector<double> line(w);
    for (int plane = 0; plane < 3; ++plane)
        for (std::uint32_t y = 0; y < h; ++y) {
            ASSERT_EQ(TIFFReadScanline(t, line.data(), y, static_cast<std::uint16_t>(plane)), 1);
            for (std::uint32_t x = 0; x < w; ++x) {
                const int v = static_cast<int>(std::lround(std::clamp(line[x], 0.0, 1.0) * 255));
                expected[y * w + x] |= static_cast<std::uint32_t>(v) << (16 - 8 * plane);
            }
        }
    TIFFClose(t);
    auto b = DecodeImageFile(path);
    ASSERT_TRUE(b) << LastFileError();
    ASSERT_EQ(b->Width(), static_cast<int>(w));
    ASSERT_EQ(b->Height(), static_cast<int>(h));
    EXPECT_EQ(PixelsOf(*b), expected);
}

TEST(CodecFiles, UnreadablePathsGiveNull) {
    test::TempDir dir;
    test::WriteBytes(dir.File("notes.txt"), {'h', 'e', 'l', 'l', 'o'});
    test::WriteBytes(dir.File("empty.png"), {});
    for (const std::string& path : {dir.File("missing.png"), dir.Path(), dir.File("notes.txt"), dir.File("empty.png"), std::string()})
        EXPECT_FALSE(DecodeImageFile(path)) << path;
}

}  // namespace
}  // namespace orv::img
