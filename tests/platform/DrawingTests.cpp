// Pixel tests of the shape calls of Graphics: coverage rules, pens and
// dashes, fill modes, clip and transforms, the RGB24 target and degenerate
// input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv::img {
namespace {

constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Red = 0xFFFF0000;

std::uint32_t At(const Bitmap& b, int x, int y) {
    std::uint32_t v = 0;
    b.GetPixel(x, y, &v);
    return v;
}

struct Canvas {
    std::unique_ptr<Bitmap> bmp;
    Graphics g;
    explicit Canvas(int w, int h, std::uint32_t bg = White, PixelFormat f = PixelFormat::Argb32)
        : bmp(Bitmap::Create(w, h, f)), g(bmp.get()) {
        g.Clear(bg);
    }
    // The pixels that differ from the colour, as a set of (x, y) in row order.
    std::vector<std::pair<int, int>> Changed(std::uint32_t bg = White) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < bmp->Height(); ++y)
            for (int x = 0; x < bmp->Width(); ++x)
                if (At(*bmp, x, y) != bg) out.emplace_back(x, y);
        return out;
    }
    std::vector<std::uint8_t> Bytes() const { return {bmp->Bits(), bmp->Bits() + bmp->ByteSize()}; }
};

// Every pixel in [x0, x1) x [y0, y1), in row order.
std::vector<std::pair<int, int>> Block(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.emplace_back(x, y);
    return out;
}

// Lengths of the alternating runs of changed and unchanged pixels along a
// row, starting at x0 with a changed run.
std::vector<int> Runs(const Bitmap& b, int y, int x0, int x1) {
    std::vector<int> runs;
    bool on = true;
    int len = 0;
    for (int x = x0; x < x1; ++x) {
        const bool c = At(b, x, y) != White;
        if (c == on) {
            ++len;
        } else {
            runs.push_back(len);
            on = c;
            len = 1;
        }
    }
    runs.push_back(len);
    return runs;
}

// ------------------------------------------------------------ fills

struct RectCase {
    Rect rect;
    Rect expected;  // in the 20 x 12 bitmap
};

class FillRectangleBounds : public ::testing::TestWithParam<RectCase> {};

