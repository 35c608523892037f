// Image draws under a clip and a world transform.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv::img {
namespace {

std::unique_ptr<Bitmap> Quadrants() {
    // 4 x 4: red top-left, green top-right, blue bottom-left, white bottom-right.
    std::unique_ptr<Bitmap> b = Bitmap::Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b->SetPixel(x, y, y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 2 ? 0xFF0000FFu : 0xFFFFFFFFu));
    return b;
}

std::uint32_t At(const Bitmap& b, int x, int y) {
    std::uint32_t v = 0;
    b.GetPixel(x, y, &v);
    return v;
}

TEST(ImageDrawTransform, DrawsKeepToTheClip) {
    const auto image = Quadrants();
    for (const bool stretched : {false, true}) {
        auto target = Bitmap::Create(20, 20);
        Graphics g(target.get());
        g.Clear(0xFF000000);
        g.SetClip(Rect{5, 5, 3, 10});
        if (stretched) {
            g.DrawImage(*image, Rect{4, 4, 8, 8});
        } else {
            g.DrawImage(*image, 4, 4);
        }
        EXPECT_EQ(At(*target, 4, 5), 0xFF000000u) << stretched;  // left of the clip
        EXPECT_EQ(At(*target, 5, 5), 0xFFFF0000u) << stretched;
        EXPECT_EQ(At(*target, 6, 5), stretched ? 0xFFFF0000u : 0xFF00FF00u) << stretched;
        EXPECT_EQ(At(*target, 8, 6), 0xFF000000u) << stretched;  // right of it
    }
}

TEST(ImageDrawTransform, AHalfTurnAboutTheCentreMirrorsBothWays) {
    const auto image = Quadrants();
    auto target = Bitmap::Create(12, 12);
    Graphics g(target.get());
    g.Clear(0xFF000000);
    // The 4 x 4 image at (4, 4); pixel centres on integer coordinates, so the
    // centre of its pixels is (5.5, 5.5).
    g.RotateTransform(180.0f, PointF{5.5f, 5.5f});
    g.DrawImage(*image, Rect{4, 4, 4, 4});
    EXPECT_EQ(At(*target, 4, 4), 0xFFFFFFFFu);  // the white quadrant comes top-left
    EXPECT_EQ(At(*target, 7, 4), 0xFF0000FFu);
    EXPECT_EQ(At(*target, 4, 7), 0xFF00FF00u);
    EXPECT_EQ(At(*target, 7, 7), 0xFFFF0000u);
    EXPECT_EQ(At(*target, 3, 5), 0xFF000000u);
    EXPECT_EQ(At(*target, 8, 5), 0xFF000000u);
}

TEST(ImageDrawTransform, ScaledUpAboutACentreAndClipped) {
    const auto image = Quadrants();
    auto target = Bitmap::Create(12, 12);
    Graphics g(target.get());
    g.Clear(0xFF000000);
    g.SetClip(Rect{4, 4, 4, 4});
    g.TranslateTransform(-6.0f, -6.0f);
    g.ScaleTransform(2.0f, 2.0f);  // applies first: doubled, then moved back over the clip
    g.DrawImage(*image, Rect{4, 4, 4, 4});
    // Device (4..7) shows world 5..6.5: the middle of the image, a blend of
    // the quadrants only near the centre; the corners keep their colours.
    EXPECT_EQ(At(*target, 4, 4), 0xFFFF0000u);
    EXPECT_EQ(At(*target, 7, 4), 0xFF00FF00u);
    EXPECT_EQ(At(*target, 4, 7), 0xFF0000FFu);
    EXPECT_EQ(At(*target, 7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(At(*target, 3, 4), 0xFF000000u);
    EXPECT_EQ(At(*target, 8, 8), 0xFF000000u);
}

// Shrinking averages the covered source pixels, with few taps per output
// pixel (1/3) and with many (1/20): a uniform image stays uniform, translucent
// colours keep their colour, and two halves stay apart but for a blend where
// they meet.
TEST(ImageDrawTransform, ShrinkingAveragesTheCoveredPixels) {
    for (const int factor : {3, 20}) {
        const int sw = 60 * factor, sh = 6 * factor;
        auto src = Bitmap::Create(sw, sh);
        auto* px = reinterpret_cast<std::uint32_t*>(src->Bits());
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) px[y * sw + x] = x < sw / 2 ? 0xFFFF0000u : 0x800000FFu;
        auto target = Bitmap::Create(60, 6);
        Graphics g(target.get());
        g.Clear(0xFF000000);
        ASSERT_EQ(g.DrawImage(*src, Rect{0, 0, 60, 6}), Status::Ok);
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(At(*target, 0, y), 0xFFFF0000u) << factor;
            EXPECT_EQ(At(*target, 28, y), 0xFFFF0000u) << factor;
            EXPECT_EQ(At(*target, 31, y), 0xFF000080u) << factor;  // half blue over black
            EXPECT_EQ(At(*target, 59, y), 0xFF000080u) << factor;
            const std::uint32_t seam = At(*target, 29, y);
            EXPECT_GT(seam >> 16 & 0xFF, 0x00u) << factor;
            EXPECT_LT(seam >> 16 & 0xFF, 0xFFu) << factor;
        }
    }
}

