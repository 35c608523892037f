// The stamp styling: the colours stay, every alpha is computed afresh from
// the style, the two opacities and the key colour, bit for bit as the fades
// define it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/imaging/Parallel.h"
#include "tracks/StampStyle.h"

namespace orv {
namespace {

// A w x h stamp whose colours differ from pixel to pixel and whose alpha is
// noise, so that nothing of the old alpha can survive unnoticed.
std::vector<std::uint32_t> Picture(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 24 |
                                                      static_cast<std::uint32_t>(x & 0xFF) << 16 |
                                                      static_cast<std::uint32_t>(y & 0xFF) << 8 | 0x40;
    return px;
}

std::vector<std::uint32_t> Styled(const StampStyle& s, int w, int h, std::vector<std::uint32_t> px) {
    ApplyStampStyle(s, px.data(), w, h);
    return px;
}

std::uint32_t Alpha(const std::vector<std::uint32_t>& px, int w, int x, int y) {
    return px[static_cast<std::size_t>(y) * w + x] >> 24;
}

StampStyle Style(std::int32_t style, std::uint8_t t1 = 255, std::uint8_t t2 = 10) {
    StampStyle s;
    s.Style = style;
    s.Transparency1 = t1;
    s.Transparency2 = t2;
    return s;
}

// The alpha of pixel (x, y) read straight off the table of styles.
std::uint32_t TableAlpha(const StampStyle& s, int x, int y, int w, int h) {
    const double t1 = s.Transparency1, t2 = s.Transparency2;
    auto lerp = [&](double t) { return static_cast<std::uint32_t>(static_cast<int>((1.0 - t) * t1 + t2 * t)); };
    if (s.Style == 0 || (s.Transparency1 == 255 && s.Transparency2 == 255)) return s.Transparency1;
    const double d = std::sqrt(double(w) * w + double(h) * h);
    auto dist = [](double dx, double dy) { return std::sqrt(dx * dx + dy * dy); };
    switch (s.Style) {
        case 1: return lerp(double(y) / h);
        case 2: return lerp(double(x) / w);
        case 3: return lerp(dist(x, y) / d);
        case 4: return lerp(dist(x - w, y) / d);
        case 5: return lerp(dist(x - w / 2, y - h / 2) / (d * 0.5));
        default: {
            const double r = (w < h ? w : h) * 0.5, e = dist(x - w / 2, y - h / 2);
            return e <= r ? lerp(e / r) : 0;
        }
    }
}

TEST(StampStyle, TheExamplesOfA100By50Stamp) {
    const int w = 100, h = 50;
    const std::vector<std::uint32_t> picture = Picture(w, h);
    const std::vector<std::uint32_t> rows = Styled(Style(1), w, h, picture);
    for (int x : {0, 17, 99}) {
        EXPECT_EQ(Alpha(rows, w, x, 0), 255u);
        EXPECT_EQ(Alpha(rows, w, x, 25), 132u);  // trunc(0.5 x 255 + 10 x 0.5)
        EXPECT_EQ(Alpha(rows, w, x, 49), 14u);   // trunc(0.02 x 255 + 10 x 0.98)
    }
    const std::vector<std::uint32_t> columns = Styled(Style(2), w, h, picture);
    EXPECT_EQ(Alpha(columns, w, 0, 30), 255u);
    EXPECT_EQ(Alpha(columns, w, 50, 30), 132u);

    // The vignette: radius 25 around (50, 25), opaque at the centre, the
    // second opacity on the circle, nothing beyond it and in the corners.
    const std::vector<std::uint32_t> vignette = Styled(Style(6), w, h, picture);
    EXPECT_EQ(Alpha(vignette, w, 50, 25), 255u);
    EXPECT_EQ(Alpha(vignette, w, 75, 25), 10u);
    EXPECT_EQ(Alpha(vignette, w, 76, 25), 0u);
    EXPECT_EQ(Alpha(vignette, w, 50, 0), 10u);
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 49}, {99, 49}, {24, 25}}) EXPECT_EQ(Alpha(vignette, w, x, y), 0u);

    // The colours are those of the picture in every style.
    for (const auto* styled : {&rows, &columns, &vignette})
        for (std::size_t i = 0; i < picture.size(); ++i) ASSERT_EQ((*styled)[i] & 0xFFFFFF, picture[i] & 0xFFFFFF);
}

TEST(StampStyle, OnePixelStamp) {
    const std::vector<std::uint32_t> one = Picture(1, 1);
    for (std::int32_t style : {0, 1, 2, 3}) EXPECT_EQ(Styled(Style(style), 1, 1, one)[0] >> 24, 255u) << style;
    // Style 4 measures from (1, 0): t = 1 / sqrt(2).
    EXPECT_EQ(Styled(Style(4), 1, 1, one)[0] >> 24, 81u);
    // The centre of styles 5 and 6 is (0, 0): the start opacity.
    EXPECT_EQ(Styled(Style(5, 200, 20), 1, 1, one)[0] >> 24, 200u);
    EXPECT_EQ(Styled(Style(6, 200, 20), 1, 1, one)[0] >> 24, 200u);
}