TEST_P(FillRectangleBounds, CoversExactlyTheHalfOpenRectangle) {
    const RectCase& c = GetParam();
    // Over a patterned background a translucent colour blends exactly and
    // every pixel outside keeps its bytes.
    Canvas k(20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) k.bmp->SetPixel(x, y, 0xFF000000u | std::uint32_t(x * 10) << 8 | std::uint32_t(y * 20));
    Canvas before(20, 12);
    std::memcpy(before.bmp->Bits(), k.bmp->Bits(), k.bmp->ByteSize());
    const std::uint32_t color = 0x80FF4020;
    ASSERT_EQ(k.g.FillRectangle(SolidBrush(color), c.rect), Status::Ok);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= c.expected.X && x < c.expected.X + c.expected.Width && y >= c.expected.Y &&
                                y < c.expected.Y + c.expected.Height;
            const std::uint32_t old = At(*before.bmp, x, y);
            EXPECT_EQ(At(*k.bmp, x, y), inside ? BlendSourceOver(color, old) : old) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Rects, FillRectangleBounds,
                         ::testing::Values(RectCase{{2, 3, 5, 4}, {2, 3, 5, 4}}, RectCase{{-3, -2, 6, 5}, {0, 0, 3, 3}},
                                           RectCase{{15, 8, 100, 100}, {15, 8, 5, 4}}, RectCase{{4, 4, 1, 1}, {4, 4, 1, 1}},
                                           RectCase{{4, 4, 0, 5}, {0, 0, 0, 0}}, RectCase{{4, 4, 5, -2}, {0, 0, 0, 0}},
                                           RectCase{{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
                                           RectCase{{-1000000000, 5, 2000000000, 2}, {0, 5, 20, 2}}));

TEST(DrawingFill, PentagramCentreStaysEmptyWithAlternateFill) {
    // Star points in drawing order: every second vertex of a pentagon.
    Point star[5];
    for (int i = 0; i < 5; ++i) {
        const double a = -3.14159265358979 / 2 + i * 4 * 3.14159265358979 / 5;
        star[i] = Point{static_cast<int>(std::lround(40 + 30 * std::cos(a))), static_cast<int>(std::lround(40 + 30 * std::sin(a)))};
    }
    for (const FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
        Canvas k(80, 80);
        ASSERT_EQ(k.g.FillPolygon(SolidBrush(Red), star, 5, mode), Status::Ok);
        EXPECT_EQ(At(*k.bmp, 40, 41), mode == FillMode::Alternate ? White : Red);
        EXPECT_EQ(At(*k.bmp, 40, 15), Red);  // inside the top point
        EXPECT_EQ(At(*k.bmp, 40, 5), White);
        EXPECT_EQ(At(*k.bmp, 5, 5), White);
    }
}

TEST(DrawingFill, EllipseAndPieStayInsideTheirRectangle) {
    Canvas k(60, 40);
    ASSERT_EQ(k.g.FillEllipse(SolidBrush(Red), Rect{10, 5, 40, 30}), Status::Ok);
    for (const auto& [x, y] : k.Changed()) {
        const double dx = (x - 30) / 20.0, dy = (y - 20) / 15.0;
        EXPECT_LE(dx * dx + dy * dy, 1.0 + 1e-9) << x << "," << y;
    }
    EXPECT_EQ(At(*k.bmp, 30, 20), Red);
    EXPECT_EQ(At(*k.bmp, 11, 20), Red);
    EXPECT_EQ(At(*k.bmp, 30, 6), Red);

    // A quarter pie from 0 to 90 degrees is the lower right quarter.
    Canvas p(60, 40);
    ASSERT_EQ(p.g.FillPie(SolidBrush(Red), Rect{10, 5, 40, 30}, 0, 90), Status::Ok);
    EXPECT_EQ(At(*p.bmp, 40, 28), Red);
    for (const auto& [x, y] : p.Changed()) {
        EXPECT_GE(x, 30);
        EXPECT_GE(y, 20);
    }
}

TEST(DrawingFill, ClosedCurveThroughThePoints) {
    const Point pts[4] = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};
    Canvas k(60, 50);
    ASSERT_EQ(k.g.FillClosedCurve(SolidBrush(Red), pts, 4), Status::Ok);
    EXPECT_EQ(At(*k.bmp, 30, 25), Red);
    // A curve with tension 0 is the polygon itself.
    Canvas a(60, 50), b(60, 50);
    a.g.FillClosedCurve(SolidBrush(Red), pts, 4, 0.0f);
    b.g.FillPolygon(SolidBrush(Red), pts, 4);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    // The spline bulges outside the polygon with tension 0.5.
    EXPECT_NE(k.Bytes(), b.Bytes());
}

// ------------------------------------------------------------ lines and pens

struct LineCase {
    const char* name;
    float width;
    Point a, b;
    Rect expected;  // the changed pixels form this block
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, CoverTheirPixels) {
    const LineCase& c = GetParam();
    Canvas k(30, 30);
    ASSERT_EQ(k.g.DrawLine(Pen(Red, c.width), c.a.X, c.a.Y, c.b.X, c.b.Y), Status::Ok);
    EXPECT_EQ(k.Changed(), Block(c.expected.X, c.expected.Y, c.expected.X + c.expected.Width, c.expected.Y + c.expected.Height));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    ::testing::Values(LineCase{"Horizontal", 1, {2, 10}, {12, 10}, {2, 10, 10, 1}},
                      LineCase{"HorizontalBackwards", 1, {12, 10}, {2, 10}, {2, 10, 10, 1}},
                      LineCase{"Vertical", 1, {5, 3}, {5, 20}, {5, 3, 1, 17}},
                      LineCase{"Thin", 0.25f, {2, 10}, {12, 10}, {2, 10, 10, 1}},
                      LineCase{"ZeroWidth", 0, {5, 3}, {5, 20}, {5, 3, 1, 17}},
                      LineCase{"Width2", 2, {2, 10}, {12, 10}, {2, 9, 10, 2}},
                      LineCase{"Width3", 3, {2, 10}, {12, 10}, {2, 9, 10, 3}},
                      LineCase{"OffTheBitmap", 1, {2, -4}, {12, -4}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingPen, OnePixelPensDrawOnePixelPerStep) {
    // Slanted lines of a pen of one pixel or less: one pixel in every column
    // an x-major line crosses, one in every row of a y-major line.
    struct Case {
        Point a, b;
        float width;
    };
    for (const Case& c : {Case{{2, 3}, {40, 20}, 1}, Case{{3, 2}, {25, 40}, 1}, Case{{2, 2}, {38, 38}, 0.5f},
                          Case{{40, 5}, {2, 30}, 1}}) {
        Canvas k(45, 45);
        ASSERT_EQ(k.g.DrawLine(Pen(Red, c.width), c.a.X, c.a.Y, c.b.X, c.b.Y), Status::Ok);
        const bool xMajor = std::abs(c.b.X - c.a.X) >= std::abs(c.b.Y - c.a.Y);
        std::vector<int> perStep(45, 0);
        for (const auto& [x, y] : k.Changed()) ++perStep[static_cast<std::size_t>(xMajor ? x : y)];
        const int lo = xMajor ? std::min(c.a.X, c.b.X) : std::min(c.a.Y, c.b.Y);
        const int hi = xMajor ? std::max(c.a.X, c.b.X) : std::max(c.a.Y, c.b.Y);
        for (int i = 0; i < 45; ++i)
            EXPECT_EQ(perStep[static_cast<std::size_t>(i)], i >= lo && i < hi ? 1 : 0) << "step " << i << " of " << c.a.X << "," << c.a.Y;
    }
    // Corners of a one-pixel polyline close.
    const Point corner[3] = {{2, 2}, {12, 2}, {12, 9}};
    Canvas k(20, 12);
    ASSERT_EQ(k.g.DrawLines(Pen(Red, 1), corner, 3), Status::Ok);
    std::vector<std::pair<int, int>> expected = Block(2, 2, 13, 3);
    for (const auto& p : Block(12, 3, 13, 9)) expected.push_back(p);
    EXPECT_EQ(k.Changed(), expected);
}

TEST(DrawingPen, RectangleOutlineExtent) {
    for (const float w : {1.0f, 3.0f}) {
        Canvas k(30, 30);
        ASSERT_EQ(k.g.DrawRectangle(Pen(Red, w), Rect{5, 6, 10, 8}), Status::Ok);
        const int grow = static_cast<int>(w) / 2;
        // Columns 5..15 and rows 6..14 for a 1-pixel pen, with mitred corners.
        std::vector<std::pair<int, int>> expected;
        for (const auto& p : Block(5 - grow, 6 - grow, 16 + grow, 15 + grow))
            if (!(p.first > 5 + grow && p.first < 15 - grow && p.second > 6 + grow && p.second < 14 - grow))
                expected.push_back(p);
        EXPECT_EQ(k.Changed(), expected) << "width " << w;
    }
}

TEST(DrawingPen, OnePathBlendsOverlapsOnce) {
    // Two overlapping rectangles in one call: a translucent pen blends once
    // where their outlines cross.
    const Rect rects[2] = {{5, 5, 10, 10}, {10, 10, 10, 10}};
    Canvas k(30, 30);
    const std::uint32_t c = 0x80FF0000;
    ASSERT_EQ(k.g.DrawRectangles(Pen(c, 1), rects, 2), Status::Ok);
    EXPECT_EQ(At(*k.bmp, 15, 10), BlendSourceOver(c, White));  // crossing of the two outlines
    EXPECT_EQ(At(*k.bmp, 5, 5), BlendSourceOver(c, White));
    EXPECT_EQ(At(*k.bmp, 12, 12), White);
}

// Dash arrays as the pen settings hand them over: {4w, w} and so on, which
// the pen scales by its width once more.
struct DashCase {
    int style;
    float width;
};

class Dashes : public ::testing::TestWithParam<DashCase> {};

TEST_P(Dashes, RunLengthsAlongALongLine) {
    const DashCase& c = GetParam();
    const std::vector<std::vector<float>> units = {{4, 1}, {2, 1}, {4, 1, 2, 1}, {4, 1, 2, 1, 2, 1}};
    const std::vector<float>& u = units[static_cast<std::size_t>(c.style - 1)];
    std::vector<float> dashes;
    for (const float v : u) dashes.push_back(v * c.width);
    Pen pen(Red, c.width);
    ASSERT_EQ(pen.SetDashPattern(dashes), Status::Ok);
    Canvas k(420, 20);
    ASSERT_EQ(k.g.DrawLine(pen, 0, 10, 400, 10), Status::Ok);
    const std::vector<int> runs = Runs(*k.bmp, 10, 0, 400);
    ASSERT_GT(runs.size(), 2 * u.size());
    for (std::size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i], static_cast<int>(u[i % u.size()] * c.width * c.width)) << "run " << i;
    // The dashes keep the pen's width across the line.
    const int half = static_cast<int>(c.width) / 2;
    EXPECT_EQ(At(*k.bmp, 1, 10 - half), Red);
    EXPECT_EQ(At(*k.bmp, 1, 10 + half), Red);
    EXPECT_EQ(At(*k.bmp, 1, 10 - half - 1), White);
    EXPECT_EQ(At(*k.bmp, 1, 10 + half + 1), White);
}

INSTANTIATE_TEST_SUITE_P(Styles, Dashes,
                         ::testing::Values(DashCase{1, 1}, DashCase{2, 1}, DashCase{3, 1}, DashCase{4, 1}, DashCase{1, 3},
                                           DashCase{2, 3}, DashCase{3, 3}, DashCase{4, 3}));

TEST(DrawingPen, DashOffsetIsInPenWidths) {
    Pen pen(Red, 2);
    ASSERT_EQ(pen.SetDashPattern({4, 2}), Status::Ok);  // dashes of 8, gaps of 4
    pen.SetDashOffset(1);                              // starts 2 pixels into the first dash
    Canvas k(100, 20);
    k.g.DrawLine(pen, 0, 10, 90, 10);
    const std::vector<int> runs = Runs(*k.bmp, 10, 0, 90);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0], 6);
    EXPECT_EQ(runs[1], 4);
    EXPECT_EQ(runs[2], 8);
}

