#pragma once
// Weighted kernels (Sharpen, SharpenEdge, Laplas, Sobel, UserEffect) and
// Emboss: the zero weights are dropped once; interior pixels are summed in
// vectors of whole pixels, tap by tap, with the channels left interleaved,
// and only the border ring goes through the clamping evaluator.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "effects/NeighbourhoodSupport.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

// a div d for 0 <= a < 2^15 and 2 <= d <= 128 by one 16-bit multiplication:
// with l = ceil(log2 d) and m = ceil(2^(15 + l) / d) < 2^16, the error
// m d - 2^(15 + l) lies below d <= 2^l, so floor(a m / 2^(15 + l)), the high
// half of a m shifted right by l - 1, is the quotient for every 15-bit a.
struct NarrowDivider {
    NarrowDivider() = default;  // divides by nothing: for divisors 0 and 1
    explicit constexpr NarrowDivider(int d) {
        int l = 0;
        while ((1 << l) < d) ++l;
        Magic = static_cast<std::uint16_t>(((std::uint32_t{1} << (15 + l)) + static_cast<std::uint32_t>(d) - 1) /
                                           static_cast<std::uint32_t>(d));
        Shift = l - 1;
    }
    std::uint16_t operator()(std::uint16_t a) const {
        if (Magic == 0) return a;
        return static_cast<std::uint16_t>(((static_cast<std::uint32_t>(a) * Magic) >> 16) >> Shift);
    }

    std::uint16_t Magic = 0;
    int Shift = 0;
};

// A kernel run without its zero weights, each tap also as a pointer offset
// for the interior, where no coordinate needs clamping.
class SparseKernel {
public:
    // The n x n run (column by column, as ApplyKernel reads it) for images
    // of the given width; the run must outlive the object.
    SparseKernel(const std::int32_t* kernel, int n, int width);

    // Writes the kernel's value to every target pixel where select(x, y) holds.
    template <class Select>
    void Run(const SourceImage& src, Pixel* dst, const Select& select) const {
        constexpr bool every = std::is_same_v<Select, EveryPixel>;
        const int w = src.Width, h = src.Height;
        img::ParallelRows(h, [&](int y0, int y1) {
            std::vector<Pixel> values(every ? 0 : static_cast<std::size_t>(w));
            for (int y = y0; y < y1; ++y) {
                Pixel* out = dst + Offset(0, y, w);
                if (m_n < 1) {
                    for (int x = 0; x < w; ++x)
                        if (select(x, y)) out[x] = AlphaMask;
                    continue;
                }
                const bool insideRows = m_fast && y + m_minDy >= 0 && y + m_maxDy < h;
                const int xBegin = insideRows ? std::min(w, -m_minDx) : w;
                const int xEnd = insideRows ? std::max(xBegin, w - m_maxDx) : w;
                for (int x = 0; x < xBegin; ++x)
                    if (select(x, y)) out[x] = ApplyKernel(src, x, y, m_kernel, m_n);
                if (xEnd > xBegin) {
                    const Pixel* centre = src.Pixels + Offset(xBegin, y, w);
                    const auto count = static_cast<std::size_t>(xEnd - xBegin);
                    if constexpr (every) {
                        InsideRow(centre, count, out + xBegin);
                    } else {
                        InsideRow(centre, count, values.data());
                        for (int x = xBegin; x < xEnd; ++x)
                            if (select(x, y)) out[x] = values[static_cast<std::size_t>(x - xBegin)];
                    }
                }
                for (int x = xEnd; x < w; ++x)
                    if (select(x, y)) out[x] = ApplyKernel(src, x, y, m_kernel, m_n);
            }
        });
    }

    // The width of the sums the interior takes: 16 or 32 bits (vectors), or
    // 64 (pixel by pixel, for weights whose sums need them).
    int SumBits() const { return m_sumBits; }

private:
    struct Tap {
        std::ptrdiff_t Offset;
        std::int64_t Weight;
    };

    // The values of count interior pixels from first on (every tap of each
    // lies inside the image), into out.
    void InsideRow(const Pixel* first, std::size_t count, Pixel* out) const;

    // The value at one interior pixel, in 64-bit sums.
    Pixel Inside(const Pixel* centre) const;

    const std::int32_t* m_kernel;
    int m_n;
    std::vector<Tap> m_taps;
    // The vector rows' taps: offsets, and weights with the divisor's sign
    // folded in (also as 16-bit lanes when the sums fit them).
    std::vector<std::ptrdiff_t> m_offsets;
    std::vector<std::int32_t> m_weights;
    std::vector<std::uint16_t> m_weights16;
    std::int32_t m_divisor = 0;
    NarrowDivider m_narrow;
    std::ptrdiff_t m_stride;
    int m_fixed = -1;  // which of the fixed kernels with bodies of their own the run is, if any
    std::int64_t m_weightSum = 0;
    bool m_fast = false;
    int m_sumBits = 64;
    int m_minDx = 0, m_maxDx = 0, m_minDy = 0, m_maxDy = 0;
};

// Emboss with strength v towards direction 0..7 (clockwise from straight
// up; others as 7) into every target pixel, opaque: per channel
// (p - q + 255) div 2, q the pixel v steps away, clamped.
void EmbossPass(const SourceImage& src, Pixel* dst, int v, int direction);

}  // namespace orv::fx
