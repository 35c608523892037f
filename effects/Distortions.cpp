// Effects that move pixels instead of filtering them: the swirl (Twirl), the
// block mosaic (Mosaic) and the random scatter (Diffuse).
//
// Each one must give the same bytes as the plain per-pixel loop, so the fast
// paths only share work that the loop would repeat with identical inputs:
// Twirl's angle depends on the pixel only through dx^2 + dy^2, so one sine and
// cosine serve the four mirror pixels (+-dx, +-dy); Mosaic's cells are
// independent and are averaged on all cores before they are painted; Diffuse
// draws its offsets from the shared generator in one fixed order, which the
// cores reproduce in parallel by jumping ahead in the sequence.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "effects/Distortions.h"
#include "effects/EffectMath.h"
#include "effects/Kernel.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Crt.h"
#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv {

namespace {

using fx::Offset;
using fx::Trunc;

// One target row of Twirl. cosT / sinT hold the rotation for every |dx| of
// the row's |dy|; the products and sums are those of the per-pixel formula.
void TwirlRow(const std::uint32_t* src, std::uint32_t* dst, int w, int h, int y, int cx, int cy, const double* cosT,
              const double* sinT, std::uint32_t back) {
    const int dy = y - cy;
    std::uint32_t* out = dst + Offset(0, y, w);
    for (int x = 0; x < w; ++x) {
        const int dx = x - cx;
        const int a = dx < 0 ? -dx : dx;
        const double c = cosT[a], s = sinT[a];
        const int sx = Trunc(c * dx - s * dy + cx);
        const int sy = Trunc(s * dx + c * dy + cy);
        out[x] = sx >= 0 && sx < w && sy >= 0 && sy < h ? src[Offset(sx, sy, w)] : back;
    }
}

void TwirlPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, std::int32_t nVal, std::uint32_t back) {
    const int cx = w / 2, cy = h / 2;
    const double rmax = std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy);
    if (rmax == 0.0) {
        // Only a 1 x 1 image has no radius: its one pixel is the centre, which
        // never moves.
        dst[0] = src[0];
        return;
    }
    const double k = nVal / rmax;
    const int maxDx = std::max(cx, w - 1 - cx);
    const int maxDy = std::max(cy, h - 1 - cy);
    // Rows cy - a and cy + a share |dy| = a and so the whole angle table.
    img::ParallelRows(maxDy + 1, [&](int a0, int a1) {
        std::vector<double> cosT(static_cast<std::size_t>(maxDx) + 1), sinT(cosT.size());
        for (int a = a0; a < a1; ++a) {
            const double dy2 = static_cast<double>(a) * a;
            for (int b = 0; b <= maxDx; ++b) {
                const double theta = std::sqrt(static_cast<double>(b) * b + dy2) * k * fx::DegreeToRadian;
                cosT[static_cast<std::size_t>(b)] = std::cos(theta);
                sinT[static_cast<std::size_t>(b)] = std::sin(theta);
            }
            if (cy - a >= 0) TwirlRow(src, dst, w, h, cy - a, cx, cy, cosT.data(), sinT.data(), back);
            if (a != 0 && cy + a < h) TwirlRow(src, dst, w, h, cy + a, cx, cy, cosT.data(), sinT.data(), back);
        }
    }, 8);
}

}  // namespace

void fx::Twirl(CImageEngine& e, std::int32_t nVal) {
    if (nVal == 0) return;
    const std::uint32_t back = e.BitmapBackColor;
    e.RunEffect([&](const std::uint32_t* src, std::uint32_t* dst, int w, int h) { TwirlPass(src, dst, w, h, nVal, back); });
}