// A brush whose colour depends on the device column, to see that a pen made
// from a brush paints with it.
class ColumnBrush final : public Brush {
public:
    BrushKind Kind() const override { return BrushKind::Texture; }
    std::unique_ptr<Brush> Clone() const override { return std::make_unique<ColumnBrush>(); }
    void Span(int x, int, int count, const Matrix&, std::uint32_t* out) const override {
        for (int i = 0; i < count; ++i) out[i] = ((x + i) & 1) ? 0xFF0000FFu : 0xFF00FF00u;
    }
};

TEST(DrawingPen, PenFromABrushPaintsWithTheBrush) {
    Canvas k(30, 10);
    const Pen pen(ColumnBrush(), 3);
    ASSERT_EQ(k.g.DrawLine(pen, 2, 5, 20, 5), Status::Ok);
    for (int x = 2; x < 20; ++x)
        for (int y = 4; y <= 6; ++y) EXPECT_EQ(At(*k.bmp, x, y), (x & 1) ? 0xFF0000FFu : 0xFF00FF00u) << x << "," << y;
    EXPECT_EQ(At(*k.bmp, 20, 5), White);
    EXPECT_EQ(At(*k.bmp, 10, 3), White);
}

TEST(DrawingPen, StripedFrameFromAHatchPen) {
    // The frame of the stamp and region tracks: a width-3 pen of a forward
    // diagonal hatch, white on red.
    const std::unique_ptr<HatchBrush> hatch = HatchBrush::Create(2, 0xFFFFFFFF, 0xFFFF0000);
    ASSERT_TRUE(hatch);
    Canvas k(40, 30, 0xFF000000);
    ASSERT_EQ(k.g.DrawRectangle(Pen(*hatch, 3), Rect{5, 5, 25, 15}), Status::Ok);
    int white = 0, red = 0;
    for (const auto& [x, y] : k.Changed(0xFF000000)) {
        const std::uint32_t v = At(*k.bmp, x, y);
        // Device-aligned pattern: the colour is the pattern's at (x mod 8, y mod 8).
        const bool fore = (HatchBrush::PatternRow(2, y & 7) >> (7 - (x & 7))) & 1;
        EXPECT_EQ(v, fore ? 0xFFFFFFFFu : 0xFFFF0000u) << x << "," << y;
        (fore ? white : red)++;
        EXPECT_TRUE(x <= 6 || x >= 29 || y <= 6 || y >= 19) << x << "," << y;
    }
    EXPECT_GT(white, 10);
    EXPECT_GT(red, 10);
}

