// The stretched draw against the reference resampling (StretchedDrawReference.h),
// byte for byte: random images (opaque, with every alpha, opaque with a few
// see-through pixels), odd sizes, factors up and down, clipped and offset
// destinations, ARGB32 targets transparent and full, RGB24 targets, at each
// instruction set and with one thread and many.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/Resample.h"
#include "tests/FailingAllocations.h"
#include "tests/platform/StretchedDrawReference.h"

namespace orv::img {
namespace {

enum class Content { Opaque, AnyAlpha, MostlyOpaque };

std::unique_ptr<Bitmap> RandomBitmap(int w, int h, Content content, unsigned seed,
                                     PixelFormat format = PixelFormat::Argb32) {
    std::unique_ptr<Bitmap> b = Bitmap::Create(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = rng();
            std::uint32_t a = 255;
            if (content == Content::AnyAlpha) {
                // The edges of the range, where the blend and the fringe rules change, often.
                const std::uint32_t pick = rng() % 4;
                a = pick == 0 ? 0 : (pick == 1 ? 255 : rng() % 256);
            } else if (content == Content::MostlyOpaque && rng() % 97 == 0) {
                a = rng() % 255;
            }
            b->SetPixel(x, y, (v & 0x00FFFFFFu) | a << 24);
        }
    return b;
}

std::vector<std::uint8_t> Bytes(const Bitmap& b) { return {b.Bits(), b.Bits() + b.ByteSize()}; }

// Where two images first differ, for the failure message.
std::string FirstDifference(const Bitmap& got, const Bitmap& want) {
    const std::vector<std::uint8_t> a = Bytes(got), b = Bytes(want);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            const std::size_t row = i / static_cast<std::size_t>(got.Stride());
            const std::size_t col = (i % static_cast<std::size_t>(got.Stride())) / (got.Format() == PixelFormat::Argb32 ? 4 : 3);
            return "first difference at (" + std::to_string(col) + ", " + std::to_string(row) + ") byte " + std::to_string(i) +
                   ": " + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
        }
    return "equal";
}

const simd::Level Levels[] = {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512};
const int ThreadCaps[] = {1, 0};

enum class Target { Transparent, FullArgb, Rgb24 };

std::unique_ptr<Bitmap> MakeTarget(Target t, int w, int h, unsigned seed) {
    switch (t) {
        case Target::Transparent: return Bitmap::Create(w, h);
        case Target::FullArgb: return RandomBitmap(w, h, Content::AnyAlpha, seed);
        default: return RandomBitmap(w, h, Content::Opaque, seed, PixelFormat::Rgb24);
    }
}

// Draws with the compositor at every level and thread cap and compares each
// result with the reference.
void ExpectLikeReference(const Bitmap& image, const Rect& dest, Target kind, int tw, int th, const Rect* clip,
                         const std::string& what) {
    const std::unique_ptr<Bitmap> want = MakeTarget(kind, tw, th, 5);
    test::ReferenceStretchedDraw(image, dest, *want, clip ? *clip : Rect{0, 0, tw, th});
    for (const simd::Level level : Levels) {
        const simd::ScopedLevel cap(level);
        for (const int threads : ThreadCaps) {
            const ScopedMaxThreads threadCap(threads);
            const std::unique_ptr<Bitmap> got = MakeTarget(kind, tw, th, 5);
            Graphics g(got.get());
            if (clip) g.SetClip(*clip);
            ASSERT_EQ(g.DrawImage(image, dest), Status::Ok);
            ASSERT_TRUE(Bytes(*got) == Bytes(*want))
                << what << ", level " << static_cast<int>(level) << ", threads " << threads << ": "
                << FirstDifference(*got, *want);
        }
    }
}

struct Factors {
    double x, y;
};

TEST(StretchedDraw, MatchesTheReferenceForEveryFactorAndSize) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {7, 15}, {17, 31}, {33, 63}, {65, 17}, {101, 67}};
    const Factors factors[] = {{0.5, 0.5},   {0.37, 0.37}, {1.0 / 3, 1.0 / 3}, {0.999, 0.999}, {1.0, 0.5},
                               {1.01, 1.01}, {2, 2},       {3.7, 3.7},         {0.5, 2},       {4, 0.25},
                               {2, 1},       {0.25, 0.25}, {1.5, 0.75}};
    const Content contents[] = {Content::Opaque, Content::AnyAlpha, Content::MostlyOpaque};
    unsigned seed = 1;
    for (const auto& [w, h] : sizes)
        for (const Factors f : factors) {
            const int dw = static_cast<int>(w * f.x), dh = static_cast<int>(h * f.y);
            if (dw < 1 || dh < 1 || (dw == w && dh == h)) continue;
            for (const Content content : contents) {
                const std::unique_ptr<Bitmap> image = RandomBitmap(w, h, content, ++seed);
                for (const Target target : {Target::Transparent, Target::FullArgb, Target::Rgb24})
                    ExpectLikeReference(*image, Rect{0, 0, dw, dh}, target, dw, dh, nullptr,
                                        std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(dw) + "x" +
                                            std::to_string(dh) + ", content " + std::to_string(static_cast<int>(content)) +
                                            ", target " + std::to_string(static_cast<int>(target)));
            }
        }
}

