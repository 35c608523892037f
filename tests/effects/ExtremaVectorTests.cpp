// The extremum filter and the local ranges against their plain definition,
// at every instruction set, with one thread and with all, in every schedule,
// on odd sizes around the vector widths and radii from 0 to far past the
// image; and the row-range kernels in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/Extrema.h"
#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"

namespace orv {
namespace {

using fx::ExtremaSchedule;

struct Picture {
    int W = 0, H = 0;
    std::vector<std::uint32_t> Pixels;
    fx::SourceImage Source() const { return {Pixels.data(), W, H}; }
};

// Every byte random, alpha included.
Picture Noisy(int w, int h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (auto& v : p.Pixels) v = static_cast<std::uint32_t>(gen());
    return p;
}

// Gradients with a little noise: ranges of every size, not just near 255.
Picture Smooth(int w, int h, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> noise(0, 6);
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = [&](int base) { return static_cast<std::uint32_t>(std::clamp(base + noise(gen), 0, 255)); };
            p.Pixels[static_cast<std::size_t>(y) * w + x] =
                c(x * 3 % 250) << 24 | c(x * 2 + y) % 256 << 16 | c(y * 3 % 250) << 8 | c((x * y) % 200);
        }
    return p;
}

// The definition: in each byte the extremum over the clamped window, which
// covers rows max(0, y - r) .. min(h - 1, y + r) and the same columns; the
// window is their product, so columns first, then rows.
struct Extrema {
    std::vector<std::uint32_t> Low, High;
};

std::uint32_t Bytewise(std::uint32_t a, std::uint32_t b, bool most) {
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const std::uint32_t x = a >> s & 0xFF, y = b >> s & 0xFF;
        out |= (most ? std::max(x, y) : std::min(x, y)) << s;
    }
    return out;
}

std::vector<std::uint32_t> PlainExtremum(const Picture& p, std::int64_t r, bool most) {
    const auto first = [r](int c) { return static_cast<int>(std::max<std::int64_t>(0, c - r)); };
    const auto last = [r](int c, int n) { return static_cast<int>(std::min<std::int64_t>(n - 1, c + r)); };
    std::vector<std::uint32_t> columns(p.Pixels.size()), out(p.Pixels.size());
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            std::uint32_t v = p.Pixels[static_cast<std::size_t>(first(y)) * p.W + x];
            for (int j = first(y); j <= last(y, p.H); ++j) v = Bytewise(v, p.Pixels[static_cast<std::size_t>(j) * p.W + x], most);
            columns[static_cast<std::size_t>(y) * p.W + x] = v;
        }
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            const std::uint32_t* row = columns.data() + static_cast<std::size_t>(y) * p.W;
            std::uint32_t v = row[first(x)];
            for (int i = first(x); i <= last(x, p.W); ++i) v = Bytewise(v, row[i], most);
            out[static_cast<std::size_t>(y) * p.W + x] = v;
        }
    return out;
}

Extrema PlainExtrema(const Picture& p, std::int64_t r) { return {PlainExtremum(p, r, false), PlainExtremum(p, r, true)}; }

std::vector<std::uint32_t> Opaque(std::vector<std::uint32_t> v) {
    for (auto& p : v) p |= fx::AlphaMask;
    return v;
}

std::vector<std::uint8_t> RangesOf(const Extrema& e) {
    std::vector<std::uint8_t> out(e.Low.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        int least = 255;
        for (int b = 0; b < 24; b += 8)
            least = std::min(least, static_cast<int>((e.High[i] >> b & 0xFF) - (e.Low[i] >> b & 0xFF)));
        out[i] = static_cast<std::uint8_t>(least);
    }
    return out;
}

template <class T>
std::string FirstDifference(const std::vector<T>& got, const std::vector<T>& want, int w) {
    if (got.size() != want.size()) return "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            std::ostringstream s;
            s << "first difference at (" << i % w << ", " << i / w << "): got 0x" << std::hex << +got[i] << ", want 0x"
              << +want[i];
            return s.str();
        }
    return "";
}

// Widths and heights around the vector widths (4, 8 and 16 pixels), and
// sizes that give blocks of rows and strips of columns partial ends (rows
// of 1200 bytes make several strips).
const int Sizes[][2] = {{1, 1},   {2, 3},  {3, 2},  {7, 5},    {15, 17}, {17, 15}, {31, 33}, {33, 31},
                        {63, 9},  {65, 7}, {101, 67}, {5, 130}, {1, 40},  {40, 1},  {300, 20}};
// Radii of the windows taken directly (0 .. 4) and by blocks and doubling
// (5 on), a window longer than most of the images, and far beyond every one.
const std::int64_t Radii[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 40, 1000000, 0x7FFFFFFF};
const simd::Level Levels[] = {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512};
const ExtremaSchedule Schedules[] = {ExtremaSchedule::Auto, ExtremaSchedule::Bands, ExtremaSchedule::Strips};

const char* Name(ExtremaSchedule s) {
    return s == ExtremaSchedule::Bands ? "bands" : s == ExtremaSchedule::Strips ? "strips" : "auto";
}

