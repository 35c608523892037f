#pragma once
// Weighted kernels (Sharpen, SharpenEdge, Laplas, Sobel, UserEffect) and
// Emboss: the zero weights are dropped once; interior pixels add their taps
// row by row in narrow integers, only the border ring goes through the
// clamping evaluator.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/NeighbourhoodSupport.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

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
        const int w = src.Width, h = src.Height;
        img::ParallelRows(h, [&](int y0, int y1) {
            RowScratch scratch = Scratch(w);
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
                const Pixel* centre = src.Pixels + Offset(0, y, w);
                if (m_sumBits <= 32 && xEnd > xBegin) {
                    InsideRow(centre + xBegin, static_cast<std::size_t>(xEnd - xBegin), scratch);
                    for (int x = xBegin; x < xEnd; ++x)
                        if (select(x, y)) out[x] = scratch.Values[static_cast<std::size_t>(x - xBegin)];
                } else {
                    for (int x = xBegin; x < xEnd; ++x)
                        if (select(x, y)) out[x] = Inside(centre + x);
                }
                for (int x = xEnd; x < w; ++x)
                    if (select(x, y)) out[x] = ApplyKernel(src, x, y, m_kernel, m_n);
            }
        });
    }

private:
    struct Tap {
        std::ptrdiff_t Offset;
        std::int64_t Weight;
    };

    // One row's planar sums (16 or 32 bits, as the weights allow) and values.
    struct RowScratch {
        std::array<std::vector<std::int16_t>, 3> Sums16;
        std::array<std::vector<std::int32_t>, 3> Sums32;
        std::vector<Pixel> Values;
    };

    // Empty for 64-bit sums, which take Inside pixel by pixel.
    RowScratch Scratch(int width) const;

    // The value at one interior pixel, in 64-bit sums.
    Pixel Inside(const Pixel* centre) const;

    // The values of count interior pixels from first on, into scratch.Values,
    // for kernels of 16- or 32-bit sums.
    void InsideRow(const Pixel* first, std::size_t count, RowScratch& scratch) const;

    template <class Sum, class Real>
    void NarrowRow(const Pixel* first, std::size_t count, std::array<std::vector<Sum>, 3>& sums,
                   Pixel* values) const;

    const std::int32_t* m_kernel;
    int m_n;
    std::vector<Tap> m_taps;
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
