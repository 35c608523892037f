// orvanta-peer-bench [--quick] [--threads N] [FILTER]
//
// Our effects beside the closest calls of OpenCV and libvips, in one process,
// on the 4000 x 3000 photo of bench/Photo.h (the peers get its pixels as
// BGRA bytes), at one thread and at all threads (N, default every core).
// Our side runs each effect as the control does, on an engine holding the
// photo, so its figure includes the history step; the undo after each run
// is not timed. Each row alternates ours and the peers' calls in rounds and
// prints the median time of each, our time over the best peer's, and how the
// peers' pixels compare with ours (colour channels; the peers treat alpha
// as a fourth channel, we write it opaque). FILTER keeps the rows whose name
// contains it (case-insensitive), or the one row of that key (median1,
// gauss-ring4, png: the keys are listed in MainTable and RadiusTable);
// --quick makes fewer rounds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Photo.h"
#include "bench/peers/Peers.h"
#include "effects/Effects.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Parallel.h"

namespace orv::peers {
namespace {

// ------------------------------------------------------------------ our side

Contender Ours(CImageEngine& e, std::function<void(CImageEngine&)> edit) {
    // Builds our contender from an edit on the shared engine. The engine is held by reference and
    // must outlive the contender. The edit changes the engine's image in place, so After has to
    // follow each Run, or the next call would start from an already filtered picture.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    Contender c;
    c.Name = "ours";
    c.Run = [&e, edit] { edit(e); };
    // Copies the image out of the engine, so the view stays readable after the undo. The vector is
    // shared by the lambda's copies and is overwritten by the next Result.
    c.Result = [&e, bytes] {
        *bytes = e.ImageBytes();
        View v;
        v.Width = e.CurrentWidth();
        v.Height = e.CurrentHeight();
        v.Stride = static_cast<std::size_t>(v.Width) * 4;
        v.Data = bytes->data();
        return v;
    };
    c.After = [&e] { e.Undo(); };
    return c;
}

Contender OursDecodePng(const Photo& p) {
    // The bitmap's owner sits inside a shared_ptr because std::function needs copyable captures
    // and a unique_ptr is not; it also lets Run, Result and After work on one bitmap.
    auto decoded = std::make_shared<std::unique_ptr<img::Bitmap>>();
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    Contender c;
    c.Name = "ours";
    c.Run = [&p, decoded] {
        *decoded = img::DecodeImage(p.Png.data(), p.Png.size());
        // Turns a failed decode into an exception, which Measure records as this contender's
        // failure; Result may then rely on a bitmap being there.
        if (!*decoded) throw std::runtime_error("our decoder refused the PNG");
    };
    // Must be called between Run and After, since it dereferences the bitmap that After frees.
    c.Result = [decoded, bytes] {
        img::Bitmap& b = **decoded;
        img::BitmapData data{};
        if (b.LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &data) != img::Status::Ok)
            throw std::runtime_error("cannot lock the decoded bitmap");
        bytes->resize(static_cast<std::size_t>(data.Width) * data.Height * 4);
        // Copies row by row because the locked bitmap's stride may differ from the packed width *
        // 4 that the view promises. The offset is computed in signed arithmetic, so a negative
        // stride works too.
        for (int y = 0; y < data.Height; ++y)
            std::memcpy(bytes->data() + static_cast<std::size_t>(y) * data.Width * 4,
                        data.Scan0 + static_cast<std::ptrdiff_t>(y) * data.Stride,
                        static_cast<std::size_t>(data.Width) * 4);
        b.UnlockBits(&data);
        View v;
        v.Width = data.Width;
        v.Height = data.Height;
        v.Stride = static_cast<std::size_t>(data.Width) * 4;
        v.Data = bytes->data();
        return v;
    };
    // Frees the bitmap outside the timed span, so a run measures decoding without the release of
    // the previous result.
    c.After = [decoded] { decoded->reset(); };
    return c;
}

// A peer call that computes exactly what ours does: its pixels must match.
Contender Exact(Contender c) {
    c.SameArithmetic = true;
    return c;
}

// Makes a placeholder for a call that is not attempted. Run and Result stay empty, and calling an
// empty std::function throws, so Measure looks at Failure before it touches either.
Contender Skipped(Side side, std::string name, std::string why) {
    Contender c;
    c.Library = side;
    c.Name = std::move(name);
    c.Failure = std::move(why);
    return c;
}

// ------------------------------------------------------------------ the peers' inputs

// A table of what each colour value becomes (alpha becomes 255, as ours writes it).
Lut MakeLut(const std::function<int(int value, int channel)>& f) {
    Lut lut(256 * 4);
    for (int v = 0; v < 256; ++v) {
        // f must return a value from 0 to 255 already; the cast would wrap anything else. That is
        // why the brightness and contrast tables end in Clamp: 250 + 20 becomes 255, not 14.
        for (int c = 0; c < 3; ++c) lut[4 * v + c] = static_cast<std::uint8_t>(f(v, c));
        lut[4 * v + 3] = 255;
    }
    return lut;
}

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// An effect's kernel run (column by column, each column top to bottom) as a
// kernel in row order, divided by the sum of its weights (nothing when 0).
Kernel FromColumnRun(const std::int32_t* run, int n) {
    Kernel k{n, n, std::vector<int>(static_cast<std::size_t>(n) * n), 0};
    for (int i = 0; i < n * n; ++i) {
        // Index i of the run is column i / n, row i % n, so this transposes. The run 1 2 1, 0 4 0,
        // -1 -2 -1 becomes the rows 1 0 -1, 2 4 -2, 1 0 -1, with a divisor of 4.
        k.Weights[(i % n) * n + i / n] = run[i];
        k.Divisor += run[i];
    }
    // A kernel whose weights cancel out, as an edge filter's do, would otherwise lead to a
    // division by zero.
    if (k.Divisor == 0) k.Divisor = 1;
    return k;
}

// GaussianBlur(r, 1)'s kernel: square rings around the centre, the ring at
// distance d weighing (r^2 + 1) div (d^2 + 1), divided by the total.
Kernel RingKernel(int r) {
    const int n = 2 * r + 1;
    Kernel k{n, n, std::vector<int>(static_cast<std::size_t>(n) * n), 0};
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            // The larger of the two offsets makes the rings square: (2, 1) and (2, 2) both lie on
            // ring 2.
            const int d = std::max(std::abs(x), std::abs(y));
            // Integer division. For r = 4 the rings 0 to 4 weigh 17, 8, 3, 1 and 1, and with 1, 8,
            // 16, 24 and 32 pixels in them the divisor comes to 185. The outermost ring weighs
            // exactly 1, so no weight is 0.
            const int w = (r * r + 1) / (d * d + 1);
            k.Weights[(y + r) * n + (x + r)] = w;
            k.Divisor += w;
        }
    return k;
}