TEST(DrawingPen, ArcAnglesAreMeasuredOnTheEllipseAsDrawn) {
    // On a wide ellipse the point in the direction of 40..50 degrees lies
    // well away from the parameter angle 40..50 (about 23..31 degrees).
    Canvas k(220, 120);
    ASSERT_EQ(k.g.DrawArc(Pen(Red, 1), Rect{10, 10, 200, 100}, 40, 10), Status::Ok);
    const auto changed = k.Changed();
    ASSERT_FALSE(changed.empty());
    for (const auto& [x, y] : changed) {
        const double a = std::atan2(y - 60.0, x - 110.0) * 180 / 3.14159265358979;
        EXPECT_GT(a, 38.0) << x << "," << y;
        EXPECT_LT(a, 52.0) << x << "," << y;
    }
}

TEST(DrawingPen, CurvesPassThroughTheirPoints) {
    const Point pts[4] = {{5, 30}, {25, 5}, {45, 30}, {65, 8}};
    Canvas k(70, 40);
    ASSERT_EQ(k.g.DrawCurve(Pen(Red, 3), pts, 4), Status::Ok);
    for (const Point& p : pts) EXPECT_EQ(At(*k.bmp, p.X == 65 ? 64 : p.X, p.Y), Red) << p.X;
    // Tension 0 gives the polyline.
    Canvas a(70, 40), b(70, 40);
    a.g.DrawCurve(Pen(Red, 1), pts, 4, 0.0f);
    b.g.DrawLines(Pen(Red, 1), pts, 4);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    // A Bezier with its control points on the chord is the straight line.
    const Point straight[4] = {{5, 10}, {15, 10}, {35, 10}, {60, 10}};
    Canvas c(70, 40);
    ASSERT_EQ(c.g.DrawBeziers(Pen(Red, 1), straight, 4), Status::Ok);
    EXPECT_EQ(c.Changed(), Block(5, 10, 60, 11));
}

