/*
 * Computes emboss, blur, sharpen, edge and rank filters over 32-bit pixels stored row by row. The
 * filters read through Image, split pixels with Channel and pack results with OpaqueFrom, so each
 * written pixel has alpha 255 whatever the source alpha was. Weighted filters build a square
 * weight list and hand it to Kernel, while Blur and RankFilter carry window state down a column
 * and rebuild it for the next. The target must be a separate buffer of Width by Height pixels,
 * because neighbours are still read after earlier pixels have been written.
 */
#pragma once
// Reference versions of the neighbourhood filters: each follows the plain
// algorithm one pixel at a time, columns outer and rows inner, with its own
// clamped reads and its own kernel evaluator (64-bit sums and weights), and no
// shortcut of any kind. The engine's fast passes must give the same bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/EffectMath.h"

namespace orv::oracle::neighbourhood {

struct Image {
    const std::uint32_t* Pixels;
    int Width;
    int Height;

    // Coordinates outside the image repeat the nearest edge pixel, so At(-3, 5) reads (0, 5). The
    // image must have at least one pixel; the filter loops read nothing when a side is zero.
    std::uint32_t At(int x, int y) const {
        if (x < 0) x = 0;
        if (x > Width - 1) x = Width - 1;
        if (y < 0) y = 0;
        if (y > Height - 1) y = Height - 1;
        return Pixels[static_cast<std::size_t>(y) * Width + x];
    }
};

inline std::uint32_t& Target(std::uint32_t* dst, int w, int x, int y) { return dst[static_cast<std::size_t>(y) * w + x]; }

// Index 0 is the byte at bits 16 to 23 and index 2 the lowest byte: 0xFF102030 gives 0x10, 0x20,
// 0x30 for c = 0, 1, 2.
inline std::int64_t Channel(std::uint32_t p, int c) { return (p >> (16 - 8 * c)) & 0xFF; }

inline std::uint32_t OpaqueFrom(const std::int64_t v[3]) {
    auto clamp = [](std::int64_t c) { return static_cast<std::uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c)); };
    return 0xFF000000u | clamp(v[0]) << 16 | clamp(v[1]) << 8 | clamp(v[2]);
}

// The kernel run (column by column) evaluated at (x, y).
inline std::uint32_t Kernel(const Image& s, int x, int y, const std::vector<std::int64_t>& k, int n) {
    if (n < 1) return 0xFF000000u;
    const int h = (n - 1) / 2;
    std::int64_t sum[3] = {0, 0, 0}, sw = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            // The first index is the column, so a run lists the left column from top to bottom
            // first. Asymmetric kernels turn into their transpose if the indices are swapped.
            const std::int64_t w = k[static_cast<std::size_t>(a) * n + b];
            if (w == 0) continue;
            sw += w;
            const std::uint32_t p = s.At(x - h + a, y - h + b);
            for (int c = 0; c < 3; ++c) sum[c] += w * Channel(p, c);
        }
    // A zero weight sum leaves the raw sums, which OpaqueFrom clamps. A negative one also divides
    // and restores the sign: SharpenRun sums to -4, so a flat area of 100 gives -400 / -4 = 100.
    // Division truncates toward zero.
    if (sw != 0)
        for (std::int64_t& c : sum) c /= sw;
    return OpaqueFrom(sum);
}

inline void KernelEverywhere(const Image& s, std::uint32_t* dst, const std::vector<std::int64_t>& k, int n) {
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y) Target(dst, s.Width, x, y) = Kernel(s, x, y, k, n);
}

inline std::vector<std::int64_t> Run(const std::int32_t* k, int count) { return {k, k + count}; }

