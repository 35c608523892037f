// The freehand tracks on their own: the 8-connected stamp path and its walk,
// the raw samples of the brush stroke, the spray's bursts from the shared
// generator, the nib geometry, and what the brush, eraser and spray draw
// and preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/crt/Crt.h"
#include "tests/FailingAllocations.h"
#include "tracks/FreehandTracks.h"

namespace orv {
namespace {

using Points = std::vector<img::Point>;

Points Walk(img::Point a, img::Point b) {
    PointArray path;
    AppendStampWalk(path, a, b);
    return Points(path.Data(), path.Data() + path.Count());
}

Points StampPath(const CStrokeTrack& t) { return Points(t.StampPoints(), t.StampPoints() + t.StampCount()); }
Points RawPoints(const CPointTrack& t) { return Points(t.Points(), t.Points() + t.Count()); }

TEST(StampWalk, StepsToTheNeighbourNearestTheLine) {
    struct Case {
        img::Point a, b;
        Points path;
    };
    const Case cases[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{0, 0}, {1, 0}, {{0, 0}, {1, 0}}},
        {{5, 5}, {5, 2}, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}},
        {{0, 0}, {-2, -2}, {{0, 0}, {-1, -1}, {-2, -2}}},
        // A tie between up and up-right goes to up, the earlier neighbour.
        {{0, 0}, {1, -2}, {{0, 0}, {0, -1}, {1, -2}}},
        {{2, 1}, {-2, 3}, {{2, 1}, {1, 1}, {0, 2}, {-1, 2}, {-2, 3}}},
    };
    for (const Case& k : cases) EXPECT_EQ(Walk(k.a, k.b), k.path) << k.a.X << "," << k.a.Y << " to " << k.b.X << "," << k.b.Y;
}

TEST(StampWalk, EveryWalkIsEightConnectedEndsAtBAndTakesTheFewestSteps) {
    for (const img::Point a : {img::Point{0, 0}, img::Point{7, -3}, img::Point{-300, 451}}) {
        for (int dy = -13; dy <= 13; ++dy)
            for (int dx = -13; dx <= 13; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const img::Point b{a.X + dx, a.Y + dy};
                const Points path = Walk(a, b);
                ASSERT_EQ(path.front(), a);
                ASSERT_EQ(path.back(), b);
                ASSERT_EQ(path.size(), static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)) + 1))
                    << dx << "," << dy;
                for (std::size_t i = 1; i < path.size(); ++i) {
                    ASSERT_LE(std::abs(path[i].X - path[i - 1].X), 1);
                    ASSERT_LE(std::abs(path[i].Y - path[i - 1].Y), 1);
                    ASSERT_NE(path[i], path[i - 1]);
                }
            }
    }
}

TEST(StampWalk, EndsAlsoAcrossTheWholeCoordinateRange) {
    struct Case {
        img::Point a, b;
    };
    for (const Case k : {Case{{INT32_MAX - 2, INT32_MIN}, {INT32_MAX, INT32_MIN + 3}},
                         Case{{INT32_MIN, INT32_MAX}, {INT32_MIN + 5, INT32_MAX - 1}},
                         Case{{-32768, -32768}, {32767, 32767}}, Case{{-32768, 32767}, {32767, -32760}},
                         Case{{INT32_MAX, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}}}) {
        const Points path = Walk(k.a, k.b);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), k.a);
        EXPECT_EQ(path.back(), k.b);
        const std::int64_t steps = std::max(std::llabs(std::int64_t{k.b.X} - k.a.X), std::llabs(std::int64_t{k.b.Y} - k.a.Y));
        EXPECT_EQ(static_cast<std::int64_t>(path.size()), steps + 1);
    }
}

TEST(StampWalk, APointTheArrayCannotTakeIsDroppedAndTheWalkGoesOn) {
    PointArray path;
    ASSERT_TRUE(path.Append({9, 9}));  // capacity 1
    // Growing to 2 fails; the walk's later points still arrive.
    test::ArmFailure(test::FailureKind::OperatorNew, 1);
    AppendStampWalk(path, {0, 0}, {3, 0});
    const bool failed = !test::FailurePending(test::FailureKind::OperatorNew);
    test::DisarmFailures();
    ASSERT_TRUE(failed);
    EXPECT_EQ(Points(path.Data(), path.Data() + path.Count()), (Points{{9, 9}, {1, 0}, {2, 0}, {3, 0}}));
}