TEST(StampStyle, BothOpacitiesOpaqueMakeEveryStyleUniform) {
    const int w = 30, h = 20;
    const std::vector<std::uint32_t> picture = Picture(w, h);
    const std::vector<std::uint32_t> opaque = Styled(Style(6, 255, 255), w, h, picture);
    EXPECT_EQ(Alpha(opaque, w, 0, 0), 255u);  // the vignette cuts no corner
    const std::vector<std::uint32_t> almost = Styled(Style(6, 255, 254), w, h, picture);
    EXPECT_EQ(Alpha(almost, w, 0, 0), 0u);
    EXPECT_EQ(Alpha(almost, w, 15, 10), 255u);
    // A style outside 0..6 never reaches the track; here it counts as uniform.
    const std::vector<std::uint32_t> zero = Styled(Style(0, 0, 255), w, h, picture);
    for (const std::uint32_t p : zero) ASSERT_EQ(p >> 24, 0u);
}

TEST(StampStyle, EveryPixelMatchesTheTableOfStyles) {
    struct Size {
        int w, h;
    };
    struct Opacities {
        std::uint8_t t1, t2;
    };
    // Equal opacities below 255 stay a fade: (1 - t) x 100 + 100 x t falls
    // just short of 100 for some t, and the alpha is 99 there.
    const Size sizes[] = {{1, 1}, {2, 3}, {7, 5}, {100, 50}, {33, 64}, {640, 3}};
    const Opacities opacities[] = {{255, 10}, {0, 255}, {100, 100}, {255, 254}, {37, 200}};
    bool sawShortfall = false;
    for (const Size size : sizes)
        for (const Opacities o : opacities)
            for (std::int32_t style = 0; style <= 6; ++style) {
                const StampStyle s = Style(style, o.t1, o.t2);
                const std::vector<std::uint32_t> px = Styled(s, size.w, size.h, Picture(size.w, size.h));
                for (int y = 0; y < size.h; ++y)
                    for (int x = 0; x < size.w; ++x) {
                        const std::uint32_t a = Alpha(px, size.w, x, y);
                        ASSERT_EQ(a, TableAlpha(s, x, y, size.w, size.h))
                            << "style " << style << " " << size.w << " x " << size.h << " opacities " << int(o.t1)
                            << ", " << int(o.t2) << " at " << x << ", " << y;
                        if (o.t1 == 100 && o.t2 == 100 && a == 99) sawShortfall = true;
                    }
            }
    EXPECT_TRUE(sawShortfall);
}

TEST(StampStyle, TheKeyColourComparesColourOnly) {
    const int w = 4, h = 1;
    std::vector<std::uint32_t> px = {0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFEu, 0xFF123456u};
    StampStyle s = Style(0);
    s.UseMaskColor = true;  // the default key: white
    const std::vector<std::uint32_t> keyed = Styled(s, w, h, px);
    EXPECT_EQ(keyed, (std::vector<std::uint32_t>{0x00FFFFFFu, 0x00FFFFFFu, 0xFFFFFFFEu, 0xFF123456u}));
    s.MaskColor = 0x00123456u;  // its alpha is not looked at
    EXPECT_EQ(Styled(s, w, h, px), (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x00123456u}));
    // The key wins over a fade.
    s.Style = 2;
    EXPECT_EQ(Styled(s, w, h, px)[3] >> 24, 0u);
}

TEST(StampStyle, RestylingBackAndForthGivesTheSameAlphas) {
    const int w = 50, h = 40;
    std::vector<std::uint32_t> px = Picture(w, h);
    for (std::size_t i = 0; i < px.size(); i += 7) px[i] = 0x12FFFFFFu;  // some white pixels
    StampStyle s = Style(5, 220, 30);
    ApplyStampStyle(s, px.data(), w, h);
    const std::vector<std::uint32_t> first = px;
    s.UseMaskColor = true;
    ApplyStampStyle(s, px.data(), w, h);
    EXPECT_NE(px, first);
    s.MaskColor = 0xFF000000u;
    ApplyStampStyle(s, px.data(), w, h);
    s.Style = 1;
    s.Transparency1 = 0;
    ApplyStampStyle(s, px.data(), w, h);
    s = Style(5, 220, 30);
    ApplyStampStyle(s, px.data(), w, h);
    EXPECT_EQ(px, first);
}

TEST(StampStyle, TheResultDoesNotDependOnTheThreads) {
    const int w = 1500, h = 900;
    const std::vector<std::uint32_t> picture = Picture(w, h);
    for (std::int32_t style : {1, 3, 6}) {
        const std::vector<std::uint32_t> shared = Styled(Style(style), w, h, picture);
        img::ScopedMaxThreads one(1);
        EXPECT_EQ(Styled(Style(style), w, h, picture), shared) << style;
    }
}

}  // namespace
}  // namespace orv
