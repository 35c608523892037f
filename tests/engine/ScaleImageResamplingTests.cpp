// ScaleImage's pixels against the reference stretched draw into a transparent
// bitmap, byte for byte, for factors up and down and images opaque or not, at
// each instruction set and with one thread and many; and the same again when
// the new image goes into the slot of an undone scale, whose old pixels must
// not show through.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/platform/StretchedDrawReference.h"

namespace orv {
namespace {

std::vector<std::uint32_t> RandomPixels(int w, int h, bool opaque, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& v : p) {
        v = rng();
        if (opaque) v |= 0xFF000000u;
        else if (rng() % 3 == 0) v &= 0x00FFFFFFu;
    }
    return p;
}

std::vector<std::uint32_t> ReferenceScale(const CImageEngine& e, double sx, double sy) {
    const img::Bitmap& image = *e.CurrentImage();
    const int w = static_cast<int>(image.Width() * sx), h = static_cast<int>(image.Height() * sy);
    std::unique_ptr<img::Bitmap> out = img::Bitmap::Create(w, h);
    test::ReferenceStretchedDraw(image, img::Rect{0, 0, w, h}, *out, img::Rect{0, 0, w, h});
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    std::memcpy(pixels.data(), out->Bits(), pixels.size() * 4);
    return pixels;
}

struct Factors {
    double x, y;
};

TEST(ScaleImageResampling, MatchesTheReferenceAtEveryLevelAndThreadCount) {
    const Factors factors[] = {{0.5, 0.5}, {0.37, 0.37}, {2, 2}, {3.7, 1.3}, {1.0, 0.5}, {0.999, 1.01}, {0.02, 0.03}};
    for (const bool opaque : {true, false}) {
        const std::vector<std::uint32_t> input = RandomPixels(129, 67, opaque, opaque ? 1 : 2);
        for (const Factors f : factors) {
            CImageEngine base;
            test::LoadAnySize(base, 129, 67, input);
            const std::vector<std::uint32_t> want = ReferenceScale(base, f.x, f.y);
            for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512})
                for (const int threads : {1, 0}) {
                    const simd::ScopedLevel cap(level);
                    const img::ScopedMaxThreads threadCap(threads);
                    CImageEngine e;
                    test::LoadAnySize(e, 129, 67, input);
                    e.ScaleImage(f.x, f.y);
                    const std::string what = std::to_string(f.x) + " x " + std::to_string(f.y) + (opaque ? " opaque" : "") +
                                             ", level " + std::to_string(static_cast<int>(level)) + ", threads " +
                                             std::to_string(threads);
                    ASSERT_EQ(test::AllPixels(e), want) << what;
                    // Undone and made again: the new image reuses the slot of the first.
                    e.Undo();
                    const img::Bitmap* first = e.Images[(e.Current + 1) % CImageEngine::HistorySize].get();
                    e.ScaleImage(f.x, f.y);
                    EXPECT_EQ(e.CurrentImage(), first) << what;
                    ASSERT_EQ(test::AllPixels(e), want) << what << ", again";
                }
        }
    }
}

TEST(ScaleImageResampling, AReusedSlotKeepsNothingOfItsOldImage) {
    // A scale of a different image of the same size as the slot's: every
    // pixel of the slot is written again, the transparent ones as 0.
    CImageEngine e;
    test::LoadAnySize(e, 80, 60, RandomPixels(80, 60, true, 3));
    e.ScaleImage(0.5, 0.5);
    e.Undo();
    ASSERT_TRUE(e.LockPixels());
    const std::vector<std::uint32_t> other = RandomPixels(80, 60, false, 4);
    std::memcpy(e.Pixels, other.data(), other.size() * 4);
    e.UnlockPixels();
    const std::vector<std::uint32_t> want = ReferenceScale(e, 0.5, 0.5);
    e.ScaleImage(0.5, 0.5);
    EXPECT_EQ(test::AllPixels(e), want);
}

}  // namespace
}  // namespace orv