// ---------------------------------------------------------------- the stroke

TEST(StrokeTrack, RawSamplesAndTheStampPathThroughThem) {
    BrushSettings brush;
    CStrokeTrack t(brush);
    EXPECT_EQ(t.NibStyle, 3);
    EXPECT_EQ(t.NibSize, 4);
    // The first sample starts the path, with nothing to join yet.
    EXPECT_FALSE(t.AppendPoint(0, 0));
    EXPECT_EQ(StampPath(t), (Points{{0, 0}}));
    EXPECT_FALSE(t.AppendPoint(0, 0));  // a repeat is no sample
    EXPECT_EQ(t.Count(), 1);
    EXPECT_TRUE(t.AppendPoint(3, 1));
    EXPECT_TRUE(t.AppendPoint(3, 4));
    EXPECT_EQ(RawPoints(t), (Points{{0, 0}, {3, 1}, {3, 4}}));
    EXPECT_EQ(StampPath(t), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}));
    // Back to an earlier sample: the path runs back over itself.
    EXPECT_TRUE(t.AppendPoint(3, 2));
    EXPECT_EQ(StampPath(t).size(), 9u);
    EXPECT_EQ(StampPath(t).back(), (img::Point{3, 2}));

    t.Reset();
    EXPECT_TRUE(t.PointListEmpty());
    EXPECT_EQ(t.StampCount(), 0);
    EXPECT_EQ(t.StampCapacity(), 0);
    // Reset keeps the tip.
    t.NibStyle = 5;
    t.Reset();
    EXPECT_EQ(t.NibStyle, 5);
}

TEST(StrokeTrack, TheEraserIsAStrokeOfSizeThreeInItsOwnColour) {
    BrushSettings brush;
    CEraserTrack t(brush, 0xFFFFFFFFu);
    EXPECT_EQ(t.NibSize, 3);
    EXPECT_EQ(t.Colour, 0xFFFFFFFFu);
    EXPECT_TRUE(t.HandlesVisible);
    t.AppendPoint(4, 4);
    t.AppendPoint(6, 4);
    EXPECT_EQ(StampPath(t), (Points{{4, 4}, {5, 4}, {6, 4}}));
}

TEST(NibGeometry, BarsSweepsAndSquares) {
    img::Point ends[2];
    img::Point quad[4];
    const img::Point c{10, 20};
    struct Case {
        std::int32_t style;
        img::Point e0, e1;
    };
    for (const Case k : {Case{0, {7, 20}, {13, 20}}, Case{1, {7, 17}, {13, 23}}, Case{2, {10, 17}, {10, 23}},
                         Case{3, {13, 17}, {7, 23}}}) {
        ASSERT_TRUE(NibBar(k.style, c, 3, ends));
        EXPECT_EQ(ends[0], k.e0) << k.style;
        EXPECT_EQ(ends[1], k.e1) << k.style;
        // The sweep from c to c + (5, 1) has the bar at c and the bar at the
        // end, going round the area.
        ASSERT_TRUE(NibSweep(k.style, c, {15, 21}, 3, quad));
        const Points at{quad[0], quad[1]}, back{quad[3], quad[2]};
        const img::Point shift{5, 1};
        for (int i = 0; i < 2; ++i) EXPECT_EQ((img::Point{back[i].X - shift.X, back[i].Y - shift.Y}), at[i]);
        EXPECT_TRUE((at == Points{k.e0, k.e1}) || (at == Points{k.e1, k.e0})) << k.style;
    }
    for (const std::int32_t style : {4, 5, 6, -1}) {
        EXPECT_FALSE(NibBar(style, c, 3, ends));
        EXPECT_FALSE(NibSweep(style, c, c, 3, quad));
    }
    EXPECT_EQ(NibSquareAt(c, 3), (img::Rect{7, 17, 7, 7}));
    EXPECT_EQ(NibSquareAt({INT32_MIN, 0}, 11).X, INT32_MIN);  // held to the range, not wrapped
}

// ---------------------------------------------------------------- drawing