// Returns the smallest of the three channel ranges, not the largest: ranges of 40, 10 and 0 give
// 0. One flat channel is therefore enough to make a window count as flat.
inline int LocalRange(const Image& s, int x, int y, int r) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
            const std::uint32_t p = s.At(x + i, y + j);
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], static_cast<int>(Channel(p, c)));
                hi[c] = std::max(hi[c], static_cast<int>(Channel(p, c)));
            }
        }
    return std::min({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

inline const std::int32_t SharpenRun[9] = {1, 0, 1, 0, -8, 0, 1, 0, 1};
// The weights sum to zero, so Kernel skips the division and a flat area comes out black.
inline const std::int32_t LaplasRun[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};

// ---------------------------------------------------------------- the filters

inline void Emboss(const Image& s, std::uint32_t* dst, int v, int direction) {
    int dx, dy;
    switch (direction) {
        case 0: dx = 0; dy = -v; break;
        case 1: dx = v; dy = -v; break;
        case 2: dx = v; dy = 0; break;
        case 3: dx = v; dy = v; break;
        case 4: dx = 0; dy = v; break;
        case 5: dx = -v; dy = v; break;
        case 6: dx = -v; dy = 0; break;
        // Takes direction 7 and also every value outside 0 to 6.
        default: dx = -v; dy = -v; break;
    }
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y) {
            const std::uint32_t p = s.At(x, y), q = s.At(x + dx, y + dy);
            std::int64_t out[3];
            // The offset keeps the result within 0 to 255: equal pixels give 127, a difference of
            // 255 gives 255 and one of -255 gives 0.
            for (int c = 0; c < 3; ++c) out[c] = (Channel(p, c) - Channel(q, c) + 255) / 2;
            Target(dst, s.Width, x, y) = OpaqueFrom(out);
        }
}

// Running column sums: the window at y = 0 in full, then one row in and one out.
inline void Blur(const Image& s, std::uint32_t* dst, int nVal) {
    const std::int64_t n = 2 * nVal + 1;
    for (int x = 0; x < s.Width; ++x) {
        std::int64_t sum[3] = {0, 0, 0};
        for (int j = -nVal; j <= nVal; ++j)
            for (int i = -nVal; i <= nVal; ++i)
                for (int c = 0; c < 3; ++c) sum[c] += Channel(s.At(x + i, j), c);
        for (int y = 0; y < s.Height; ++y) {
            // Both rows are read with clamping, which matches how the first window counted
            // repeated edge rows. With nVal = 2, the step to y = 1 adds row 3 and removes row -2,
            // one of the copies of row 0.
            if (y > 0)
                for (int i = -nVal; i <= nVal; ++i)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += Channel(s.At(x + i, y + nVal), c) - Channel(s.At(x + i, y - nVal - 1), c);
            std::int64_t out[3];
            for (int c = 0; c < 3; ++c) out[c] = sum[c] / (n * n);
            Target(dst, s.Width, x, y) = OpaqueFrom(out);
        }
    }
}

inline void Average(const Image& s, std::uint32_t* dst, int nAverage, int nVal) {
    const int n = 2 * nVal + 1;
    std::vector<std::int64_t> k;
    if (n >= 1) {
        k.assign(static_cast<std::size_t>(n) * n, 1);
        // The side is odd, so half the size is the centre: index 4 of 9. With nVal = 1 the divisor
        // is nAverage + 8.
        k[k.size() / 2] = nAverage;
    }
    KernelEverywhere(s, dst, k, n);
}

inline void GaussianBlur(const Image& s, std::uint32_t* dst, int nVal, int b) {
    const int n = 2 * nVal + 1;
    std::vector<std::int64_t> k(static_cast<std::size_t>(n) * n);
    for (int i = -nVal; i <= nVal; ++i)
        for (int j = -nVal; j <= nVal; ++j) {
            // Distance is counted in square rings around the centre, and weights are whole
            // numbers. For nVal = 2 and b = 1 the centre weighs 5 / 1 = 5, the first ring 5 / 2 =
            // 2 and the outer ring 5 / 5 = 1.
            const std::int64_t d = std::max(i < 0 ? -i : i, j < 0 ? -j : j);
            k[static_cast<std::size_t>(i + nVal) * n + (j + nVal)] =
                (std::int64_t{nVal} * nVal * b + 1) / (d * d * b + 1);
        }
    KernelEverywhere(s, dst, k, n);
}

// Pixels whose range exceeds level are not written, so dst must already hold their values, for
// example a copy of the source.
inline void SmartBlur(const Image& s, std::uint32_t* dst, int nVal, int level) {
    const int n = 2 * nVal + 1;
    const std::vector<std::int64_t> ones(static_cast<std::size_t>(n) * n, 1);
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y)
            if (LocalRange(s, x, y, nVal) <= level) Target(dst, s.Width, x, y) = Kernel(s, x, y, ones, n);
}

