// The libvips side of the peer benchmark. libvips builds a pipeline and
// computes only when something asks for pixels: each run builds its pipeline
// on an image that wraps the photo's bytes and writes it whole into a memory
// buffer the contender keeps, so that every pixel is computed in the timed
// call and no run after the first allocates its output.
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/peers/Peers.h"

namespace orv::peers {

namespace {

struct Unref {
    void operator()(VipsImage* image) const {
        if (image) g_object_unref(image);
    }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Shared = std::shared_ptr<VipsImage>;

Shared Share(VipsImage* image) { return Shared(image, Unref{}); }

// Throws with libvips' message when a call failed.
void Check(int rc, const char* call) {
    if (rc == 0) return;
    std::string message = std::string(call) + ": " + vips_error_buffer();
    vips_error_clear();
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw std::runtime_error(message);
}

struct Output {
    std::vector<std::uint8_t> Bytes;
    int Width = 0, Height = 0, Bands = 0;
    bool Rgb = false;  // decoded files come as R, G, B; the photo's own bands stay B, G, R, A
};

// Writes every pixel of image into out's buffer.
void Compute(VipsImage* image, Output& out) {
    if (image->BandFmt != VIPS_FORMAT_UCHAR) throw std::runtime_error("result is not 8-bit");
    const std::size_t bytes = static_cast<std::size_t>(image->Xsize) * image->Ysize * image->Bands;
    if (out.Bytes.size() != bytes) out.Bytes.assign(bytes, 0);
    out.Width = image->Xsize;
    out.Height = image->Ysize;
    out.Bands = image->Bands;
    Image target(vips_image_new_from_memory(out.Bytes.data(), bytes, image->Xsize, image->Ysize, image->Bands,
                                            VIPS_FORMAT_UCHAR));
    if (!target) Check(-1, "vips_image_new_from_memory");
    Check(vips_image_write(image, target.get()), "vips_image_write");
}

View ViewOf(const Output& out) {
    View v;
    v.Width = out.Width;
    v.Height = out.Height;
    v.Channels = out.Bands;
    v.Layout = out.Bands == 4 ? (out.Rgb ? Order::Rgba : Order::Bgra) : (out.Rgb ? Order::Rgb : Order::Bgr);
    v.Stride = static_cast<std::size_t>(out.Width) * out.Bands;
    v.Data = out.Bands == 3 || out.Bands == 4 ? out.Bytes.data() : nullptr;
    return v;
}

// build(photo) makes the pipeline (a new reference the caller drops).
Contender Make(const Photo& p, std::string name, std::function<VipsImage*(VipsImage*)> build) {
    Shared photo = Share(vips_image_new_from_memory(p.Bgra.data(), p.Bgra.size(), p.Width, p.Height, 4,
                                                    VIPS_FORMAT_UCHAR));
    auto out = std::make_shared<Output>();
    Contender c;
    c.Library = Side::Vips;
    c.Name = std::move(name);
    if (!photo) {
        c.Failure = "vips_image_new_from_memory failed";
        return c;
    }
    c.Run = [photo, out, build] {
        Image result(build(photo.get()));
        Compute(result.get(), *out);
    };
    c.Result = [out] { return ViewOf(*out); };
    return c;
}

// A mask image of the kernel, with its divisor as the scale libvips divides by.
Shared Mask(const Kernel& k) {
    std::vector<double> weights(k.Weights.begin(), k.Weights.end());
    int scale = k.Divisor;
    if (scale < 0) {  // the same quotient, with a positive divisor
        scale = -scale;
        for (double& w : weights) w = -w;
    }
    Shared mask = Share(vips_image_new_matrix_from_array(k.Width, k.Height, weights.data(),
                                                         static_cast<int>(weights.size())));
    vips_image_set_double(mask.get(), "scale", scale);
    vips_image_set_double(mask.get(), "offset", 0);
    return mask;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The min_ampl that makes libvips' Gaussian mask of sigma exactly ksize taps
// wide: the value half-way between the last tap kept and the first left out.
double MinAmplitude(int ksize, double sigma) {
    const double edge = (ksize - 1) / 2 + 0.5;
    return std::exp(-edge * edge / (2 * sigma * sigma));
}

}  // namespace

bool VipsStart(const char* argv0) {
    if (VIPS_INIT(argv0)) return false;
    vips_cache_set_max(0);
    return true;
}

void VipsStop() { vips_shutdown(); }

void VipsSetThreads(int threads) { vips_concurrency_set(threads); }

std::string VipsDescription() { return std::string("libvips ") + vips_version_string(); }

Contender VipsMedian(const Photo& p, int size) {
    return Make(p, "vips_median " + std::to_string(size), [size](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_median(in, &out, size, nullptr), "vips_median");
        return out;
    });
}

Contender VipsRank(const Photo& p, int size, bool maximum) {
    const int index = maximum ? size * size - 1 : 0;
    return Make(p, "vips_rank " + Size(size, size) + (maximum ? " max" : " min"), [size, index](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_rank(in, &out, size, size, index, nullptr), "vips_rank");
        return out;
    });
}

// A factor as few digits as it needs ("2", "2.7").
static std::string Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

Contender VipsShrink(const Photo& p, double factor) {
    return Make(p, "vips_shrink " + Short(factor), [factor](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_shrink(in, &out, factor, factor, nullptr), "vips_shrink");
        return out;
    });
}