// ------------------------------------------------------------ clip, transform, state

TEST(DrawingState, ClipLimitsEveryShape) {
    Canvas k(40, 40);
    k.g.SetClip(Rect{10, 12, 8, 6});
    k.g.FillRectangle(SolidBrush(Red), Rect{0, 0, 40, 40});
    k.g.FillEllipse(SolidBrush(Red), Rect{0, 0, 40, 40});
    k.g.DrawLine(Pen(Red, 5), 0, 0, 40, 40);
    EXPECT_EQ(k.Changed(), Block(10, 12, 18, 18));
    k.g.ResetClip();
    k.g.DrawLine(Pen(Red, 1), 0, 30, 40, 30);
    EXPECT_EQ(At(*k.bmp, 0, 30), Red);
}

TEST(DrawingState, TranslateAndScaleMoveTheShape) {
    Canvas k(40, 40);
    k.g.TranslateTransform(10, 5);
    k.g.ScaleTransform(2, 3);  // applies first: (x, y) -> (2x + 10, 3y + 5)
    ASSERT_EQ(k.g.FillRectangle(SolidBrush(Red), Rect{1, 1, 3, 2}), Status::Ok);
    EXPECT_EQ(k.Changed(), Block(12, 8, 18, 14));
    // The pen width is in world units: a line along x at scale 3 in y is 3 pixels thick.
    Canvas l(40, 40);
    l.g.ScaleTransform(1, 3);
    l.g.DrawLine(Pen(Red, 1), 2, 5, 20, 5);
    EXPECT_EQ(l.Changed(), Block(2, 14, 20, 17));
}

TEST(DrawingState, RotationAboutAPointUsesTheMask) {
    // A quarter turn about (10.25, 10.25) maps (x, y) to (20.5 - y, x): the
    // rectangle [4, 9) x [2, 5) lands on [15.5, 18.5) x [4, 9).
    Canvas k(30, 30);
    k.g.RotateTransform(90, PointF{10.25f, 10.25f});
    ASSERT_EQ(k.g.FillRectangle(SolidBrush(Red), Rect{4, 2, 5, 3}), Status::Ok);
    EXPECT_EQ(k.Changed(), Block(16, 4, 19, 9));
    // The same through the ellipse path: its centre moves with the turn.
    Canvas e(30, 30);
    e.g.RotateTransform(90, PointF{10.25f, 10.25f});
    e.g.FillEllipse(SolidBrush(Red), Rect{2, 2, 6, 6});
    EXPECT_EQ(At(*e.bmp, 15, 5), Red);
    EXPECT_EQ(At(*e.bmp, 5, 5), White);
}