// BlurMotion(r, direction)'s line: horizontal (0) or down-right (1).
Kernel LineKernel(int r, int direction) {
    const int n = 2 * r + 1;
    // The horizontal line is a kernel one row high, so the peers do not sum over rows of zeros.
    // Either direction has n ones and the divisor n, which keeps flat areas unchanged.
    if (direction == 0) return Kernel{n, 1, std::vector<int>(static_cast<std::size_t>(n), 1), n};
    Kernel k{n, n, std::vector<int>(static_cast<std::size_t>(n) * n, 0), n};
    for (int i = 0; i < n; ++i) k.Weights[i * n + i] = 1;
    return k;
}

std::string Square(int n) { return std::to_string(n) + "x" + std::to_string(n); }

// libvips' integer convolution is a direct sum over the mask: past this many
// taps a run takes minutes on one thread.
constexpr int MaxDirectTaps = 33 * 33;

// ------------------------------------------------------------------ rows

struct Row {
    // Must be unique, since the results are stored by it, and must appear in MainTable or
    // RadiusTable to be printed.
    std::string Key;    // what FILTER matches, with the label
    std::string Label;
    // A factory rather than a finished list: Measure calls it anew for each thread setting, so the
    // peers' buffers last for one measurement of one row.
    std::function<std::vector<Contender>()> Make;  // ours first, then the peers
    bool AgainstPhoto = false;  // check every result, ours too, against the photo itself
};