Contender VipsReduce(const Photo& p, double factor) {
    return Make(p, "vips_reduce " + Short(factor) + " linear", [factor](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_reduce(in, &out, factor, factor, "kernel", VIPS_KERNEL_LINEAR, nullptr), "vips_reduce");
        return out;
    });
}

Contender VipsResize(const Photo& p, double scale) {
    return Make(p, "vips_resize " + std::to_string(scale).substr(0, 4), [scale](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_resize(in, &out, scale, nullptr), "vips_resize");
        return out;
    });
}

Contender VipsRecomb(const Photo& p, const double (&weights)[3]) {
    // Output band i is the row i of the matrix times the input bands (B, G, R, A).
    const double m[16] = {weights[0], weights[1], weights[2], 0, weights[0], weights[1], weights[2], 0,
                          weights[0], weights[1], weights[2], 0, 0,          0,          0,          1};
    Shared matrix = Share(vips_image_new_matrix_from_array(4, 4, m, 16));
    return Make(p, "vips_recomb + cast", [matrix](VipsImage* in) {
        VipsImage* mixed = nullptr;
        Check(vips_recomb(in, &mixed, matrix.get(), nullptr), "vips_recomb");
        Image hold(mixed);
        VipsImage* out = nullptr;
        Check(vips_cast_uchar(mixed, &out, nullptr), "vips_cast_uchar");
        return out;
    });
}

Contender VipsMapLut(const Photo& p, const Lut& lut) {
    auto bytes = std::make_shared<Lut>(lut);
    Shared table = Share(vips_image_new_from_memory(bytes->data(), bytes->size(), 256, 1, 4, VIPS_FORMAT_UCHAR));
    return Make(p, "vips_maplut", [table, bytes](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_maplut(in, &out, table.get(), nullptr), "vips_maplut");
        return out;
    });
}

Contender VipsConvi(const Photo& p, const Kernel& k, const std::string& what) {
    Shared mask = Mask(k);
    return Make(p, "vips_convi " + what, [mask](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_convi(in, &out, mask.get(), nullptr), "vips_convi");
        return out;
    });
}

Contender VipsConvsep(const Photo& p, int size) {
    Kernel k{size, 1, std::vector<int>(static_cast<std::size_t>(size), 1), size};
    Shared mask = Mask(k);
    return Make(p, "vips_convsep " + std::to_string(size) + " ones", [mask](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_convsep(in, &out, mask.get(), "precision", VIPS_PRECISION_INTEGER, nullptr), "vips_convsep");
        return out;
    });
}

Contender VipsGaussBlur(const Photo& p, int ksize) {
    const double sigma = GaussianSigma(ksize), minAmpl = MinAmplitude(ksize, sigma);
    // The width libvips gives that mask, told in the name so a mismatch shows.
    int taps = 0;
    VipsImage* mask = nullptr;
    if (vips_gaussmat(&mask, sigma, minAmpl, "separable", TRUE, "precision", VIPS_PRECISION_INTEGER, nullptr) == 0) {
        taps = mask->Xsize;
        g_object_unref(mask);
    } else {
        vips_error_clear();
    }
    char name[80];
    std::snprintf(name, sizeof name, "vips_gaussblur s=%.2f (%d taps)", sigma, taps);
    return Make(p, name, [sigma, minAmpl](VipsImage* in) {
        VipsImage* out = nullptr;
        Check(vips_gaussblur(in, &out, sigma, "min_ampl", minAmpl, "precision", VIPS_PRECISION_INTEGER, nullptr),
              "vips_gaussblur");
        return out;
    });
}

Contender VipsDecodePng(const Photo& p) {
    auto out = std::make_shared<Output>();
    out->Rgb = true;
    const Photo* photo = &p;
    Contender c;
    c.Library = Side::Vips;
    c.Name = "vips_pngload_buffer";
    c.Run = [photo, out] {
        VipsImage* decoded = nullptr;
        Check(vips_pngload_buffer(const_cast<std::uint8_t*>(photo->Png.data()), photo->Png.size(), &decoded, nullptr),
              "vips_pngload_buffer");
        Image hold(decoded);
        Compute(decoded, *out);
    };
    c.Result = [out] { return ViewOf(*out); };
    return c;
}

}  // namespace orv::peers