constexpr std::uint32_t Paper = 0xFF808080u;  // grey: neither the tip colours nor black or white
constexpr std::uint32_t Black = 0xFF000000u;

struct Canvas {
    std::unique_ptr<img::Bitmap> bitmap = img::Bitmap::Create(60, 50);
    img::Graphics g{bitmap.get()};
    Canvas() { g.Clear(Paper); }
    std::uint32_t At(int x, int y) const {
        std::uint32_t v = 0;
        bitmap->GetPixel(x, y, &v);
        return v;
    }
    int Count(std::uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) n += At(x, y) == colour;
        return n;
    }
};

TEST(StrokeTrackDraw, ASingleSampleShowsTheBarOfItsNibOnly) {
    BrushSettings brush;
    brush.Color1 = 0x40123456u;  // drawn opaque
    const std::uint32_t tip = 0xFF123456u;
    CStrokeTrack t(brush);
    t.NibSize = 4;
    t.AppendPoint(30, 25);
    for (const std::int32_t style : {0, 2}) {
        Canvas c;
        t.NibStyle = style;
        t.Draw(c.g);
        for (int d = -3; d <= 3; ++d) EXPECT_EQ(style == 0 ? c.At(30 + d, 25) : c.At(30, 25 + d), tip) << style;
        EXPECT_EQ(c.At(style == 0 ? 36 : 30, style == 0 ? 25 : 31), Paper);
        EXPECT_EQ(c.At(style == 0 ? 30 : 31, style == 0 ? 26 : 25), Paper);
    }
    // A square or disc tip shows nothing for one sample (the preview is under the pointer).
    for (const std::int32_t style : {4, 5, 6}) {
        Canvas c;
        t.NibStyle = style;
        t.Draw(c.g);
        EXPECT_EQ(c.Count(Paper), 60 * 50) << style;
    }
}

TEST(StrokeTrackDraw, SquareAndDiscTipsStampEveryPointOfThePath) {
    BrushSettings brush;
    brush.Color1 = 0xFF2040A0u;
    CStrokeTrack t(brush);
    t.NibSize = 2;
    t.AppendPoint(10, 10);
    t.AppendPoint(30, 16);
    for (const std::int32_t style : {4, 5}) {
        Canvas c;
        t.NibStyle = style;
        t.Draw(c.g);
        std::vector<bool> inSquares(60 * 50, false);
        for (const img::Point p : StampPath(t))
            for (int y = p.Y - 2; y <= p.Y + 2; ++y)
                for (int x = p.X - 2; x <= p.X + 2; ++x) inSquares[static_cast<std::size_t>(y * 60 + x)] = true;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool painted = c.At(x, y) == 0xFF2040A0u;
                const bool covered = inSquares[static_cast<std::size_t>(y * 60 + x)];
                // The squares cover their union exactly; the discs stay inside it.
                ASSERT_EQ(painted, style == 4 ? covered : painted && covered) << style << ": " << x << "," << y;
            }
        // Every stamp shows at least its centre and the pixels next to it.
        for (const img::Point p : StampPath(t))
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                EXPECT_EQ(c.At(p.X + dx, p.Y + dy), 0xFF2040A0u) << style;
    }
}

TEST(StrokeTrackDraw, BarTipsSweepTheAreaBetweenSamples) {
    BrushSettings brush;
    brush.Color1 = 0xFF2040A0u;
    CStrokeTrack t(brush);
    t.NibSize = 5;
    t.NibStyle = 0;  // horizontal bar dragged straight down: a band 11 wide
    t.AppendPoint(30, 10);
    t.AppendPoint(30, 30);
    Canvas c;
    t.Draw(c.g);
    for (int y = 12; y <= 28; ++y) {
        for (int x = 26; x <= 34; ++x) ASSERT_EQ(c.At(x, y), 0xFF2040A0u) << x << "," << y;
        EXPECT_EQ(c.At(23, y), Paper);
        EXPECT_EQ(c.At(37, y), Paper);
    }
    EXPECT_EQ(c.At(30, 5), Paper);
    EXPECT_EQ(c.At(30, 35), Paper);
    // Nothing at all for an empty track.
    t.Reset();
    Canvas empty;
    t.Draw(empty.g);
    EXPECT_EQ(empty.Count(Paper), 60 * 50);
}