// Builds the list of rows without running a filter. The factories keep references to e and p, so
// both must outlive the rows. They capture everything else by value, because the helper lambdas
// and their parameters are gone by the time Measure calls Make.
std::vector<Row> AllRows(CImageEngine& e, const Photo& p) {
    std::vector<Row> rows;
    auto add = [&rows](std::string key, std::string label, std::function<std::vector<Contender>()> make) {
        rows.push_back(Row{std::move(key), std::move(label), std::move(make)});
    };
    auto median = [&](int r) {
        const int n = 2 * r + 1;
        add("median" + std::to_string(r), "Median " + std::to_string(n) + " x " + std::to_string(n) + " (nVal " +
                                              std::to_string(r) + ")",
            [&e, &p, r, n] {
                // Our contender must come first in every row: Measure takes entry 0 as the
                // reference and PrintTable fills the "ours" column from it.
                return std::vector<Contender>{Ours(e, [r](CImageEngine& x) { fx::Median(x, r); }),
                                              Exact(CvMedianBlur(p, n)), Exact(VipsMedian(p, n))};
            });
    };
    auto extremum = [&](int r, bool maximum) {
        add(std::string(maximum ? "max" : "min") + std::to_string(r),
            std::string(maximum ? "Maximal" : "Minimal") + " nVal " + std::to_string(r) + " (" + Square(2 * r + 1) +
                ")",
            [&e, &p, r, maximum] {
                return std::vector<Contender>{
                    Ours(e, [r, maximum](CImageEngine& x) { maximum ? fx::Maximal(x, r) : fx::Minimal(x, r); }),
                    Exact(maximum ? CvDilate(p, r) : CvErode(p, r)), Exact(VipsRank(p, 2 * r + 1, maximum))};
            });
    };
    auto blur = [&](int r) {
        const int n = 2 * r + 1;
        add("blur" + std::to_string(r), "Blur nVal " + std::to_string(r) + " (box " + Square(n) + ")",
            [&e, &p, r, n] {
                // The box filters are not marked Exact, so a rounding difference is reported
                // without the DIFFERS flag.
                return std::vector<Contender>{Ours(e, [r](CImageEngine& x) { fx::Blur(x, r); }), CvBlur(p, n),
                                              VipsConvsep(p, n)};
            });
    };
    // Adds two rows with the same call on our side: one against the very ring kernel, the other
    // against the peers' separable Gaussian of equal size, which is a different filter but the one
    // a user would reach for.
    auto gaussian = [&](int r) {
        const int n = 2 * r + 1;
        add("gauss-ring" + std::to_string(r),
            "GaussianBlur " + std::to_string(r) + " 1 (vs its ring kernel " + Square(n) + ")", [&e, &p, r, n] {
                const Kernel k = RingKernel(r);
                // The tap limit decides the libvips entry: radius 16 gives 33 x 33 = 1089 taps and
                // still runs, while radius 64 gives 129 x 129 = 16641 and is listed as not run.
                return std::vector<Contender>{
                    Ours(e, [r](CImageEngine& x) { fx::GaussianBlur(x, r, 1); }), CvFilter2D(p, k, Square(n) + " ring"),
                    n * n <= MaxDirectTaps
                        ? VipsConvi(p, k, Square(n) + " ring")
                        : Skipped(Side::Vips, "vips_convi " + Square(n) + " ring",
                                  "not run: " + std::to_string(n * n) + " taps a pixel")};
            });
        add("gauss-sep" + std::to_string(r),
            "GaussianBlur " + std::to_string(r) + " 1 (vs a separable Gaussian " + Square(n) + ")", [&e, &p, r, n] {
                return std::vector<Contender>{Ours(e, [r](CImageEngine& x) { fx::GaussianBlur(x, r, 1); }),
                                              CvGaussianBlur(p, n), VipsGaussBlur(p, n)};
            });
    };
    // The table is computed once, while the rows are built, and copied into the factory, so no
    // timed call pays for it. Both peers are marked Exact: the table has to reproduce our
    // arithmetic for every value.
    auto lutRow = [&](std::string key, std::string label, std::function<void(CImageEngine&)> edit, Lut lut) {
        add(std::move(key), std::move(label), [&e, &p, edit, lut] {
            return std::vector<Contender>{Ours(e, edit), Exact(CvLut(p, lut)), Exact(VipsMapLut(p, lut))};
        });
    };
    // For filters that can be written as one weighted sum. The peers are not marked Exact, because
    // dividing and rounding the sum may differ by a step.
    auto kernelRow = [&](std::string key, std::string label, std::function<void(CImageEngine&)> edit, Kernel k,
                         std::string what) {
        add(std::move(key), std::move(label), [&e, &p, edit, k, what] {
            return std::vector<Contender>{Ours(e, edit), CvFilter2D(p, k, what), VipsConvi(p, k, what)};
        });
    };

    median(2);
    // The factor 0.5 takes the filter's power-of-two weights; 0.37 and 3.7
    // take the general taps.
    auto scale = [&](double factor, bool interpolating) {
        // std::to_string writes six decimals, so the trailing zeros are cut: 0.370000 becomes
        // 0.37. The key leaves out the factor 0.5, which gives plain "scale-area" and
        // "scale-linear" as MainTable lists them.
        std::string f = std::to_string(factor);
        f.erase(f.find_last_not_of('0') + 1);
        add((interpolating ? "scale-linear" : "scale-area") + (factor == 0.5 ? std::string() : f),
            "ScaleImage " + f + (interpolating ? " (vs interpolating)" : " (vs area / box)"),
            [&e, &p, factor, interpolating] {
                std::vector<Contender> c{Ours(e, [factor](CImageEngine& x) { x.ScaleImage(factor, factor); })};
                if (interpolating) {
                    c.push_back(CvResize(p, factor, Resample::Linear));
                    // The libvips calls for reducing and shrinking take the inverse factor, so 0.5
                    // is passed as 2. An enlargement such as 3.7 has no reducing call and is
                    // compared with the resize calls alone.
                    if (factor < 1) c.push_back(VipsReduce(p, 1 / factor));
                    c.push_back(VipsResize(p, factor));
                } else {
                    c.push_back(CvResize(p, factor, Resample::Area));
                    c.push_back(VipsShrink(p, 1 / factor));
                }
                return c;
            });
    };
    // The order of the calls from here on is the order in which the rows run; the printed order
    // comes from the key tables.
    for (const bool interpolating : {false, true}) scale(0.5, interpolating);
    for (int r = 1; r <= 4; ++r) extremum(r, false);
    for (int r = 1; r <= 4; ++r) extremum(r, true);
    median(1);
    scale(0.37, false);
    scale(0.37, true);
    scale(3.7, true);
    add("desaturate", "Desaturate (vs grey and back)", [&e, &p] {
        // The weights add up to 1, so white stays white.
        const double luma[3] = {0.0721, 0.7154, 0.2125};  // B, G, R
        return std::vector<Contender>{Ours(e, [](CImageEngine& x) { fx::Desaturate(x); }), CvGrayAndBack(p),
                                      VipsRecomb(p, luma)};
    });
    lutRow("brightness", "Brightness 20 20 20 (vs a LUT)", [](CImageEngine& x) { fx::Brightness(x, 20, 20, 20); },
           MakeLut([](int v, int) { return Clamp(v + 20); }));
    lutRow("contrast", "Contrast 150 (vs a LUT)", [](CImageEngine& x) { fx::Contrast(x, 150); },
           MakeLut([](int v, int) {
               // Mirrors our contrast step by step, truncations included. For 150, c is 1.5 and
               // off is -63 (from -63.5), so 100 becomes 150 - 63 = 87, 10 clamps to 0 and 255
               // clamps to 255.
               const double c = 150 * 0.01;
               const int off = static_cast<int>((1.0 - c) * 127.0);
               return Clamp(static_cast<int>(v * c) + off);
           }));
    lutRow("gamma", "Gamma 1.4 (vs a LUT)", [](CImageEngine& x) { fx::Gamma(x, 1.4); }, MakeLut([](int v, int) {
        // Black is answered directly, because log2(0) is minus infinity. Other values follow the
        // power as exp2(1.4 * log2(x)): 128 gives about 97.16, truncated to 97.
        if (v == 0) return 0;
        const double x = v * (1.0 / 255);
        return static_cast<int>(255.0 * std::exp2(1.4 * std::log2(x))) & 0xFF;
    }));
    // The weights sum to -4, and dividing by -4 turns them into 2 for the centre and -0.25 for
    // each corner, so flat areas keep their value.
    kernelRow("sharpen", "Sharpen (3x3)", [](CImageEngine& x) { fx::Sharpen(x); },
              Kernel{3, 3, {1, 0, 1, 0, -8, 0, 1, 0, 1}, -4}, "3x3 sharpen");
    add("sobel", "Sobel 0 (right minus left)", [&e, &p] {
        return std::vector<Contender>{
            Ours(e, [](CImageEngine& x) { fx::Sobel(x, 0); }), Exact(CvSobelX(p)),
            Exact(VipsConvi(p, Kernel{3, 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1}, "3x3 Sobel x"))};
    });
    // Static, so the lambda can use it without a capture and the array still exists when the row
    // runs, long after this function has returned.
    static const std::int32_t user3[9] = {1, 2, 1, 0, 4, 0, -1, -2, -1};
    kernelRow("user3", "UserEffect 3x3", [](CImageEngine& x) { fx::UserEffect(x, user3, 3); },
              FromColumnRun(user3, 3), "3x3 user");
    for (int r : {1, 4, 16, 64}) blur(r);
    kernelRow("motion0", "BlurMotion 8 0 (horizontal)", [](CImageEngine& x) { fx::BlurMotion(x, 8, 0); },
              LineKernel(8, 0), "17x1 line");
    kernelRow("motion1", "BlurMotion 8 1 (diagonal)", [](CImageEngine& x) { fx::BlurMotion(x, 8, 1); },
              LineKernel(8, 1), "17x17 diagonal");
    for (int r : {1, 4, 16, 64}) gaussian(r);
    // The small radii were added above, so only the larger ones are missing for the radius table;
    // adding a radius twice would measure it twice under one key.
    for (int r : {16, 64}) extremum(r, false);
    for (int r : {4, 16, 64}) median(r);
    // Pushed directly because add leaves AgainstPhoto false. PNG is lossless, so the photo itself
    // is the right answer for all three decoders.
    rows.push_back(Row{"png", "PNG decode", [&p] {
                           return std::vector<Contender>{OursDecodePng(p), Exact(CvDecodePng(p)), Exact(VipsDecodePng(p))};
                       },
                       true});
    return rows;
}