TEST(DrawingState, SaveAndRestoreBringBackTransformAndClip) {
    Canvas k(40, 40);
    const unsigned token = k.g.Save();
    k.g.TranslateTransform(20, 20);
    k.g.SetClip(Rect{0, 0, 5, 5});  // world coordinates: device (20, 20, 5, 5)
    k.g.FillRectangle(SolidBrush(Red), Rect{0, 0, 40, 40});
    EXPECT_EQ(k.Changed(), Block(20, 20, 25, 25));
    k.g.Restore(token);
    EXPECT_TRUE(k.g.Transform().IsIdentity());
    k.g.FillRectangle(SolidBrush(Red), Rect{0, 0, 2, 2});
    EXPECT_EQ(At(*k.bmp, 0, 0), Red);
    EXPECT_EQ(At(*k.bmp, 1, 1), Red);
}

TEST(DrawingState, ResultDoesNotDependOnThreads) {
    auto draw = [](Canvas& k) {
        Point pts[6] = {{3, 200}, {150, 4}, {297, 180}, {20, 60}, {280, 60}, {150, 296}};
        k.g.FillPolygon(SolidBrush(0x8000FF00), pts, 6);
        k.g.DrawEllipse(Pen(0xC00000FF, 4), Rect{10, 10, 280, 270});
    };
    Canvas a(300, 300), b(300, 300);
    draw(a);
    {
        ScopedMaxThreads one(1);
        draw(b);
    }
    EXPECT_EQ(a.Bytes(), b.Bytes());
}