TEST(StretchedDraw, MatchesTheReferenceForTinyAndHugeRatios) {
    struct Case {
        int w, h;
        Rect dest;
    };
    const Case cases[] = {
        {300, 200, {0, 0, 1, 1}},    // everything into one pixel
        {1, 1, {0, 0, 300, 200}},    // one pixel over everything
        {1000, 5, {0, 0, 3, 700}},   // far down one way, far up the other
        {2, 900, {0, 0, 611, 4}},
        {517, 1, {0, 0, 1, 9}},
        {1, 317, {0, 0, 260, 1}},
        {5000, 3, {0, 0, 9000, 2}},   // axes long enough that their taps are made on many cores
        {20000, 2, {0, 0, 9001, 1}},
    };
    unsigned seed = 100;
    for (const Case& c : cases)
        for (const Content content : {Content::Opaque, Content::AnyAlpha}) {
            const std::unique_ptr<Bitmap> image = RandomBitmap(c.w, c.h, content, ++seed);
            for (const Target target : {Target::Transparent, Target::Rgb24})
                ExpectLikeReference(*image, c.dest, target, c.dest.Width, c.dest.Height, nullptr,
                                    std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                                        std::to_string(c.dest.Width) + "x" + std::to_string(c.dest.Height));
        }
}

// The view's case: a destination larger than the target or reaching past its
// edges, and a clip, so only part of the stretched image is made.
TEST(StretchedDraw, MatchesTheReferenceWhereOnlyPartIsVisible) {
    struct Case {
        const char* name;
        int w, h;
        Rect dest;
        bool clipped;
        Rect clip;
    };
    const Case cases[] = {
        {"zoomed in, centred", 161, 97, {-130, -71, 322, 194}, false, {}},
        {"zoomed out, past the right edge", 301, 203, {40, -9, 150, 101}, false, {}},
        {"factor 0.37 under a clip", 257, 131, {-11, 3, 95, 48}, true, {5, 7, 61, 33}},
        {"factor 3.7 under a clip", 41, 27, {-60, -20, 151, 99}, true, {9, 4, 70, 51}},
        {"entirely outside", 50, 40, {120, 0, 100, 80}, false, {}},
    };
    unsigned seed = 200;
    for (const Case& c : cases)
        for (const Content content : {Content::Opaque, Content::AnyAlpha, Content::MostlyOpaque}) {
            const std::unique_ptr<Bitmap> image = RandomBitmap(c.w, c.h, content, ++seed);
            for (const Target target : {Target::FullArgb, Target::Rgb24})
                ExpectLikeReference(*image, c.dest, target, 100, 60, c.clipped ? &c.clip : nullptr, c.name);
        }
}

// Big enough that the rows are shared out over many jobs and the rows of
// vectors are long, at the factors the benchmarks time. The odd size makes
// 0.5 a little more than a half; the even one halves exactly (the integer
// path's halving loop).
TEST(StretchedDraw, MatchesTheReferenceOnALargeImage) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1203, 771}, Size{1204, 772}}) {
        for (const Content content : {Content::Opaque, Content::MostlyOpaque}) {
            const std::unique_ptr<Bitmap> image = RandomBitmap(
                size.w, size.h, content, 300 + static_cast<unsigned>(content) + static_cast<unsigned>(size.w));
            for (const Factors f : {Factors{0.5, 0.5}, Factors{2, 2}, Factors{0.357, 0.357}, Factors{1.1, 1.1}}) {
                if (size.w % 2 == 0 && f.x != 0.5) continue;
                const Rect dest{0, 0, static_cast<int>(size.w * f.x), static_cast<int>(size.h * f.y)};
                const std::string name = std::to_string(size.w) + " wide, factor " + std::to_string(f.x);
                ExpectLikeReference(*image, dest, Target::Transparent, dest.Width, dest.Height, nullptr, name);
                // And a window onto it, as the view draws it.
                ExpectLikeReference(*image, Rect{-dest.Width / 4, -dest.Height / 5, dest.Width, dest.Height},
                                    Target::Rgb24, 640, 360, nullptr, "window, " + name);
            }
        }
    }
}