// The rows of each table, by key.
const std::vector<std::string> MainTable = {
    "median2", "scale-area", "scale-linear", "scale-area0.37", "scale-linear0.37", "scale-linear3.7", "min1",
    "min2", "min3", "min4", "max1", "max2", "max3", "max4", "median1", "desaturate", "brightness", "contrast", "gamma", "sharpen", "sobel", "user3", "blur4", "motion0",
    "motion1", "gauss-ring4", "gauss-sep4", "png"};
// Some keys, such as blur4 and min1, are in MainTable as well; their row is measured once per
// thread setting and printed in both tables.
const std::vector<std::string> RadiusTable = {
    "blur1",       "blur4",       "blur16",       "blur64",       "min1",       "min4",       "min16",
    "min64",       "median1",     "median4",      "median16",     "median64",   "gauss-ring1", "gauss-ring4",
    "gauss-ring16", "gauss-ring64", "gauss-sep1", "gauss-sep4", "gauss-sep16", "gauss-sep64"};

// ------------------------------------------------------------------ checks

// How view's colour channels compare with ref's: "same", or the largest
// difference and the share of channel values that differ, flagged when the
// two should have been equal.
std::string Compare(const View& ref, const View& v, bool mustMatch) {
    // The order of the checks matters: a null Data or another size must return before the loops,
    // which walk both images with v's dimensions.
    if (!v.Data) return "not an 8-bit colour image";
    if (v.Width != ref.Width || v.Height != ref.Height)
        return "size " + std::to_string(v.Width) + "x" + std::to_string(v.Height) + "!";
    // Lets images of different channel order be compared colour by colour: for RGB layouts blue is
    // at offset 2 and red at 0. Alpha is never looked at, so a three-channel result can be
    // compared with a four-channel one.
    auto offsets = [](const View& x, int (&o)[3]) {  // where B, G and R sit in a pixel
        const bool rgb = x.Layout == Order::Rgb || x.Layout == Order::Rgba;
        o[0] = rgb ? 2 : 0;
        o[1] = 1;
        o[2] = rgb ? 0 : 2;
    };
    int ro[3], vo[3];
    offsets(ref, ro);
    offsets(v, vo);
    std::uint64_t differing = 0;
    int largest = 0;
    for (int y = 0; y < v.Height; ++y) {
        const std::uint8_t* a = ref.Data + static_cast<std::size_t>(y) * ref.Stride;
        const std::uint8_t* b = v.Data + static_cast<std::size_t>(y) * v.Stride;
        for (int x = 0; x < v.Width; ++x, a += ref.Channels, b += v.Channels)
            for (int c = 0; c < 3; ++c) {
                // The bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and a
                // distance of 2 instead of wrapping.
                const int d = std::abs(a[ro[c]] - b[vo[c]]);
                if (d) {
                    ++differing;
                    largest = std::max(largest, d);
                }
            }
    }
    if (differing == 0) return "same";
    const char* flag = mustMatch ? "DIFFERS, " : "";
    // The share is taken over channel values, not pixels: a 4000 x 3000 image has 36 million of
    // them, so 3600 differing values are 0.01 %.
    const double percent = 100.0 * static_cast<double>(differing) / (3.0 * v.Width * v.Height);
    char text[64];
    // Tiny shares get their own text, so that a handful of differing values is not mistaken for
    // none.
    if (percent < 0.01)
        std::snprintf(text, sizeof text, "%smax diff %d, <0.01 %%", flag, largest);
    else
        std::snprintf(text, sizeof text, "%smax diff %d, %.2g %%", flag, largest, percent);
    return text;
}