TEST(DrawingState, NoShapeLeavesTheClipUnderAnyTransform) {
    // Shapes of every kind, wild and tame, under turned, scaled and shifted
    // transforms: the pixels outside the clip keep their bytes.
    std::uint32_t seed = 2024;
    auto next = [&](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    const Rect clip{9, 7, 20, 15};
    int drawn = 0;  // rounds that changed a pixel: the sweep is not idle
    for (int round = 0; round < 120; ++round) {
        Canvas k(40, 30);
        k.g.TranslateTransform(static_cast<float>(next(-20, 20)), static_cast<float>(next(-20, 20)));
        k.g.RotateTransform(static_cast<float>(next(0, 359)), PointF{20, 15});
        k.g.ScaleTransform(next(1, 40) / 10.0f, next(1, 40) / 10.0f);
        // The clip is given in device pixels: set it before any transform.
        Graphics& g = k.g;
        const Matrix m = g.Transform();
        g.ResetTransform();
        g.SetClip(clip);
        g.SetTransform(m);
        const int big = round % 4 == 0 ? 2000000000 : 60;
        Point pts[7];
        for (Point& p : pts) p = Point{next(-big / 2, big / 2), next(-big / 2, big / 2)};
        const Rect r{pts[0].X, pts[0].Y, next(-5, 80), next(-5, 80)};
        Pen pen(0xC0FF0000, next(0, 9) / 2.0f);
        if (round % 3 == 0) pen.SetDashPattern({static_cast<float>(next(1, 4)), 1.5f});
        const SolidBrush brush(0x800000FF);
        switch (round % 8) {
            case 0: g.DrawLines(pen, pts, 7); break;
            case 1: g.FillPolygon(brush, pts, 7, FillMode::Winding); break;
            case 2: g.DrawCurve(pen, pts, 7); break;
            case 3: g.FillClosedCurve(brush, pts, 7); break;
            case 4: g.DrawBeziers(pen, pts, 7); break;
            case 5: g.DrawPie(pen, r, static_cast<float>(next(-400, 400)), static_cast<float>(next(-400, 400))); break;
            case 6: g.FillEllipse(brush, r); break;
            default: g.FillRectangle(brush, r); g.DrawRectangle(pen, r); break;
        }
        drawn += k.Changed().empty() ? 0 : 1;
        for (const auto& [x, y] : k.Changed())
            ASSERT_TRUE(x >= clip.X && x < clip.X + clip.Width && y >= clip.Y && y < clip.Y + clip.Height)
                << "round " << round << " pixel " << x << "," << y;
    }
    EXPECT_GT(drawn, 25);
}

// ------------------------------------------------------------ targets

TEST(DrawingTarget, Rgb24BlendsAgainstOpaquePixels) {
    Canvas k(16, 8, 0xFF204060, PixelFormat::Rgb24);
    const std::uint32_t c = 0x80FF8000;
    ASSERT_EQ(k.g.FillRectangle(SolidBrush(c), Rect{2, 1, 4, 3}), Status::Ok);
    ASSERT_EQ(k.g.FillEllipse(SolidBrush(Red), Rect{8, 1, 6, 6}), Status::Ok);
    const std::uint32_t blended = BlendSourceOver(c, 0xFF204060) | 0xFF000000u;
    EXPECT_EQ(At(*k.bmp, 2, 1), blended);
    EXPECT_EQ(At(*k.bmp, 5, 3), blended);
    EXPECT_EQ(At(*k.bmp, 6, 3), 0xFF204060u);
    EXPECT_EQ(At(*k.bmp, 11, 4), 0xFFFF0000u);
    EXPECT_EQ(At(*k.bmp, 8, 1), 0xFF204060u);
}

TEST(DrawingTarget, LockedOrMissingTargetIsRefused) {
    Canvas k(8, 8);
    BitmapData data;
    ASSERT_EQ(k.bmp->LockBits(LockMode::Read, PixelFormat::Argb32, &data), Status::Ok);
    EXPECT_EQ(k.g.DrawLine(Pen(Red, 1), 0, 0, 7, 7), Status::WrongState);
    EXPECT_EQ(k.g.FillRectangle(SolidBrush(Red), Rect{0, 0, 4, 4}), Status::WrongState);
    EXPECT_EQ(k.g.LastStatus(), Status::WrongState);
    k.bmp->UnlockBits(&data);
    Graphics none(nullptr);
    EXPECT_EQ(none.FillEllipse(SolidBrush(Red), Rect{0, 0, 4, 4}), Status::InvalidParameter);
}

// ------------------------------------------------------------ degenerate input

struct DegenerateCase {
    const char* name;
    std::function<Status(Graphics&)> draw;
    Status status;
};

class Degenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(Degenerate, DrawsNothing) {
    const DegenerateCase& c = GetParam();
    Canvas k(20, 20);
    EXPECT_EQ(c.draw(k.g), c.status);
    EXPECT_EQ(k.g.LastStatus(), c.status);
    EXPECT_TRUE(k.Changed().empty());
}

const Pen& RedPen() {
    static const Pen pen(Red, 1);
    return pen;
}

const Point FivePoints[5] = {{1, 1}, {5, 9}, {9, 1}, {13, 9}, {17, 1}};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, Degenerate,
    ::testing::Values(
        DegenerateCase{"LinesOnePoint", [](Graphics& g) { return g.DrawLines(RedPen(), FivePoints, 1); }, Status::InvalidParameter},
        DegenerateCase{"LinesNoPoints", [](Graphics& g) { return g.DrawLines(RedPen(), nullptr, 3); }, Status::InvalidParameter},
        DegenerateCase{"BeziersFivePoints", [](Graphics& g) { return g.DrawBeziers(RedPen(), FivePoints, 5); }, Status::InvalidParameter},
        DegenerateCase{"BeziersOnePoint", [](Graphics& g) { return g.DrawBeziers(RedPen(), FivePoints, 1); }, Status::InvalidParameter},
        DegenerateCase{"CurveOnePoint", [](Graphics& g) { return g.DrawCurve(RedPen(), FivePoints, 1); }, Status::InvalidParameter},
        DegenerateCase{"ClosedCurveTwoPoints", [](Graphics& g) { return g.DrawClosedCurve(RedPen(), FivePoints, 2); }, Status::InvalidParameter},
        DegenerateCase{"FillClosedCurveNegativeCount", [](Graphics& g) { return g.FillClosedCurve(SolidBrush(Red), FivePoints, -3); }, Status::InvalidParameter},
        DegenerateCase{"PolygonOnePoint", [](Graphics& g) { return g.DrawPolygon(RedPen(), FivePoints, 1); }, Status::InvalidParameter},
        DegenerateCase{"FillPolygonTwoPoints", [](Graphics& g) { return g.FillPolygon(SolidBrush(Red), FivePoints, 2); }, Status::Ok},
        DegenerateCase{"RectanglesNone", [](Graphics& g) { return g.DrawRectangles(RedPen(), nullptr, 2); }, Status::InvalidParameter},
        DegenerateCase{"RectangleZeroWidth", [](Graphics& g) { return g.DrawRectangle(RedPen(), Rect{2, 2, 0, 5}); }, Status::Ok},
        DegenerateCase{"RectangleNegative", [](Graphics& g) { return g.DrawRectangle(RedPen(), Rect{12, 12, -5, -5}); }, Status::Ok},
        DegenerateCase{"EllipseZeroHeight", [](Graphics& g) { return g.DrawEllipse(RedPen(), Rect{2, 2, 10, 0}); }, Status::Ok},
        DegenerateCase{"FillEllipseNegative", [](Graphics& g) { return g.FillEllipse(SolidBrush(Red), Rect{2, 2, -10, 5}); }, Status::Ok},
        DegenerateCase{"PieZeroSize", [](Graphics& g) { return g.FillPie(SolidBrush(Red), Rect{2, 2, 0, 0}, 0, 90); }, Status::Ok},
        DegenerateCase{"ArcNaNStart", [](Graphics& g) { return g.DrawArc(RedPen(), Rect{2, 2, 10, 10}, NaN, 90); }, Status::InvalidParameter},
        DegenerateCase{"PieNaNSweep", [](Graphics& g) { return g.DrawPie(RedPen(), Rect{2, 2, 10, 10}, 0, NaN); }, Status::InvalidParameter},
        DegenerateCase{"ArcZeroSweep", [](Graphics& g) { return g.DrawArc(RedPen(), Rect{2, 2, 10, 10}, 30, 0); }, Status::Ok},
        DegenerateCase{"LineOfNoLength", [](Graphics& g) { return g.DrawLine(RedPen(), 5, 5, 5, 5); }, Status::Ok},
        DegenerateCase{"HugeEllipseAway", [](Graphics& g) { return g.FillEllipse(SolidBrush(Red), Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}); }, Status::Ok},
        DegenerateCase{"HugeLineAway", [](Graphics& g) { return g.DrawLine(RedPen(), INT_MIN, INT_MIN, INT_MAX, INT_MIN); }, Status::Ok},
        DegenerateCase{"HugeOutlineAround", [](Graphics& g) { return g.DrawRectangle(RedPen(), Rect{-2000000000, -2000000000, INT_MAX, INT_MAX}); }, Status::Ok},
        DegenerateCase{"NaNTransform", [](Graphics& g) { g.ScaleTransform(NaN, 1); return g.FillEllipse(SolidBrush(Red), Rect{2, 2, 10, 10}); }, Status::Ok},
        DegenerateCase{"SingularTransform", [](Graphics& g) { g.ScaleTransform(0, 1); return g.DrawLine(RedPen(), 0, 5, 10, 5); }, Status::Ok},
        DegenerateCase{"NaNPenWidth", [](Graphics& g) { return g.DrawLine(Pen(Red, NaN), 0, 5, 10, 5); }, Status::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingHuge, GeometryFarOutsideStillDrawsItsVisiblePart) {
    // A triangle whose corners are far away but which covers the bitmap.
    const Point tri[3] = {{-2000000000, -2000000000}, {2000000000, -10}, {-10, 2000000000}};
    Canvas k(20, 20);
    ASSERT_EQ(k.g.FillPolygon(SolidBrush(Red), tri, 3), Status::Ok);
    EXPECT_EQ(k.Changed(), Block(0, 0, 20, 20));
    // A horizontal line from far left to far right covers its whole row.
    Canvas l(20, 20);
    ASSERT_EQ(l.g.DrawLine(Pen(Red, 1), INT_MIN, 7, INT_MAX, 7), Status::Ok);
    EXPECT_EQ(l.Changed(), Block(0, 7, 20, 8));
}

TEST(DrawingHuge, DashesKeepTheirPhaseWhenTheLineIsCut) {
    // Starting 6 million pattern periods (2 million for the wide pen) to the
    // left, the dashes cross the bitmap where a line starting at 0 has them:
    // one-pixel pens are dashed by the shape code, wider ones by the
    // rasteriser, which picks the pattern up where the cut figure begins.
    for (const float width : {1.0f, 3.0f}) {
        SCOPED_TRACE(width);
        Pen pen(Red, width);
        ASSERT_EQ(pen.SetDashPattern({4, 1}), Status::Ok);
        Canvas far(60, 4), near(60, 4);
        ASSERT_EQ(far.g.DrawLine(pen, -30000000, 2, 60, 2), Status::Ok);
        ASSERT_EQ(near.g.DrawLine(pen, 0, 2, 60, 2), Status::Ok);
        EXPECT_EQ(far.Bytes(), near.Bytes());
        EXPECT_FALSE(near.Changed().empty());
        if (width == 3) {
            EXPECT_EQ(Runs(*near.bmp, 2, 0, 60), (std::vector<int>{12, 3, 12, 3, 12, 3, 12, 3}));
        }
    }
}

}  // namespace
}  // namespace orv::img
