/*
 * Recomputes each effect in the simplest way and supplies the images and history checks that tests
 * compare the engine with. The effect functions drive a CImageEngine through RunEffect,
 * RunEffectPass, RunInPlace or their own lock and draw calls, mostly handing over a lambda that
 * fills the target from the source. Effects of several passes make their history step first and
 * then feed each pass with the result of the one before. Diffuse and the rejection check use the
 * crt::Rand sequence, so seed and draw order are part of the result.
 */
#pragma once
// Reference versions of the artistic, distortion, mosaic and scatter effects:
// each follows the plain algorithm step by step, one pixel at a time, in the
// visiting order of the original (columns outer, rows inner), with no tables
// beyond the ones the algorithm itself names. The engine's fast versions must
// give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "effects/EffectMath.h"
#include "effects/Kernel.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"
#include "platform/imaging/Graphics.h"
#include "tests/TestSupport.h"

namespace orv::oracle {

using fx::ApplyKernel;
using fx::SourceImage;
using fx::Trunc;

inline std::uint32_t& At(std::uint32_t* p, int w, int x, int y) { return p[static_cast<std::size_t>(y) * w + x]; }

// ---------------------------------------------------------------- building blocks

inline void KernelEverywhere(const std::uint32_t* src, std::uint32_t* dst, int w, int h, const std::int32_t* k, int n) {
    // src and dst have to be separate buffers: ApplyKernel reads neighbours, and in place it would
    // pick up pixels already filtered. k holds n * n weights.
    const SourceImage s{src, w, h};
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) At(dst, w, x, y) = ApplyKernel(s, x, y, k, n);
}

// Takes the median of each channel on its own, so the result may be a colour that no source pixel
// has. nVal must not be negative: the window loops would collect nothing and r[m] would read an
// empty vector.
inline void MedianEverywhere(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int nVal) {
    const SourceImage s{src, w, h};
    std::vector<int> r, g, b;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            r.clear(); g.clear(); b.clear();
            for (int i = -nVal; i <= nVal; ++i)
                for (int j = -nVal; j <= nVal; ++j) {
                    const std::uint32_t p = s.At(x + i, y + j);
                    r.push_back(static_cast<int>(fx::Red(p)));
                    g.push_back(static_cast<int>(fx::Green(p)));
                    b.push_back(static_cast<int>(fx::Blue(p)));
                }
            std::sort(r.begin(), r.end());
            std::sort(g.begin(), g.end());
            std::sort(b.begin(), b.end());
            // The sample count is odd, so this is the true middle: 9 samples for nVal 1 give index
            // 4, the single sample for nVal 0 gives index 0.
            const std::size_t m = r.size() / 2;
            At(dst, w, x, y) = fx::Opaque(static_cast<std::uint32_t>(r[m]), static_cast<std::uint32_t>(g[m]),
                                          static_cast<std::uint32_t>(b[m]));
        }
}

inline constexpr std::int32_t EdgeKernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

