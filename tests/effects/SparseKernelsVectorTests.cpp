// The weighted kernels' and Emboss's vector rows at every instruction set,
// against the plain evaluator of the reference filters: widths around each
// vector length (4, 8 and 16 pixels) and a long row, sums at the edges of
// their ranges, one thread and many.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/NeighbourhoodFilters.h"
#include "effects/SparseKernels.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/effects/NeighbourhoodOracle.h"

namespace orv {
namespace {

namespace ref = oracle::neighbourhood;

constexpr simd::Level Levels[] = {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512};
constexpr int Widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 19, 20, 31, 33, 63, 65, 131};
constexpr int Heights[] = {1, 2, 3, 5, 7, 17};

// Random bytes, or (extremes) every channel 0 or 255, which drives the sums
// to the ends of their range; alpha random either way (it is never read).
std::vector<std::uint32_t> Pixels(int w, int h, bool extremes, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (auto& v : p) {
        v = static_cast<std::uint32_t>(gen());
        if (extremes) v = (v & 0xFF000000u) | ((v & 0x00010101u) * 255u);
    }
    return p;
}

using test::FirstDifference;

constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

struct KernelCase {
    const char* Name;
    int N;
    std::vector<std::int32_t> Run;  // column by column
    int SumBits;                    // the sums the interior takes
};

// The fixed kernels, and host kernels for every finish: no divisor, a
// positive, a negative, +1 and -1, sums of 16, 32 and 64 bits, taps to one
// side only, every tap at the edge of the 16-bit range, and divisors on
// both sides of the 32-bit rows' change from float to double quotients.
std::vector<KernelCase> Kernels() {
    std::vector<std::int32_t> ring5(25, 1);
    ring5[12] = -24;  // |w| total 48, sum 0
    std::vector<std::int32_t> heavy5(25, 5);
    heavy5[12] = 8;  // |w| total 128, divisor 128
    std::vector<std::int32_t> wide5(25, -300);
    wide5[3] = 7000;  // 32-bit sums, divisor -200
    return {
        {"Sharpen", 3, {1, 0, 1, 0, -8, 0, 1, 0, 1}, 16},
        {"Laplas", 3, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 16},
        {"Sobel right minus left", 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 16},
        {"Sobel left minus right", 3, {1, 2, 1, 0, 0, 0, -1, -2, -1}, 16},
        {"Sobel bottom minus top", 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 16},
        {"Sobel top minus bottom", 3, {1, 0, -1, 2, 0, -2, 1, 0, -1}, 16},
        {"divisor 4", 3, {1, 2, 1, 0, 4, 0, -1, -2, -1}, 16},
        {"divisor 45", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 16},
        {"divisor -7", 3, {-3, 0, 7, 2, -1, 0, -8, 5, -9}, 16},
        {"divisor 1", 3, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 16},
        {"divisor -1", 3, {0, 1, 0, 1, -5, 1, 0, 1, 0}, 16},
        {"divisor 128", 3, {16, 16, 16, 16, 0, 16, 16, 16, 16}, 16},
        {"divisor -128", 3, {-16, -16, -16, -16, 0, -16, -16, -16, -16}, 16},
        {"sum 0, |w| total 128", 3, {-16, 16, -16, 16, 0, 16, -16, -16, 16}, 16},
        {"right neighbour only", 3, {0, 0, 0, 0, 0, 0, 0, 1, 0}, 16},
        {"below-left only", 3, {0, 0, 3, 0, 0, 0, 0, 0, 0}, 16},
        {"divisor 129", 3, {16, 16, 16, 16, 1, 16, 16, 16, 16}, 32},
        {"32-bit, divisor 14694", 3, {1000, -2000, 3000, 0, 12345, 0, -700, 50, 999}, 32},
        {"32-bit, sum 0", 3, {-4000, 1000, 1000, 1000, 0, 1000, 0, 0, 0}, 32},
        {"32-bit, divisor 65535", 3, {-300, 0, 0, 0, 65835, 0, 0, 0, 0}, 32},
        {"32-bit, divisor 65536", 3, {-300, 0, 0, 0, 65836, 0, 0, 0, 0}, 32},
        {"32-bit, divisor -70000", 3, {0, 0, 0, 9, -70000, 0, 0, -9, 0}, 32},
        {"64-bit", 3, {Max32, 5, -7, 0, 1, 0, 0, 3, 0}, 64},
        {"5 x 5 ring, sum 0", 5, ring5, 16},
        {"5 x 5, divisor 128", 5, heavy5, 16},
        {"5 x 5, 32-bit, divisor -200", 5, wide5, 32},
        {"5 x 5 sparse", 5, {3, -1, 0, 4, 2, 0, 0, 9, -6, 1, 2, 7, -20, 0, 5, 1, 1, 0, 3, -2, 8, 0, 0, 1, 6}, 16},
    };
}

// Each kernel's whole-image pass at every level and with one thread and
// many equals the reference evaluator at every pixel.
TEST(SparseKernelsVector, KernelPassesEqualTheReferenceAtEveryLevel) {
    std::uint32_t seed = 1;
    for (const KernelCase& k : Kernels()) {
        SCOPED_TRACE(k.Name);
        ASSERT_EQ(fx::SparseKernel(k.Run.data(), k.N, 100).SumBits(), k.SumBits);
        const std::vector<std::int64_t> run(k.Run.begin(), k.Run.end());
        for (const int w : Widths)
            for (const int h : Heights)
                for (const bool extremes : {false, true}) {
                    const std::vector<std::uint32_t> p = Pixels(w, h, extremes, seed++);
                    const fx::SourceImage src{p.data(), w, h};
                    std::vector<std::uint32_t> want(p.size());
                    ref::KernelEverywhere(ref::Image{p.data(), w, h}, want.data(), run, k.N);
                    for (const simd::Level level : Levels) {
                        simd::ScopedLevel cap(level);
                        for (const int threads : {1, 0}) {
                            img::ScopedMaxThreads cores(threads);
                            std::vector<std::uint32_t> got(p.size(), 0u);
                            fx::SparseKernel(k.Run.data(), k.N, w).Run(src, got.data(), fx::EveryPixel{});
                            ASSERT_EQ(FirstDifference(got, want, w), "")
                                << w << " x " << h << (extremes ? " extremes" : "") << ", level "
                                << static_cast<int>(level) << ", threads " << threads;
                        }
                    }
                }
    }
}

// A long image on every core, rows shared out in bands.
TEST(SparseKernelsVector, LargeImageOnEveryCore) {
    const int w = 1021, h = 203;
    const std::vector<std::uint32_t> p = Pixels(w, h, false, 99);
    for (const KernelCase& k : Kernels()) {
        SCOPED_TRACE(k.Name);
        std::vector<std::uint32_t> want(p.size()), got(p.size(), 0u);
        ref::KernelEverywhere(ref::Image{p.data(), w, h}, want.data(), {k.Run.begin(), k.Run.end()}, k.N);
        fx::SparseKernel(k.Run.data(), k.N, w).Run(fx::SourceImage{p.data(), w, h}, got.data(), fx::EveryPixel{});
        EXPECT_EQ(FirstDifference(got, want, w), "");
    }
}

// With a selector the values go through a row of their own: selected
// pixels get the kernel's value, the others keep what the target held.
TEST(SparseKernelsVector, SelectedPixelsOnlyAreWritten) {
    const std::int32_t sharpen[9] = {1, 0, 1, 0, -8, 0, 1, 0, 1};
    for (const simd::Level level : Levels) {
        simd::ScopedLevel cap(level);
        for (const int w : {3, 17, 40}) {
            const int h = 9;
            const std::vector<std::uint32_t> p = Pixels(w, h, false, static_cast<std::uint32_t>(w));
            std::vector<std::uint32_t> all(p.size());
            ref::KernelEverywhere(ref::Image{p.data(), w, h}, all.data(), {sharpen, sharpen + 9}, 3);
            auto chosen = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };
            std::vector<std::uint32_t> want(p.size(), 0x12345678u), got(p.size(), 0x12345678u);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (chosen(x, y)) want[static_cast<std::size_t>(y) * w + x] = all[static_cast<std::size_t>(y) * w + x];
            fx::SparseKernel(sharpen, 3, w).Run(fx::SourceImage{p.data(), w, h}, got.data(), chosen);
            EXPECT_EQ(FirstDifference(got, want, w), "") << "width " << w << ", level " << static_cast<int>(level);
        }
    }
}

