// Neighbourhood filters: every output pixel from a square window of source
// pixels around it, window positions outside the image reading the nearest
// image pixel (each coordinate clamped on its own, windows never shrunk).
//
// The plain definitions cost a window's worth of work per pixel; the passes
// give the same bytes at a cost that does not grow with the window, one
// file each:
//
// - effects/BoxSums.h: Blur, Average and SmartBlur's blur, by running sums.
// - effects/GaussianRings.h: GaussianBlur as a sum of box filters.
// - effects/Extrema.h: Minimal, Maximal and the ranges of SmartBlur and
//   SharpenEdge, by block and doubling extrema.
// - effects/Median.h: selection networks up to 9 x 9, sliding histograms beyond.
// - effects/SparseKernels.h: the weighted kernels and Emboss.
//
// Sums are exact: 16 or 32 bits where a window cannot exceed them (wrapping
// unsigned arithmetic, exact as long as the final sum fits), 64 or 128 bits
// where it can. Every pass works row by row or tile by tile on disjoint
// output, so the result never depends on the number of threads.
#include "effects/NeighbourhoodFilters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "effects/BoxSums.h"
#include "effects/Extrema.h"
#include "effects/GaussianRings.h"
#include "effects/Median.h"
#include "effects/NeighbourhoodSupport.h"
#include "effects/SparseKernels.h"
#include "engine/ImageEngine.h"

namespace orv::fx {

namespace {

// Column-by-column runs (element k weights column offset k / 3 - 1, row offset k % 3 - 1).
constexpr std::int32_t LaplasKernel[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
constexpr std::int32_t SobelKernels[4][9] = {
    {-1, -2, -1, 0, 0, 0, 1, 2, 1},  // right minus left
    {1, 2, 1, 0, 0, 0, -1, -2, -1},  // left minus right
    {-1, 0, 1, -2, 0, 2, -1, 0, 1},  // bottom minus top
    {1, 0, -1, 2, 0, -2, 1, 0, -1},  // top minus bottom
};

}  // namespace

void KernelPass(const SourceImage& src, std::uint32_t* dst, const std::int32_t* kernel, int n) {
    if (src.Width <= 0 || src.Height <= 0) return;
    SparseKernel(kernel, n, src.Width).Run(src, dst, EveryPixel{});
}

void RankFilter(const SourceImage& src, std::uint32_t* dst, int nVal, Rank rank) {
    if (src.Width <= 0 || src.Height <= 0) return;
    const std::int64_t r = std::max(nVal, 0);
    switch (rank) {
        case Rank::Minimum: ExtremumFilter<MinOp>(src, dst, r); break;
        case Rank::Maximum: ExtremumFilter<MaxOp>(src, dst, r); break;
        case Rank::Median: Median(src, dst, r); break;
    }
}

}  // namespace orv::fx

namespace orv {

namespace {

using fx::SourceImage;

// Runs one source/target pass of a neighbourhood filter after a history step.
// The passes allocate working rows and tables; if memory runs out the
// target is cleared, so the frame still closes and the image stays as it
// was (like a frame that would not open).
template <class Pass>
void RunFilter(CImageEngine& e, const Pass& pass) {
    e.RunEffect([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        if (width <= 0 || height <= 0) return;
        try {
            pass(SourceImage{source, width, height}, target);
        } catch (const std::bad_alloc&) {
            std::fill(target, target + static_cast<std::size_t>(width) * height, 0u);
        }
    });
}

// A pass that writes every target pixel, opaque, as the step's image: it
// maps the old image straight into the next history slot (nothing to clear
// first or to blend afterwards). A pass that runs out of memory leaves the
// step holding an unchanged copy.
template <class Pass>
void RunWholeFilter(CImageEngine& e, const Pass& pass) {
    e.RunMapped([&](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        pass(SourceImage{source, width, height}, target);
    });
}

}  // namespace

void fx::Emboss(CImageEngine& e, std::int32_t nValue, std::int32_t direction) {
    if (nValue < -10 || nValue > 10) return;
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::EmbossPass(s, t, nValue, direction); });
}

void fx::Blur(CImageEngine& e, std::int32_t nVal) {
    if (nVal < 1) return;
    RunWholeFilter(e,
                   [&](const SourceImage& s, std::uint32_t* t) { fx::BoxKernelPass(s, t, nVal, 1, fx::EveryPixel{}); });
}

void fx::Average(CImageEngine& e, std::int32_t nAverage, std::int32_t nVal) {
    if (nVal < -8) return;
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        if (nVal < 0) {  // a window of no cells: opaque black
            std::fill(t, t + static_cast<std::size_t>(s.Width) * s.Height, fx::AlphaMask);
            return;
        }
        fx::BoxKernelPass(s, t, nVal, nAverage, fx::EveryPixel{});
    });
}

void fx::GaussianBlur(CImageEngine& e, std::int32_t nVal, std::int32_t b) {
    if (nVal < 1 || b < 1) return;
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::GaussianPass(s, t, nVal, b); });
}

void fx::SmartBlur(CImageEngine& e, std::int32_t nVal, std::int32_t level) {
    if (nVal < 1) return;
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        if (level < 0) return;  // no range is negative: nothing is blurred
        if (level >= 255) {
            fx::BoxKernelPass(s, t, nVal, 1, fx::EveryPixel{});
            return;
        }
        const std::vector<std::uint8_t> range = fx::LocalRanges(s, nVal);
        fx::BoxKernelPass(s, t, nVal, 1, fx::RangeAtMost{range.data(), level});
    });
}

void fx::SharpenEdge(CImageEngine& e, std::int32_t level) {
    RunFilter(e, [&](const SourceImage& s, std::uint32_t* t) {
        const fx::SparseKernel sharpen(fx::SharpenKernel, 3, s.Width);
        if (level <= 0) {
            sharpen.Run(s, t, fx::EveryPixel{});
            return;
        }
        if (level > 255) return;  // no range reaches it
        const std::vector<std::uint8_t> range = fx::LocalRanges(s, 1);
        const int w = s.Width;
        sharpen.Run(s, t, [&](int x, int y) { return range[fx::Offset(x, y, w)] >= level; });
    });
}

void fx::Sharpen(CImageEngine& e) {
    RunWholeFilter(e, [](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, fx::SharpenKernel, 3); });
}

void fx::Laplas(CImageEngine& e) {
    RunWholeFilter(e, [](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, fx::LaplasKernel, 3); });
}

void fx::Sobel(CImageEngine& e, std::int32_t nType) {
    const std::int32_t* kernel = fx::SobelKernels[nType >= 0 && nType <= 2 ? nType : 3];
    RunWholeFilter(e, [kernel](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, kernel, 3); });
}

void fx::UserEffect(CImageEngine& e, const std::int32_t* kernel, std::int32_t n) {
    if (!kernel || (n != 3 && n != 5)) return;
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::KernelPass(s, t, kernel, n); });
}

void fx::Minimal(CImageEngine& e, std::int32_t nVal) {
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Minimum); });
}

void fx::Maximal(CImageEngine& e, std::int32_t nVal) {
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Maximum); });
}

void fx::Median(CImageEngine& e, std::int32_t nVal) {
    RunWholeFilter(e, [&](const SourceImage& s, std::uint32_t* t) { fx::RankFilter(s, t, nVal, fx::Rank::Median); });
}

}  // namespace orv