// Each pixel whose three channels all reach level spreads light over its neighbours within radius,
// and the summed light is added equally to red, green and blue. radius and intensity must be at
// least 1, which Glow and GlowingEdge check; a radius of 0 would divide by zero in f.
inline void GlowPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int level, int radius,
                     int intensity) {
    const double f = static_cast<double>(intensity - 1) / radius;
    std::vector<double> wt(static_cast<std::size_t>(radius) + 1);
    double sum = 0;
    for (int d = 0; d <= radius; ++d) {
        // The weight falls from 1 at distance 0 to 1 / intensity at distance radius. With radius 2
        // and intensity 3, f is 1 and the weights are 1, 1/2 and 1/3.
        wt[d] = 1.0 / (d * f + 1.0);
        sum += wt[d];
    }
    // 765 is 3 * 255, the channel sum of white, so a white source gives intensity * weight / sum.
    // In the same example sum is 11/6 and a neighbour at distance 1 gets 3 * 0.5 / (11/6), about
    // 0.82.
    for (int d = 0; d <= radius; ++d) wt[d] *= (1.0 / (sum * 765.0)) * intensity;
    const int side = 2 * radius + 1;
    std::vector<int> dist(static_cast<std::size_t>(side) * side);
    // Whole-number distances shape the spot: offset (2, 2) counts as 2, so a radius of 2 keeps its
    // corners, while (3, 3) counts as 4 and falls outside a radius of 3.
    for (int i = -radius; i <= radius; ++i)
        for (int j = -radius; j <= radius; ++j)
            dist[(i + radius) * side + (j + radius)] = Trunc(std::sqrt(static_cast<double>(i * i + j * j)));
    std::vector<double> acc(static_cast<std::size_t>(w) * h, 0.0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = src[static_cast<std::size_t>(y) * w + x];
            const int r = static_cast<int>(fx::Red(p)), g = static_cast<int>(fx::Green(p)),
                      b = static_cast<int>(fx::Blue(p));
            if (r < level || g < level || b < level) continue;
            for (int i = -radius; i <= radius; ++i)
                for (int j = -radius; j <= radius; ++j) {
                    const int tx = x + i, ty = y + j;
                    if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
                    const int d = dist[(i + radius) * side + (j + radius)];
                    if (d < 1 || d > radius) continue;
                    // The light stays in double until all sources are in: one white neighbour
                    // worth 0.82 shows nothing, two make 1.64 and add 1. Double sums also depend
                    // on the order of addition, so the loop order matters.
                    acc[static_cast<std::size_t>(ty) * w + tx] += (r + g + b) * wt[d];
                }
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = src[static_cast<std::size_t>(y) * w + x];
            const int g = Trunc(acc[static_cast<std::size_t>(y) * w + x]);
            auto add = [g](std::uint32_t v) { return static_cast<std::uint32_t>(std::min(255, static_cast<int>(v) + g)); };
            At(dst, w, x, y) = fx::Opaque(add(fx::Red(p)), add(fx::Green(p)), add(fx::Blue(p)));
        }
}

// ---------------------------------------------------------------- artistic effects

inline void Aquarelle(CImageEngine& e, int nVal) {
    const int radius = nVal < 0 ? 0 : nVal;
    if (!e.RunEffect([&](const std::uint32_t* s, std::uint32_t* d, int w, int h) { MedianEverywhere(s, d, w, h, radius); }))
        return;
    for (int pass = 0; pass < 2; ++pass)
        if (!e.RunEffectPass([](const std::uint32_t* s, std::uint32_t* d, int w, int h) {
                KernelEverywhere(s, d, w, h, fx::SharpenKernel, 3);
            }))
            return;
}

inline void Glow(CImageEngine& e, int level, int radius, int intensity) {
    if (level < 1 || radius < 1 || intensity < 1) return;
    e.RunEffect([&](const std::uint32_t* s, std::uint32_t* d, int w, int h) { GlowPass(s, d, w, h, level, radius, intensity); });
}

inline void GlowingEdge(CImageEngine& e, int level, int radius, int intensity) {
    if (!e.RunEffect([](const std::uint32_t* s, std::uint32_t* d, int w, int h) { KernelEverywhere(s, d, w, h, EdgeKernel, 3); }))
        return;
    // The edge pass has run by now, so glow arguments out of range still leave the edge image and
    // its step, whereas Glow does nothing for them.
    if (level < 1 || radius < 1 || intensity < 1) return;
    e.RunEffectPass([&](const std::uint32_t* s, std::uint32_t* d, int w, int h) { GlowPass(s, d, w, h, level, radius, intensity); });
}