// The 16-bit quotient by multiplication, for every numerator the sums can
// give and every divisor it is used for.
TEST(SparseKernelsVector, NarrowDividerIsExact) {
    for (int d = 2; d <= 128; ++d) {
        const fx::NarrowDivider divide(d);
        for (int a = 0; a < 32768; ++a)
            ASSERT_EQ(divide(static_cast<std::uint16_t>(a)), a / d) << a << " div " << d;
    }
}

// Emboss for every direction, strengths that reach past the image and
// negative ones, at every level.
TEST(SparseKernelsVector, EmbossEqualsTheReferenceAtEveryLevel) {
    std::uint32_t seed = 500;
    for (const int w : {1, 2, 5, 16, 17, 33, 70})
        for (const int h : {1, 3, 12}) {
            const std::vector<std::uint32_t> p = Pixels(w, h, seed % 2 == 0, seed);
            ++seed;
            for (const int v : {-10, -3, -1, 0, 1, 2, 7, 10})
                for (int direction = -1; direction <= 8; ++direction) {
                    std::vector<std::uint32_t> want(p.size());
                    ref::Emboss(ref::Image{p.data(), w, h}, want.data(), v, direction);
                    for (const simd::Level level : Levels) {
                        simd::ScopedLevel cap(level);
                        std::vector<std::uint32_t> got(p.size(), 0u);
                        fx::EmbossPass(fx::SourceImage{p.data(), w, h}, got.data(), v, direction);
                        ASSERT_EQ(FirstDifference(got, want, w), "")
                            << w << " x " << h << ", v " << v << ", direction " << direction << ", level "
                            << static_cast<int>(level);
                    }
                }
        }
}