TEST(StretchedDraw, AnRgb24SourceIsOpaque) {
    const std::unique_ptr<Bitmap> image = RandomBitmap(37, 23, Content::Opaque, 400, PixelFormat::Rgb24);
    for (const Factors f : {Factors{0.5, 0.5}, Factors{2.3, 1.7}})
        ExpectLikeReference(*image, Rect{0, 0, static_cast<int>(37 * f.x), static_cast<int>(23 * f.y)}, Target::FullArgb,
                            90, 50, nullptr, "factor " + std::to_string(f.x));
}

// ResampleInto writes every pixel as a stretched draw into a transparent
// bitmap does, whatever the target held before.
TEST(ResampleInto, EqualsTheDrawIntoATransparentBitmap) {
    const std::pair<int, int> to[] = {{60, 40}, {31, 17}, {240, 160}, {119, 80}, {120, 33}, {7, 160}, {1, 1}, {120, 80}};
    for (const Content content : {Content::Opaque, Content::AnyAlpha, Content::MostlyOpaque}) {
        const std::unique_ptr<Bitmap> image = RandomBitmap(120, 80, content, 500 + static_cast<unsigned>(content));
        for (const auto& [w, h] : to) {
            const std::unique_ptr<Bitmap> want = Bitmap::Create(w, h);
            test::ReferenceStretchedDraw(*image, Rect{0, 0, w, h}, *want, Rect{0, 0, w, h});
            if (w == 120 && h == 80) {  // the same size: a copy, with the see-through pixels cleared
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        std::uint32_t p = 0;
                        image->GetPixel(x, y, &p);
                        want->SetPixel(x, y, p >> 24 ? p : 0u);
                    }
            }
            for (const simd::Level level : Levels) {
                const simd::ScopedLevel cap(level);
                for (const int threads : ThreadCaps) {
                    const ScopedMaxThreads threadCap(threads);
                    const std::unique_ptr<Bitmap> got = RandomBitmap(w, h, Content::AnyAlpha, 9);  // old contents
                    ResampleInto(*image, *got);
                    ASSERT_TRUE(Bytes(*got) == Bytes(*want))
                        << w << "x" << h << ", content " << static_cast<int>(content) << ", level "
                        << static_cast<int>(level) << ", threads " << threads << ": " << FirstDifference(*got, *want);
                }
            }
        }
    }
}

// Memory that runs out anywhere in ResampleInto leaves the target as it was
// (std::bad_alloc) or fills it completely, never half: every allocation of
// the calling thread is failed in turn, with one thread and with many (where
// the calling thread's rows may have to fall back on the block taken first).
TEST(ResampleInto, UnderExhaustedMemoryLeavesTheTargetOrFillsItWhole) {
    for (const Content content : {Content::Opaque, Content::AnyAlpha})
        for (const int threads : ThreadCaps) {
            const ScopedMaxThreads threadCap(threads);
            const std::unique_ptr<Bitmap> image = RandomBitmap(301 + static_cast<int>(content), 203, content, 600);
            const int w = 150 + static_cast<int>(content) * 77, h = 101;  // no axes kept from before
            const std::unique_ptr<Bitmap> want = Bitmap::Create(w, h);
            test::ReferenceStretchedDraw(*image, Rect{0, 0, w, h}, *want, Rect{0, 0, w, h});
            const std::unique_ptr<Bitmap> old = RandomBitmap(w, h, Content::AnyAlpha, 601);
            // The thread pool is made before the sweep: what is tested is the
            // resampling, not the pool's own start.
            ParallelRows(64, [](int, int) {}, 1);
            for (std::uint64_t n = 1;; ++n) {
                ASSERT_LT(n, 500u) << "ResampleInto never ran out of allocations to fail";
                const std::unique_ptr<Bitmap> got = RandomBitmap(w, h, Content::AnyAlpha, 601);
                test::ArmFailure(test::FailureKind::OperatorNew, n);
                bool threw = false;
                try {
                    ResampleInto(*image, *got);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                const bool failed = !test::FailurePending(test::FailureKind::OperatorNew);
                test::DisarmFailures();
                ASSERT_TRUE(Bytes(*got) == Bytes(threw ? *old : *want))
                    << "allocation " << n << (threw ? " threw" : " did not throw") << ", threads " << threads << ": "
                    << FirstDifference(*got, threw ? *old : *want);
                if (!failed) {
                    EXPECT_GT(n, 3u) << "too few allocations failed to test anything";
                    break;
                }
            }
        }
}

}  // namespace
}  // namespace orv::img