TEST(StrokeTrackDraw, TheEraserPaintsItsSquaresInItsColour) {
    BrushSettings brush;
    CEraserTrack t(brush, 0xFFFFFFFFu);
    Canvas none;
    t.Draw(none.g);
    EXPECT_EQ(none.Count(Paper), 60 * 50);
    t.AppendPoint(20, 20);
    Canvas one;
    t.Draw(one.g);
    EXPECT_EQ(one.Count(0xFFFFFFFFu), 7 * 7);
    EXPECT_EQ(one.At(17, 17), 0xFFFFFFFFu);
    EXPECT_EQ(one.At(23, 23), 0xFFFFFFFFu);
    t.AppendPoint(22, 20);
    Canvas two;
    t.Draw(two.g);
    EXPECT_EQ(two.Count(0xFFFFFFFFu), 9 * 7);
}

TEST(CursorPreview, TheBrushShowsItsTipWithCrosshairs) {
    BrushSettings brush;
    brush.Color1 = 0x10FF0000u;
    const std::uint32_t tip = 0xFFFF0000u;
    CStrokeTrack t(brush);
    t.NibSize = 6;
    const img::Point m{30, 25};
    {
        // Horizontal bar: the tip across, a dotted line down through it.
        Canvas c;
        t.NibStyle = 0;
        t.DrawPreview(c.g, m);
        for (int d = 1; d <= 5; ++d) {
            EXPECT_EQ(c.At(30 - d, 25), tip);
            EXPECT_EQ(c.At(30 + d, 25), tip);
        }
        int dots = 0;
        for (int y = 19; y <= 32; ++y) dots += c.At(30, y) == Black;
        EXPECT_GE(dots, 4);
        EXPECT_LE(dots, 9);  // dotted, not solid
        EXPECT_EQ(c.At(30, 17), Paper);
        EXPECT_EQ(c.At(20, 25), Paper);
    }
    {
        // Square: filled, with crosshairs reaching three pixels past it.
        Canvas c;
        t.NibStyle = 4;
        t.DrawPreview(c.g, m);
        EXPECT_EQ(c.At(25, 20), tip);
        EXPECT_EQ(c.At(35, 30), tip);
        EXPECT_EQ(c.At(23, 20), Paper);
        int outside = 0;
        for (int y = 16; y <= 18; ++y) outside += c.At(30, y) == Black;
        for (int x = 37; x <= 39; ++x) outside += c.At(x, 25) == Black;
        EXPECT_GE(outside, 2);
        EXPECT_EQ(c.At(30, 14), Paper);
    }
    for (const std::int32_t style : {6, -1}) {
        Canvas c;
        t.NibStyle = style;
        t.DrawPreview(c.g, m);
        EXPECT_EQ(c.Count(Paper), 60 * 50);
    }
}

TEST(CursorPreview, TheEraserShowsItsSquareOutlinedInBlack) {
    BrushSettings brush;
    CEraserTrack t(brush, 0xFFFFFFFFu);
    t.NibSize = 4;
    Canvas c;
    t.DrawPreview(c.g, {30, 25});
    // The square fills 26..34 x 21..29; its outline runs along 26 and 35,
    // 21 and 30, as outlines of a rectangle do.
    EXPECT_EQ(c.At(28, 22), 0xFFFFFFFFu);  // off the crosshairs, which cross the square
    EXPECT_EQ(c.At(27, 28), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(34, 24), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(26, 21), Black);
    EXPECT_EQ(c.At(35, 24), Black);
    EXPECT_EQ(c.At(28, 30), Black);
    EXPECT_EQ(c.At(20, 20), Paper);
    int beyond = 0;
    for (int y = 31; y <= 33; ++y) beyond += c.At(30, y) == Black;
    EXPECT_GE(beyond, 1);
}

// ---------------------------------------------------------------- spray