// ------------------------------------------------------------------ timing

struct Entry {
    Side Library = Side::Ours;
    std::string Name;
    // Milliseconds: the median of the rounds, or the first run's time for a call that was not
    // repeated.
    double Ms = 0;
    int Runs = 0;
    std::string Failure;
    std::string Pixels;
};

// The defaults of a full run; --quick lowers all three values.
struct Options {
    int Rounds = 7;
    double BudgetSeconds = 30;  // about how long one row's rounds may take
    double SlowSeconds = 2.5;   // a call slower than this runs once
};

// Uses the steady clock, so a change of the system time cannot distort a figure. An exception from
// run passes through and no time is returned.
double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Measures one row in two passes. The first runs each contender once, checks its pixels and
// estimates its cost; the second repeats the quick ones in alternating rounds and replaces their
// time with the median. A failing call keeps its message in its entry and does not stop the
// others.
std::vector<Entry> Measure(const Row& row, const Photo& photo, const Options& o) {
    std::vector<Contender> cs = row.Make();
    std::vector<Entry> entries(cs.size());
    std::vector<double> first(cs.size(), 0);
    // The first run of each warms it up and gives the image the checks compare.
    std::vector<std::uint8_t> refBytes;
    View ref;
    // For a decoder row the reference is the photo, known before anything runs, so our own result
    // is checked like the peers'.
    if (row.AgainstPhoto) {
        ref.Width = photo.Width;
        ref.Height = photo.Height;
        ref.Stride = static_cast<std::size_t>(photo.Width) * 4;
        ref.Data = photo.Bgra.data();
    }
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Entry& en = entries[i];
        en.Library = cs[i].Library;
        en.Name = cs[i].Name;
        en.Failure = cs[i].Failure;
        if (!en.Failure.empty()) continue;
        // Without our image there is nothing to compare with, so a failure on our side leaves the
        // peers unrun.
        if (i > 0 && !entries[0].Failure.empty()) {
            en.Failure = "not run";
            continue;
        }
        try {
            first[i] = Seconds(cs[i].Run);
            const View v = cs[i].Result();
            if (i == 0 && !row.AgainstPhoto) {
                // The reference gets its own copy, because a contender's view is promised only
                // until its next Run while the peers are compared later. The layout and stride are
                // kept from v; just the data pointer is moved to the copy.
                refBytes.resize(v.Stride * v.Height);
                std::memcpy(refBytes.data(), v.Data, refBytes.size());
                ref = v;
                ref.Data = refBytes.data();
            } else {
                en.Pixels = Compare(ref, v, cs[i].SameArithmetic || (i == 0 && row.AgainstPhoto));
            }
            // Comes after Result and the copy, since After undoes the edit or frees the bitmap. It
            // lies outside Seconds, so it is not timed.
            cs[i].After();
        } catch (const std::exception& ex) {
            en.Failure = ex.what();
        }
    }
    std::vector<std::size_t> repeated;
    double roundSeconds = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        if (!entries[i].Failure.empty()) continue;
        entries[i].Ms = first[i] * 1e3;
        entries[i].Runs = 1;
        // A slow call keeps its first time and counts as one run; the others go into the rounds,
        // and their first times add up to the expected cost of a round.
        if (first[i] < o.SlowSeconds) {
            repeated.push_back(i);
            roundSeconds += first[i];
        }
    }
    int rounds = o.Rounds;
    // Cuts the rounds to fit the budget, but not below 3. With 30 s, rounds of 6 s give 5 instead
    // of 7; rounds of 12 s would give 2 and are raised to 3, so the budget can be exceeded.
    if (roundSeconds * rounds > o.BudgetSeconds)
        rounds = std::max(3, static_cast<int>(o.BudgetSeconds / std::max(roundSeconds, 1e-9)));
    std::vector<std::vector<double>> times(cs.size());
    // Going through all contenders within a round spreads a passing disturbance of the machine
    // over them, instead of loading it onto one.
    for (int round = 0; round < rounds && !repeated.empty(); ++round)
        for (std::size_t i : repeated) {
            // A contender that failed in an earlier round is left out from then on, and its times
            // are discarded below.
            if (!entries[i].Failure.empty()) continue;
            try {
                times[i].push_back(Seconds(cs[i].Run));
                cs[i].After();
            } catch (const std::exception& ex) {
                entries[i].Failure = ex.what();
            }
        }
    for (std::size_t i : repeated) {
        auto& t = times[i];
        if (t.empty() || !entries[i].Failure.empty()) continue;
        std::sort(t.begin(), t.end());
        const std::size_t m = t.size() / 2;
        // An odd count takes the middle value, an even one the mean of the two in the middle. The
        // warm-up run is not among them.
        entries[i].Ms = (t.size() % 2 ? t[m] : (t[m - 1] + t[m]) / 2) * 1e3;
        entries[i].Runs = static_cast<int>(t.size());
    }
    return entries;
}