inline void SoftFocus(CImageEngine& e, int nVal, int r1, int r2, int fx0, int fy0) {
    if (nVal < 1 || r1 < 1 || r2 < 1) return;
    if (!e.PushHistory()) return;
    const int c0 = 2;
    for (int pass = 0; pass < nVal; ++pass) {
        const bool ok = e.RunEffectPass([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
            const SourceImage s{src, w, h};
            std::int32_t kernel[9] = {1, 1, 1, 1, c0, 1, 1, 1, 1};
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    const int d = Trunc(std::sqrt(static_cast<double>((fx0 - x) * (fx0 - x) + (fy0 - y) * (fy0 - y))));
                    if (d < r1) {
                        At(dst, w, x, y) = s.AtInside(x, y);
                    } else if (d >= r1 + r2) {
                        kernel[4] = c0;
                        At(dst, w, x, y) = ApplyKernel(s, x, y, kernel, 3);
                    } else {
                        // In the ring the centre weight sinks with the distance, which strengthens
                        // the blur against the eight weights of 1. With r1 10 and r2 4 it is 8 at
                        // d 10 and Trunc(3.5) = 3 at d 13; from d 14 on it is c0.
                        kernel[4] = Trunc((r2 - static_cast<double>(r2 - 1) / r2 * (d - r1)) * c0);
                        At(dst, w, x, y) = ApplyKernel(s, x, y, kernel, 3);
                    }
                }
        });
        if (!ok) return;
    }
}

inline void FocalBW(CImageEngine& e, int r1, int r2, int fx0, int fy0) {
    e.RunInPlace([&](std::uint32_t* px, int w, int h) {
        // For r2 0 the value is not used: every d that passes the r1 test also meets d >= r1 + r2
        // and turns fully grey.
        const double inv = r2 != 0 ? 1.0 / r2 : 0.0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const int d = Trunc(std::sqrt(static_cast<double>((fy0 - y) * (fy0 - y) + (fx0 - x) * (fx0 - x))));
                if (d < r1) continue;
                std::uint32_t& p = At(px, w, x, y);
                const int r = static_cast<int>(fx::Red(p)), g = static_cast<int>(fx::Green(p)),
                          b = static_cast<int>(fx::Blue(p));
                // The terms are added blue, red, green, and the order counts, since rounding in
                // double can move a sum across a whole number.
                const int grey = Trunc(0.0721 * b + 0.2125 * r + 0.7154 * g) & 0xFF;
                if (d >= r1 + r2) {
                    p = fx::Opaque(grey, grey, grey);
                } else {
                    const double t = (d - r1) * inv;
                    auto fade = [&](int v) { return static_cast<std::uint32_t>(Trunc((grey - v) * t + v) & 0xFF); };
                    p = fx::Opaque(fade(r), fade(g), fade(b));
                }
            }
    });
}

// ---------------------------------------------------------------- distortions

inline void Twirl(CImageEngine& e, int nVal) {
    if (nVal == 0) return;
    const std::uint32_t back = e.BitmapBackColor;
    e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        const int cx = w / 2, cy = h / 2;
        const double rmax = std::sqrt(static_cast<double>(cx * cx + cy * cy));
        if (rmax == 0) {  // 1 x 1: the centre stays
            dst[0] = src[0];
            return;
        }
        // nVal is the turn in degrees at distance rmax, the far corner; nearer pixels turn in
        // proportion, so half that distance turns half as far.
        const double k = nVal / rmax;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const int dx = x - cx, dy = y - cy;
                const double theta = std::sqrt(static_cast<double>(dx * dx + dy * dy)) * k * 0.0174532925;
                const int sx = Trunc(std::cos(theta) * dx - std::sin(theta) * dy + cx);
                const int sy = Trunc(std::sin(theta) * dx + std::cos(theta) * dy + cy);
                At(dst, w, x, y) = sx >= 0 && sx < w && sy >= 0 && sy < h ? src[static_cast<std::size_t>(sy) * w + sx] : back;
            }
    });
}