TEST(SprayTrack, BurstsAreAThirtySecondOfTheDisc) {
    EXPECT_EQ(CSprayTrack::BurstSize(8), 6);
    EXPECT_EQ(CSprayTrack::BurstSize(16), 25);
    EXPECT_EQ(CSprayTrack::BurstSize(50), 245);
    EXPECT_EQ(CSprayTrack::BurstSize(3), 0);
    PenSettings pen;
    CSprayTrack t(pen);
    EXPECT_EQ(t.SprayRadius, 16);
    t.MouseDown(0, 100, 100);
    for (const std::int32_t r : {8, 50}) {
        t.SprayRadius = r;
        t.Reset();
        t.SprayTick();
        EXPECT_EQ(t.Count(), CSprayTrack::BurstSize(r)) << r;
        // Every dot in the disc of radius r about the pointer + (5, 9).
        for (const img::Point p : RawPoints(t)) {
            const int dx = p.X - 105, dy = p.Y - 109;
            EXPECT_LE(dx * dx + dy * dy, r * r) << r;
        }
    }
    // Under 4 pixels the burst is empty: no draw is taken.
    t.SprayRadius = 3;
    t.Reset();
    crt::SeedRand(7);
    t.SprayTick();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(crt::Rand(), crt::RandStream(7)());
}

TEST(SprayTrack, TheDotsOfABurstFromAKnownGeneratorState) {
    PenSettings pen;
    CSprayTrack t(pen);
    t.SprayRadius = 8;
    t.MouseDown(0, 100, 100);
    crt::SeedRand(1);
    // Seed 1 draws 16838, 5758, 10113, 17515, ...: (16838, 5758) gives
    // dx = trunc(16838 * 8 * 2 / 32767) = 8, dy = 2, inside the disc, so
    // the dot is (100 - 8 + 8 + 5, 100 - 8 + 2 + 9).
    t.SprayTick();
    EXPECT_EQ(RawPoints(t), (Points{{105, 103}, {101, 109}, {108, 104}, {104, 102}, {98, 107}, {101, 106}}));
    // The next burst goes on from where the generator stands, around the new centre.
    EXPECT_TRUE(t.MouseMove(0, 0));
    EXPECT_TRUE(t.SprayCentreSet());
    t.SprayTick();
    const Points all = RawPoints(t);
    EXPECT_EQ(Points(all.begin() + 6, all.end()), (Points{{12, 9}, {9, 11}, {9, 13}, {10, 3}, {7, 6}, {2, 15}}));
    t.MouseUp(0, 0);
    EXPECT_FALSE(t.SprayCentreSet());
    EXPECT_EQ(t.CentreX, -1);
    EXPECT_EQ(t.CentreY, -1);
    EXPECT_EQ(t.Count(), 12);  // the dots stay for the commit
}

TEST(SprayTrack, ADotTheListCannotTakeIsSkipped) {
    PenSettings pen;
    CSprayTrack t(pen);
    t.SprayRadius = 8;
    t.MouseDown(0, 50, 50);
    t.SprayTick();  // 6 dots: capacity 8
    test::ArmFailure(test::FailureKind::OperatorNew, 1);
    t.SprayTick();  // the 9th dot needs capacity 16
    const bool failed = !test::FailurePending(test::FailureKind::OperatorNew);
    test::DisarmFailures();
    ASSERT_TRUE(failed);
    EXPECT_EQ(t.Count(), 11);
}

TEST(SprayTrack, DotsAreSetInThePenColourWithoutBlending) {
    PenSettings pen;
    pen.Color = 0x40FF8000u;
    CSprayTrack t(pen);
    t.SprayRadius = 8;
    t.MouseDown(0, -10, -10);  // some dots fall off the bitmap
    t.SprayTick();
    t.MouseMove(20, 20);
    t.SprayTick();
    std::unique_ptr<img::Bitmap> buffer = img::Bitmap::Create(40, 40, img::PixelFormat::Rgb24);
    t.DrawDots(*buffer);
    int inside = 0, shown = 0;
    for (const img::Point p : RawPoints(t)) {
        if (p.X < 0 || p.Y < 0 || p.X >= 40 || p.Y >= 40) continue;
        ++inside;
        std::uint32_t v = 0;
        buffer->GetPixel(p.X, p.Y, &v);
        EXPECT_EQ(v, 0xFFFF8000u);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint32_t v = 0;
            buffer->GetPixel(x, y, &v);
            shown += v != 0xFF000000u;
        }
    EXPECT_GT(inside, 0);
    EXPECT_LE(shown, inside);
    EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace orv