// ------------------------------------------------------------------ tables

std::string Ms(double ms) {
    char text[32];
    // Keeps about three significant digits: 3.456 prints as 3.46, 34.56 as 34.6 and 345.6 as 346.
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f" : ms < 100 ? "%.1f" : "%.0f", ms);
    return text;
}

std::string Cell(const Entry& en) {
    if (!en.Failure.empty()) return en.Name + ": " + en.Failure;
    return en.Name + ": " + Ms(en.Ms) + (en.Runs == 1 ? " (1 run)" : "");
}

void PrintTable(const char* title, const std::vector<std::string>& keys, const std::vector<Row>& rows,
                const std::map<std::string, std::vector<Entry>>& results) {
    bool any = false;
    // A table with none of its keys measured, as a FILTER may leave it, is dropped along with its
    // heading.
    for (const auto& k : keys) any = any || results.count(k);
    if (!any) return;
    std::printf("\n%s\n\n", title);
    std::printf("| operation | ours ms | OpenCV ms | libvips ms | ours / best peer | peers' pixels against ours |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto& key : keys) {
        const auto found = results.find(key);
        if (found == results.end()) continue;
        // The search succeeds because each key in results was taken from one of these rows, so row
        // can be dereferenced below.
        const auto row = std::find_if(rows.begin(), rows.end(), [&key](const Row& r) { return r.Key == key; });
        const std::vector<Entry>& en = found->second;
        std::string cv, vips, pixels;
        double best = 0;
        for (std::size_t i = 1; i < en.size(); ++i) {
            // Several calls of one library share a cell, separated by semicolons, as the libvips
            // reduce and resize calls of a scaling row do.
            std::string& cell = en[i].Library == Side::OpenCv ? cv : vips;
            cell += (cell.empty() ? "" : "; ") + Cell(en[i]);
            if (en[i].Failure.empty()) {
                // 0 stands for no peer yet. Failed calls do not take part, so the ratio is against
                // the fastest peer that finished.
                if (best == 0 || en[i].Ms < best) best = en[i].Ms;
                pixels += (pixels.empty() ? "" : "; ") + en[i].Name + " " + en[i].Pixels;
            }
        }
        if (row->AgainstPhoto && en[0].Failure.empty())
            pixels = "against the photo: ours " + en[0].Pixels + "; " + pixels;
        std::string ours = en[0].Failure.empty() ? Ms(en[0].Ms) + (en[0].Runs == 1 ? " (1 run)" : "") : en[0].Failure;
        char ratio[32] = "-";
        // The dash remains when our call failed or no peer succeeded. Below 1 we are faster: 20 ms
        // against 40 ms prints 0.50.
        if (en[0].Failure.empty() && best > 0) std::snprintf(ratio, sizeof ratio, "%.2f", en[0].Ms / best);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row->Label.c_str(), ours.c_str(), cv.c_str(), vips.c_str(),
                    ratio, pixels.c_str());
    }
    std::fflush(stdout);
}