// Runs check() at every level, schedule and thread count.
void EveryWay(const std::function<void(ExtremaSchedule)>& check) {
    for (const simd::Level level : Levels) {
        const simd::ScopedLevel cap(level);
        for (const int threads : {1, 0}) {
            const img::ScopedMaxThreads cores(threads);
            for (const ExtremaSchedule schedule : Schedules) {
                SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", "
                                                << (threads == 1 ? "one thread" : "every core") << ", " << Name(schedule));
                check(schedule);
            }
        }
    }
}

TEST(ExtremaVectors, FilterMatchesTheDefinition) {
    std::uint32_t seed = 1;
    for (const auto& size : Sizes)
        for (const Picture& p : {Noisy(size[0], size[1], seed++), Smooth(size[0], size[1], seed++)})
            for (const std::int64_t r : Radii) {
                SCOPED_TRACE(testing::Message() << p.W << " x " << p.H << ", radius " << r);
                const Extrema want = PlainExtrema(p, r);
                const std::vector<std::uint32_t> low = Opaque(want.Low), high = Opaque(want.High);
                EveryWay([&](ExtremaSchedule schedule) {
                    std::vector<std::uint32_t> got(p.Pixels.size(), 0x12345678u);
                    fx::ExtremumFilter<fx::MinOp>(p.Source(), got.data(), r, schedule);
                    ASSERT_EQ(FirstDifference(got, low, p.W), "") << "minimum";
                    std::fill(got.begin(), got.end(), 0x12345678u);
                    fx::ExtremumFilter<fx::MaxOp>(p.Source(), got.data(), r, schedule);
                    ASSERT_EQ(FirstDifference(got, high, p.W), "") << "maximum";
                });
            }
}

TEST(ExtremaVectors, LocalRangesMatchTheDefinition) {
    std::uint32_t seed = 100;
    for (const auto& size : Sizes)
        for (const Picture& p : {Noisy(size[0], size[1], seed++), Smooth(size[0], size[1], seed++)})
            for (const std::int64_t r : Radii) {
                SCOPED_TRACE(testing::Message() << p.W << " x " << p.H << ", radius " << r);
                const std::vector<std::uint8_t> want = RangesOf(PlainExtrema(p, r));
                EveryWay([&](ExtremaSchedule schedule) {
                    ASSERT_EQ(FirstDifference(fx::LocalRanges(p.Source(), r, schedule), want, p.W), "");
                });
            }
}

// A row range writes its own rows and no other, whatever block boundaries
// it cuts: pieces put together give the whole, and every row outside the
// range keeps its sentinel.
TEST(ExtremaVectors, RowRangesInPieces) {
    struct Case {
        int W, H;
        std::int64_t R;
        std::vector<int> Cuts;  // 0 < cut < H, ascending
    };
    const Case cases[] = {
        {9, 20, 1, {1, 2, 13}},        // direct column windows
        {9, 20, 2, {5, 6, 19}},
        {33, 40, 3, {1, 7, 8, 20}},    // blocks of 7: cuts inside, on and beside block ends
        {17, 50, 5, {11, 12, 33, 44}}, // blocks of 11
        {20, 31, 12, {3, 25, 30}},     // blocks of 25, the second partial
        {7, 23, 40, {1, 11, 22}},      // one block taller than the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << ", radius " << c.R);
        const Picture p = Smooth(c.W, c.H, static_cast<std::uint32_t>(c.W * 100 + c.H));
        const Extrema want = PlainExtrema(p, c.R);
        const std::vector<std::uint32_t> low = Opaque(want.Low);
        const std::vector<std::uint8_t> ranges = RangesOf(want);
        std::vector<int> bounds = {0};
        bounds.insert(bounds.end(), c.Cuts.begin(), c.Cuts.end());
        bounds.push_back(c.H);
        std::vector<std::uint32_t> whole(p.Pixels.size(), 0u);
        std::vector<std::uint8_t> wholeRanges(p.Pixels.size(), 0u);
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            const int y0 = bounds[k], y1 = bounds[k + 1];
            SCOPED_TRACE(testing::Message() << "rows " << y0 << " .. " << y1 - 1);
            std::vector<std::uint32_t> piece(p.Pixels.size(), 0x5A5A5A5Au);
            fx::ExtremumRows<fx::MinOp>(p.Source(), piece.data(), c.R, y0, y1);
            std::vector<std::uint8_t> rangePiece(p.Pixels.size(), 0xA5u);
            fx::LocalRangeRows(p.Source(), c.R, rangePiece.data(), y0, y1);
            for (int y = 0; y < c.H; ++y)
                for (int x = 0; x < c.W; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * c.W + x;
                    if (y >= y0 && y < y1) {
                        whole[i] = piece[i];
                        wholeRanges[i] = rangePiece[i];
                    } else {
                        ASSERT_EQ(piece[i], 0x5A5A5A5Au) << "wrote (" << x << ", " << y << ")";
                        ASSERT_EQ(rangePiece[i], 0xA5u) << "wrote the range of (" << x << ", " << y << ")";
                    }
                }
        }
        EXPECT_EQ(FirstDifference(whole, low, c.W), "");
        EXPECT_EQ(FirstDifference(wholeRanges, ranges, c.W), "");
    }
}

}  // namespace
}  // namespace orv