// The reverse test of SmartBlur, on a fixed 3 x 3 window. Pixels below level stay as dst had them;
// a level of 0 or less sharpens every pixel.
inline void SharpenEdge(const Image& s, std::uint32_t* dst, int level) {
    const std::vector<std::int64_t> k = Run(SharpenRun, 9);
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y)
            if (LocalRange(s, x, y, 1) >= level) Target(dst, s.Width, x, y) = Kernel(s, x, y, k, 3);
}

inline void Sobel(const Image& s, std::uint32_t* dst, int nType) {
    // In column order these are right minus left, left minus right, bottom minus top and top minus
    // bottom. Each sums to zero, and negative results clamp to black, so a type shows edges of one
    // polarity only.
    static const std::int32_t runs[4][9] = {
        {-1, -2, -1, 0, 0, 0, 1, 2, 1},
        {1, 2, 1, 0, 0, 0, -1, -2, -1},
        {-1, 0, 1, -2, 0, 2, -1, 0, 1},
        {1, 0, -1, 2, 0, -2, 1, 0, -1},
    };
    KernelEverywhere(s, dst, Run(runs[nType >= 0 && nType <= 2 ? nType : 3], 9), 3);
}

enum class Rank { Minimum, Maximum, Median };

// Three window arrays of n rows each, used as rings: loaded in full at y = 0,
// then the oldest row replaced per step. The median sorts a copy.
inline void RankFilter(const Image& s, std::uint32_t* dst, int nVal, Rank rank) {
    const int n = 2 * nVal + 1;
    const std::size_t count = static_cast<std::size_t>(n) * n;
    std::vector<int> window[3], sorted;
    for (auto& wnd : window) wnd.assign(count, 0);
    for (int x = 0; x < s.Width; ++x) {
        // Slot 0 holds the topmost row after each full load, so the ring position must restart
        // with every column.
        int oldest = 0;
        for (int y = 0; y < s.Height; ++y) {
            if (y == 0) {
                for (int row = 0; row < n; ++row)
                    for (int i = 0; i < n; ++i)
                        for (int c = 0; c < 3; ++c)
                            window[c][static_cast<std::size_t>(row) * n + i] =
                                static_cast<int>(Channel(s.At(x - nVal + i, y - nVal + row), c));
            } else {
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 3; ++c)
                        window[c][static_cast<std::size_t>(oldest) * n + i] =
                            static_cast<int>(Channel(s.At(x - nVal + i, y + nVal), c));
                // After slot 0 has taken the new bottom row, slot 1 holds the topmost one. Rows
                // end up out of order in the array, which does not matter to minimum, maximum or
                // median.
                oldest = (oldest + 1) % n;
            }
            std::int64_t out[3];
            for (int c = 0; c < 3; ++c) {
                if (rank == Rank::Minimum) {
                    out[c] = *std::min_element(window[c].begin(), window[c].end());
                } else if (rank == Rank::Maximum) {
                    out[c] = *std::max_element(window[c].begin(), window[c].end());
                } else {
                    // Sorting the window itself would mix its rows, and the next step would then
                    // overwrite the wrong values. Channels are ranked separately, so the resulting
                    // colour need not occur in the source.
                    sorted = window[c];
                    std::sort(sorted.begin(), sorted.end());
                    out[c] = sorted[count / 2];
                }
            }
            Target(dst, s.Width, x, y) = OpaqueFrom(out);
        }
    }
}

}  // namespace orv::oracle::neighbourhood