void fx::Mosaic(CImageEngine& e, std::int32_t nType, std::int32_t nVal) {
    if (nVal < 1) return;
    if (!e.PushHistory()) return;
    if (!e.LockPixels()) return;
    const int w = e.Widths[e.Current], h = e.Heights[e.Current];
    const std::int64_t half = nVal;
    const std::int64_t n = 2 * half + 1;
    // A column (row) of cells exists while its centre lies inside the image.
    const int cellsX = half < w ? static_cast<int>((w - 1 - half) / n + 1) : 0;
    const int cellsY = half < h ? static_cast<int>((h - 1 - half) / n + 1) : 0;
    std::unique_ptr<img::Bitmap> canvas = e.ClearedBitmap(w, h);
    if (!canvas) {
        e.UnlockPixels();
        return;
    }
    // Out of memory for the cell tables: nothing has reached the image yet,
    // so the step keeps its unchanged copy.
    try {
        if (cellsX > 0 && cellsY > 0) {
            // With a cell present, nVal < min(w, h), so n fits an int and the
            // kernel stays below four times the image.
            const int size = static_cast<int>(n);
            const fx::SourceImage source{reinterpret_cast<const std::uint32_t*>(e.Pixels), w, h};
            std::vector<std::int32_t> kernel;
            if (nType != 0) {
                kernel.assign(static_cast<std::size_t>(size) * size, 1);
                kernel[kernel.size() / 2] = 2;  // the centre cell of the column-by-column run
            }
            // Cell colours first, on every core (cells never share pixels), then
            // one rectangle per cell on the canvas.
            std::vector<std::uint32_t> colours(static_cast<std::size_t>(cellsX) * cellsY);
            img::ParallelRows(cellsX, [&](int i0, int i1) {
                for (int i = i0; i < i1; ++i) {
                    const int centreX = i * size + nVal;
                    for (int j = 0; j < cellsY; ++j) {
                        const int centreY = j * size + nVal;
                        colours[static_cast<std::size_t>(i) * cellsY + j] =
                            nType == 0 ? source.AtInside(centreX, centreY)
                                       : fx::ApplyKernel(source, centreX, centreY, kernel.data(), size);
                    }
                }
            }, static_cast<int>(std::max<std::int64_t>(1, 65536 / (std::int64_t{h} * size))));
            // Cells never overlap, so columns of cells are painted side by side,
            // each job with a Graphics of its own.
            img::ParallelRows(cellsX, [&](int i0, int i1) {
                img::Graphics paint(canvas.get());
                for (int i = i0; i < i1; ++i)
                    for (int j = 0; j < cellsY; ++j)
                        paint.FillRectangle(colours[static_cast<std::size_t>(i) * cellsY + j],
                                            img::Rect{i * size, j * size, size, size});
            }, std::max(1, 64 / size));
        }
    } catch (const std::exception&) {
        e.UnlockPixels();
        return;
    }
    e.UnlockPixels();
    // Uncovered strips are transparent on the canvas and keep their pixels;
    // a cell colour with alpha below 255 blends over the cell.
    img::Graphics(e.CurrentImage()).DrawImage(*canvas, 0, 0);
    e.KeepAsSpare(std::move(canvas));
}

void fx::Diffuse(CImageEngine& e, std::int32_t nVal) {
    if (nVal < 1) return;
    e.RunEffect([nVal](const std::uint32_t* src, std::uint32_t* dst, int w, int h) {
        // Every draw maps to the same offset whatever pixel it serves.
        const double s = (2.0 * nVal + 1.0) * fx::RandScale;
        std::vector<std::int64_t> offset(32768);
        for (int r = 0; r < 32768; ++r) offset[static_cast<std::size_t>(r)] = std::int64_t{Trunc(r * s)} - nVal;

        // The draws in their fixed order (columns outer, rows inner, x before
        // y), stored column by column as they come.
        const std::size_t count = static_cast<std::size_t>(w) * h;
        // The whole share of the shared generator is taken at once; each block
        // jumps to its own place in it, so the cores draw in parallel and the
        // values are those one serial walk would draw.
        std::unique_ptr<std::uint32_t[]> draws(new std::uint32_t[count]);  // every entry is drawn below
        const crt::RandStream start = crt::TakeRand(2 * static_cast<std::uint64_t>(count));
        constexpr std::size_t DrawBlock = 1 << 16;
        const int drawBlocks = static_cast<int>((count + DrawBlock - 1) / DrawBlock);
        img::ParallelRows(drawBlocks, [&](int b0, int b1) {
            const std::size_t first = static_cast<std::size_t>(b0) * DrawBlock;
            const std::size_t last = std::min(count, static_cast<std::size_t>(b1) * DrawBlock);
            crt::RandStream rand = start;
            rand.Skip(2 * static_cast<std::uint64_t>(first));
            for (std::size_t i = first; i < last; ++i) {
                const auto rx = static_cast<std::uint32_t>(rand());
                const auto ry = static_cast<std::uint32_t>(rand());
                draws[i] = rx | ry << 16;
            }
        }, 1);

        // The gather: blocks of 16 rows walk the draws of one column in one
        // cache line while the target rows stay in cache.
        constexpr int Block = 16;
        const int blocks = (h + Block - 1) / Block;
        img::ParallelRows(blocks, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                const int y0 = b * Block, y1 = std::min(h, y0 + Block);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t* column = draws.get() + static_cast<std::size_t>(x) * h;
                    for (int y = y0; y < y1; ++y) {
                        const std::uint32_t d = column[y];
                        const int sx = fx::ClampIndex(x + offset[d & 0xFFFFu], w);
                        const int sy = fx::ClampIndex(y + offset[d >> 16], h);
                        dst[Offset(x, y, w)] = src[Offset(sx, sy, w)];
                    }
                }
            }
        }, 4);
    });
}

}  // namespace orv