std::string LoadAverage() {
    // /proc/loadavg exists on Linux; where it cannot be read both strings stay empty and the
    // answer is "unknown".
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one.empty() ? "unknown" : one + " (1 min), " + five + " (5 min)";
}

std::string Lower(std::string s) {
    // The cast to unsigned char is required, since tolower is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* LevelName(simd::Level l) {
    return l == simd::Level::Avx512 ? "AVX-512" : l == simd::Level::Avx2 ? "AVX2" : "SSE2";
}

int Main(int argc, char** argv) {
    Options o;
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
    int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            o.Rounds = 3;
            o.BudgetSeconds = 8;
            o.SlowSeconds = 1;
        } else if (a == "--threads" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, which becomes one thread. A --threads
            // without a value fails the condition above and ends in the usage text with exit code
            // 2.
            all = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) {
            std::printf("usage: %s [--quick] [--threads N] [FILTER]\n", argv[0]);
            return a == "--help" || a == "-h" ? 0 : 2;
        } else {
            filter = Lower(a);
        }
    }

    // The engine keeps the photo for our side, and the peers' bytes are taken from it before any
    // edit, so everyone starts from the same pixels. Both objects must be complete before AllRows,
    // whose rows refer to them.
    CImageEngine e;
    bench::LoadPhoto(e);
    Photo photo;
    photo.Width = e.CurrentWidth();
    photo.Height = e.CurrentHeight();
    photo.Bgra = e.ImageBytes();
    if (!img::EncodeImage(*e.CurrentImage(), "image/png", 0, photo.Png)) {
        std::fprintf(stderr, "cannot write the photo as PNG\n");
        return 1;
    }

    const std::vector<Row> rows = AllRows(e, photo);
    // A row's key alone (median1), else every row whose key or label contains FILTER.
    std::vector<const Row*> chosen;
    // The exact key goes first because keys contain one another: "median1" is also part of
    // "median16". An empty filter equals no key and falls through to the second loop, which takes
    // every row.
    for (const auto& r : rows)
        if (Lower(r.Key) == filter) chosen.push_back(&r);
    if (chosen.empty())
        for (const auto& r : rows)
            if (filter.empty() || Lower(r.Key).find(filter) != std::string::npos ||
                Lower(r.Label).find(filter) != std::string::npos)
                chosen.push_back(&r);
    if (chosen.empty()) {
        std::fprintf(stderr, "no row matches '%s'\n", filter.c_str());
        return 2;
    }

    std::printf("# Peer benchmark: %dx%d photo, BGRA; PNG of %zu bytes written by our encoder\n", photo.Width,
                photo.Height, photo.Png.size());
    std::printf("ours: vector level %s; %s; %s\n", LevelName(simd::Current()), CvDescription().c_str(),
                VipsDescription().c_str());
    std::printf("median of up to %d rounds alternating ours and the peers' calls; "
                "a call slower than %.1f s runs once\n",
                o.Rounds, o.SlowSeconds);
    std::printf("pixels: colour channels against ours; 'same' is identical, DIFFERS marks a peer that does our "
                "arithmetic and still differs, the other differences are another filter's (rounding, kernel)\n");
    for (const int threads : {1, all}) {
        // Lives for one pass of the loop, so each setting has its own cap. All three sides get the
        // same count, or the figures would not be comparable.
        img::ScopedMaxThreads cap(threads);
        CvSetThreads(threads);
        VipsSetThreads(threads);
        const std::string loadBefore = LoadAverage();
        std::map<std::string, std::vector<Entry>> results;
        // Everything is measured before anything is printed, because the two tables draw on the
        // same results.
        for (const Row* r : chosen) results[r->Key] = Measure(*r, photo, o);
        char title[200];
        // The second load average is read here, after the measurements, so the title shows whether
        // other work kept the machine busy meanwhile.
        std::snprintf(title, sizeof title, "## %d thread%s (load average before: %s; after: %s)", threads,
                      threads == 1 ? "" : "s", loadBefore.c_str(), LoadAverage().c_str());
        std::printf("\n%s\n", title);
        PrintTable("### The operations", MainTable, rows, results);
        PrintTable("### Radius scaling", RadiusTable, rows, results);
        if (threads == all) break;  // one core: the two settings are the same
    }
    return 0;
}

}  // namespace
}  // namespace orv::peers

int main(int argc, char** argv) {
    // libvips has to be started before the first use of its functions and stopped after the last.
    // The rows and contenders are locals of Main and of the functions it calls, so they are gone
    // before VipsStop runs.
    if (!orv::peers::VipsStart(argv[0])) {
        std::fprintf(stderr, "libvips would not start\n");
        return 1;
    }
    const int rc = orv::peers::Main(argc, argv);
    orv::peers::VipsStop();
    return rc;
}