// The effects that write every pixel map the old image straight into the
// next history slot: one step, the old image (alpha and all) back on Undo,
// the result again on Redo.
TEST(SparseKernelsVector, WholeImageEffectsMakeOneStepThatUndoes) {
    const std::int32_t user3[9] = {1, 2, 1, 0, 4, 0, -1, -2, -1};
    const std::vector<std::int32_t> user5(25, -1);
    struct Effect {
        const char* Name;
        void (*Run)(CImageEngine&, const std::int32_t*);
        std::vector<std::int64_t> Kernel;  // empty: Emboss(2, 3)
        int N;
    };
    const Effect effects[] = {
        {"Sharpen", [](CImageEngine& e, const std::int32_t*) { fx::Sharpen(e); }, {1, 0, 1, 0, -8, 0, 1, 0, 1}, 3},
        {"Laplas", [](CImageEngine& e, const std::int32_t*) { fx::Laplas(e); }, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 3},
        {"Sobel", [](CImageEngine& e, const std::int32_t*) { fx::Sobel(e, 2); }, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 3},
        {"UserEffect 3", [](CImageEngine& e, const std::int32_t* k) { fx::UserEffect(e, k, 3); },
         {user3, user3 + 9}, 3},
        {"UserEffect 5", [](CImageEngine& e, const std::int32_t* k) { fx::UserEffect(e, k, 5); },
         {user5.begin(), user5.end()}, 5},
        {"Emboss", [](CImageEngine& e, const std::int32_t*) { fx::Emboss(e, 2, 3); }, {}, 0},
    };
    const int w = 37, h = 21;
    const std::vector<std::uint32_t> p = Pixels(w, h, false, 7);
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.Name);
        std::vector<std::uint32_t> want(p.size());
        if (effect.Kernel.empty())
            ref::Emboss(ref::Image{p.data(), w, h}, want.data(), 2, 3);
        else
            ref::KernelEverywhere(ref::Image{p.data(), w, h}, want.data(), effect.Kernel, effect.N);
        CImageEngine e;
        test::LoadAnySize(e, w, h, p);
        effect.Run(e, effect.N == 3 ? user3 : user5.data());
        EXPECT_EQ(e.Count, 2);
        EXPECT_EQ(FirstDifference(test::AllPixels(e), want, w), "");
        e.Undo();
        EXPECT_EQ(test::AllPixels(e), p);
        e.Redo();
        EXPECT_EQ(FirstDifference(test::AllPixels(e), want, w), "");
    }
}

}  // namespace
}  // namespace orv
