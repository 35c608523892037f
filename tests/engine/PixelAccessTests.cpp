#include <gtest/gtest.h>

#include "platform/imaging/Graphics.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

TEST(PixelAccess, LockAndUnlockWithoutWritesKeepsEveryBit) {
    CImageEngine e;
    test::LoadPixels(e, 5, 4, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x01020304u + y * 0x40302010u); });
    const auto before = test::AllPixels(e);
    ASSERT_TRUE(e.LockPixels());
    EXPECT_NE(e.Pixels, nullptr);
    e.UnlockPixels();
    EXPECT_EQ(e.Pixels, nullptr);
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(PixelAccess, EmptyEngineOpensNoFrame) {
    CImageEngine e;
    EXPECT_FALSE(e.LockPixels());
    EXPECT_FALSE(e.BeginEffect());
    EXPECT_FALSE(e.RunEffect([](const std::uint32_t*, std::uint32_t*, int, int) { FAIL(); }));
    EXPECT_EQ(e.Scratch, nullptr);
}

// The scratch image is composited over the current image: per target alpha,
// 0 keeps the old pixel, 255 replaces it, anything else blends.
TEST(PixelAccess, EndEffectCompositesTheScratchImage) {
    struct Case {
        std::uint32_t image, target;
    };
    const Case cases[] = {
        {0xFF336699u, 0x00FFFFFFu},  // unwritten or alpha 0: unchanged
        {0xFF336699u, 0xFF0A0B0Cu},  // alpha 255: replaced
        {0x80646464u, 0x80C8C8C8u},  // alpha 128 over alpha 128
        {0xFF0000FFu, 0x80FF0000u},  // alpha 128 over opaque
        {0x00123456u, 0x80FF0000u},  // over a fully transparent pixel
    };
    CImageEngine e;
    test::LoadPixels(e, 5, 4, [&](int x, int y) { return y == 0 ? cases[x].image : 0xFF000000u; });
    ASSERT_TRUE(e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int) {
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(src[x], cases[x].image);  // the source is the image before the effect
            EXPECT_EQ(dst[x], 0u);              // the target starts transparent black
            dst[x] = cases[x].target;
        }
    }));
    EXPECT_EQ(e.Scratch, nullptr);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(test::PixelAt(e, x, 0), img::BlendSourceOver(cases[x].target, cases[x].image)) << x;
    EXPECT_EQ(test::PixelAt(e, 0, 0), 0xFF336699u);
    EXPECT_EQ(test::PixelAt(e, 1, 0), 0xFF0A0B0Cu);
    EXPECT_EQ(test::PixelAt(e, 2, 0) >> 24, 192u);  // a (2 - a) with a = 128/255
    EXPECT_EQ(test::PixelAt(e, 1, 1), 0xFF000000u);  // rows the effect never wrote
    e.Undo();
    EXPECT_EQ(test::PixelAt(e, 1, 0), 0xFF336699u);  // the edit made its own history step
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(PixelAccess, WorkThatRunsOutOfMemoryClosesTheFrame) {
    CImageEngine e;
    e.NewImage(6, 6);
    const auto before = test::AllPixels(e);
    EXPECT_FALSE(e.RunEffect([](const std::uint32_t*, std::uint32_t* dst, int, int) {
        dst[0] = 0xFF123456u;
        throw std::bad_alloc();
    }));
    EXPECT_FALSE(e.RunInPlace([](std::uint32_t* px, int, int) {
        px[1] = 0xFF123456u;
        throw std::bad_alloc();
    }));
    EXPECT_EQ(e.Scratch, nullptr);
    EXPECT_FALSE(e.CurrentImage()->Locked());
    EXPECT_EQ(test::AllPixels(e), before);  // neither partial result stayed
    EXPECT_TRUE(e.PushHistory());                 // the frame is usable again
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// An effect that writes every pixel opaque hands its scratch memory to the
// image; one that leaves pixels transparent is blended. Both give the formula's
// result, and the next effect starts from a clean scratch image.
TEST(PixelAccess, OpaqueResultsReplaceAndOthersBlend) {
    CImageEngine e;
    test::LoadPixels(e, 8, 5, [](int x, int y) { return 0x80000000u | static_cast<std::uint32_t>(x * 16 + y); });
    ASSERT_TRUE(e.RunEffect([](const std::uint32_t*, std::uint32_t* dst, int w, int h) {
        for (int i = 0; i < w * h; ++i) dst[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    }));
    EXPECT_EQ(test::PixelAt(e, 3, 2), 0xFF000000u | 19u);
    const auto opaque = test::AllPixels(e);
    ASSERT_TRUE(e.RunEffect([](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        for (int i = 0; i < w * h; ++i) {
            EXPECT_EQ(dst[i], 0u);  // a clean scratch image, whatever the last effect left in it
            if (i % 2) dst[i] = src[i] ^ 0x00FFFFFFu;
        }
    }));
    const auto mixed = test::AllPixels(e);
    for (std::size_t i = 0; i < mixed.size(); ++i)
        EXPECT_EQ(mixed[i], i % 2 ? (opaque[i] ^ 0x00FFFFFFu) : opaque[i]) << i;
    e.Undo();
    EXPECT_EQ(test::AllPixels(e), opaque);  // the history kept its own copy
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The frames that make their history step with the work (RunMapped, RunEffect
// with opaque or blended results) and the plain step, mixed over more steps
// than the ring holds: every image the history keeps comes back by Undo and
// Redo exactly as it was made, and a new step drops the redo chain.
TEST(PixelAccess, StepsMadeWithTheirWorkKeepTheRingWhole) {
    CImageEngine e;
    test::LoadPixels(e, 7, 3, [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y); });
    std::vector<std::vector<std::uint32_t>> made{test::AllPixels(e)};
    for (int step = 1; step <= 12; ++step) {
        const std::uint32_t k = static_cast<std::uint32_t>(step) * 0x010203u;
        bool done = false;
        switch (step % 4) {
        case 0:
            done = e.RunMapped([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
                for (int i = 0; i < w * h; ++i) dst[i] = src[i] ^ k;
            });
            break;
        case 1:
            done = e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
                for (int i = 0; i < w * h; ++i) dst[i] = 0xFF000000u | (src[i] + k);
            });
            break;
        case 2:
            done = e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
                for (int i = 0; i < w * h; i += 3) dst[i] = 0xFF000000u | (src[i] ^ k);
            });
            break;
        default:
            done = e.PushHistory();
            break;
        }
        ASSERT_TRUE(done) << step;
        EXPECT_TRUE(e.Modified);
        auto expected = made.back();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (step % 4 == 0) expected[i] ^= k;
            if (step % 4 == 1) expected[i] = 0xFF000000u | (expected[i] + k);
            if (step % 4 == 2 && i % 3 == 0) expected[i] = 0xFF000000u | (expected[i] ^ k);
        }
        ASSERT_EQ(test::AllPixels(e), expected) << step;
        made.push_back(expected);
    }
    // The ring holds the last eight images: seven steps back.
    for (int back = 1; back <= CImageEngine::HistorySize - 1; ++back) {
        ASSERT_TRUE(e.UndoEnable()) << back;
        e.Undo();
        EXPECT_EQ(test::AllPixels(e), made[made.size() - 1 - back]) << back;
    }
    EXPECT_FALSE(e.UndoEnable());
    e.Redo();
    e.Redo();
    EXPECT_EQ(test::AllPixels(e), made[made.size() - 6]);
    // A new step from here drops the five redo steps.
    ASSERT_TRUE(e.RunMapped([](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        for (int i = 0; i < w * h; ++i) dst[i] = src[i] | 0x00F00000u;
    }));
    EXPECT_FALSE(e.RedoEnable());
    e.Undo();
    EXPECT_EQ(test::AllPixels(e), made[made.size() - 6]);
}

// A mapping that fails half-way leaves a step that holds the image unchanged,
// as an in-place edit that fails does; a locked image makes no step at all.
TEST(PixelAccess, AMappingThatFailsLeavesAnUnchangedStep) {
    CImageEngine e;
    e.NewImage(6, 5);
    const auto before = test::AllPixels(e);
    e.Modified = false;
    EXPECT_FALSE(e.RunMapped([](const std::uint32_t*, std::uint32_t* dst, int, int) {
        dst[0] = 0xFF123456u;
        throw std::bad_alloc();
    }));
    EXPECT_EQ(test::AllPixels(e), before);
    EXPECT_TRUE(e.Modified);
    EXPECT_TRUE(e.UndoEnable());
    EXPECT_FALSE(e.CurrentImage()->Locked());
    ASSERT_TRUE(e.LockPixels());
    const int current = e.Current;
    EXPECT_FALSE(e.RunMapped([](const std::uint32_t*, std::uint32_t*, int, int) { FAIL(); }));
    EXPECT_EQ(e.Current, current);
    e.UnlockPixels();
}

}  // namespace
}  // namespace orv