// The turned draw worked out one pixel at a time, as plainly as it reads:
// every device pixel whose centre maps back inside the destination rectangle
// (edges shifted by 1e-4) gets the bilinear blend of its four nearest source
// pixels on premultiplied colours, laid over the target.
std::vector<std::uint32_t> PlainTurnedDraw(const Bitmap& target, const Bitmap& image, const Rect& dest, const Matrix& m,
                                           const Rect& clip) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(target.Width()) * target.Height());
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) target.GetPixel(x, y, &out[static_cast<std::size_t>(y) * target.Width() + x]);
    const Matrix inv = m.Inverted();
    const double l = dest.X, t = dest.Y, r = double(dest.X) + dest.Width, b = double(dest.Y) + dest.Height;
    const int sw = image.Width(), sh = image.Height();
    const double kx = double(sw) / dest.Width, ky = double(sh) / dest.Height;
    for (int py = std::max(0, clip.Y); py < std::min(target.Height(), clip.Y + clip.Height); ++py)
        for (int px = std::max(0, clip.X); px < std::min(target.Width(), clip.X + clip.Width); ++px) {
            double u, v;
            inv.Apply(px, py, &u, &v);
            if (!(u >= l - 1e-4 && u < r - 1e-4 && v >= t - 1e-4 && v < b - 1e-4)) continue;
            const double sx = (u - l + 0.5) * kx - 0.5, sy = (v - t + 0.5) * ky - 0.5;
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            const float fx = static_cast<float>(sx - fx0), fy = static_cast<float>(sy - fy0);
            const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
            std::uint32_t q[4];
            image.GetPixel(std::clamp(ix, 0, sw - 1), std::clamp(iy, 0, sh - 1), &q[0]);
            image.GetPixel(std::clamp(ix + 1, 0, sw - 1), std::clamp(iy, 0, sh - 1), &q[1]);
            image.GetPixel(std::clamp(ix, 0, sw - 1), std::clamp(iy + 1, 0, sh - 1), &q[2]);
            image.GetPixel(std::clamp(ix + 1, 0, sw - 1), std::clamp(iy + 1, 0, sh - 1), &q[3]);
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            float cb = 0, cg = 0, cr = 0, ca = 0;
            for (int k = 0; k < 4; ++k) {
                const float a = static_cast<float>(q[k] >> 24);
                const float f = w[k] * a * (1.0f / 255.0f);
                cb += f * static_cast<float>(q[k] & 0xFF);
                cg += f * static_cast<float>((q[k] >> 8) & 0xFF);
                cr += f * static_cast<float>((q[k] >> 16) & 0xFF);
                ca += w[k] * a;
            }
            std::uint32_t sample = 0;
            if (ca >= 0.5f) {
                const float kk = 255.0f / ca;
                auto ch = [&](float c) {
                    const float s = c * kk + 0.5f;
                    return static_cast<std::uint32_t>(s >= 255.0f ? 255.0f : (s <= 0.0f ? 0.0f : s));
                };
                sample = static_cast<std::uint32_t>(std::min(ca + 0.5f, 255.0f)) << 24 | ch(cr) << 16 | ch(cg) << 8 | ch(cb);
            }
            std::uint32_t& d = out[static_cast<std::size_t>(py) * target.Width() + px];
            d = BlendSourceOver(sample, d);
            if (target.Format() == PixelFormat::Rgb24) d |= 0xFF000000u;
        }
    return out;
}

// The tiled and vectorised draw against the plain one, bit for bit: turned,
// scaled and shifted, clipped and not, onto ARGB32 and RGB24 targets, from
// opaque and translucent sources, on one core and on all.
TEST(ImageDrawTransform, TurnedDrawsMatchThePlainArithmetic) {
    std::uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 7;
    };
    for (const bool translucent : {false, true}) {
        auto image = Bitmap::Create(83, 61);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 83; ++x) {
                std::uint32_t v = next() & 0xFFFFFFu;
                v |= translucent ? ((x / 5 + y / 3) % 4 == 0 ? 0u : (next() & 0xFFu) << 24) : 0xFF000000u;
                image->SetPixel(x, y, v);
            }
        for (const float angle : {-45.0f, -7.0f, 12.5f, 30.0f, 90.0f}) {
            for (const PixelFormat format : {PixelFormat::Argb32, PixelFormat::Rgb24}) {
                for (const int threads : {1, 0}) {
                    SCOPED_TRACE(std::to_string(angle) + (translucent ? " translucent" : " opaque") +
                                 (format == PixelFormat::Rgb24 ? " onto RGB24" : "") + " threads " + std::to_string(threads));
                    const ScopedMaxThreads cap(threads);
                    auto target = Bitmap::Create(211, 157, format);
                    Graphics g(target.get());
                    g.Clear(0xC0406080u);
                    Matrix m;
                    m.RotateAt(angle, PointF{100.0f, 70.0f});
                    m.Scale(1.7f, 1.3f);
                    m.Translate(-3.25f, 2.5f);
                    const Rect dest{7, 4, 97, 71}, clip{9, 5, 180, 140};
                    const std::vector<std::uint32_t> expected = PlainTurnedDraw(*target, *image, dest, m, clip);
                    g.SetClip(clip);  // in device pixels: set before the transform
                    g.SetTransform(m);
                    ASSERT_EQ(g.DrawImage(*image, dest), Status::Ok);
                    int differ = 0;
                    for (int y = 0; y < 157; ++y)
                        for (int x = 0; x < 211; ++x)
                            if (At(*target, x, y) != expected[static_cast<std::size_t>(y) * 211 + x]) ++differ;
                    EXPECT_EQ(differ, 0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace orv::img