inline void Mosaic(CImageEngine& e, int nType, int nVal) {
    if (nVal < 1) return;
    if (!e.PushHistory()) return;
    if (!e.LockPixels()) return;
    const int w = e.Widths[e.Current], h = e.Heights[e.Current];
    const int n = 2 * nVal + 1;
    std::unique_ptr<img::Bitmap> canvas = img::Bitmap::Create(w, h);
    img::Graphics g(canvas.get());
    std::vector<std::int32_t> kernel(static_cast<std::size_t>(n) * n, 1);
    kernel[static_cast<std::size_t>(nVal) * n + nVal] = 2;
    const SourceImage s{reinterpret_cast<const std::uint32_t*>(e.Pixels), w, h};
    // A tile is drawn only when its centre lies inside the image. With nVal 2 and width 12 the
    // centres are 2 and 7, and columns 10 and 11 get no tile; width 13 adds the centre 12.
    for (int i = 0; i * n + nVal < w; ++i)
        for (int j = 0; j * n + nVal < h; ++j) {
            const int cx = i * n + nVal, cy = j * n + nVal;
            const std::uint32_t colour = nType == 0 ? s.AtInside(cx, cy) : ApplyKernel(s, cx, cy, kernel.data(), n);
            g.FillRectangle(colour, img::Rect{i * n, j * n, n, n});
        }
    e.UnlockPixels();
    img::Graphics(e.CurrentImage()).DrawImage(*canvas, img::Rect{0, 0, w, h});
}

inline void Diffuse(CImageEngine& e, int nVal) {
    if (nVal < 1) return;
    e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        const SourceImage s{src, w, h};
        const double scale = (2 * nVal + 1) * 3.0518509475997192e-05;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                // ox is drawn before oy in a statement of its own, which fixes which draw serves
                // which axis. With nVal 1 a draw of 0 gives -1 and a draw of 16383 gives
                // Trunc(1.49995) - 1 = 0.
                const int ox = Trunc(crt::Rand() * scale) - nVal;
                const int oy = Trunc(crt::Rand() * scale) - nVal;
                At(dst, w, x, y) = s.At(x + ox, y + oy);
            }
    });
}

}  // namespace orv::oracle

namespace orv::oracle {

// ---------------------------------------------------------------- test images

// A one-image history of any size.
inline void LoadImage(CImageEngine& e, int w, int h, const std::vector<std::uint32_t>& pixels) {
    test::LoadAnySize(e, w, h, pixels);
}

// Random colours; alpha opaque, fully transparent or anything in between, so
// copied pixels also exercise the composite of the effect frame.
inline std::vector<std::uint32_t> RandomPixels(int w, int h, std::uint32_t seed) {
    // The + 1 keeps seed 0 from starting the xorshift at 0, a state it would never leave.
    std::uint32_t state = seed * 2654435761u + 1u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
    for (auto& p : v) {
        const std::uint32_t c = next() & 0xFFFFFFu, pick = next() % 4;
        const std::uint32_t a = pick < 2 ? 255u : (pick == 2 ? next() & 0xFFu : 0u);
        p = a << 24 | c;
    }
    return v;
}

// ---------------------------------------------------------------- history checks

struct StepCase {
    const char* name;
    std::function<void(CImageEngine&)> op;
    bool makesStep;
};

// An accepted effect makes exactly one undoable step that changes the pixels;
// a rejected one changes nothing, makes no step and draws no random value.
inline void ExpectOneStepOrNone(const StepCase& c, std::uint32_t seed) {
    const std::vector<std::uint32_t> px = RandomPixels(9, 8, seed);
    CImageEngine e;
    LoadImage(e, 9, 8, px);
    crt::SeedRand(5);
    // The first draw after the seed is noted and the seed set again, so that a draw inside op
    // would show as a shifted sequence below.
    const int firstDraw = crt::Rand();
    crt::SeedRand(5);
    c.op(e);
    if (!c.makesStep) {
        EXPECT_FALSE(e.UndoEnable());
        EXPECT_EQ(test::AllPixels(e), px);
        EXPECT_EQ(crt::Rand(), firstDraw) << "a rejected call must not draw";
        return;
    }
    EXPECT_NE(test::AllPixels(e), px);
    ASSERT_TRUE(e.UndoEnable());
    e.Undo();
    EXPECT_EQ(test::AllPixels(e), px);
    EXPECT_FALSE(e.UndoEnable()) << "more than one history step";
}

}  // namespace orv::oracle
