#pragma once
// Minimal, Maximal and the ranges of SmartBlur and SharpenEdge: the
// extremum of a square is the row extremum of the column extrema; columns
// by block prefix / suffix extrema, rows by doubling, both whole-row byte
// operations whatever the radius.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/NeighbourhoodSupport.h"

namespace orv::fx {

// Per-byte extrema; on whole pixels the alpha byte comes along, and the
// callers overwrite or ignore it.
struct MaxOp {
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }
};

struct MinOp {
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
};

// The per-byte extremum over the rows y - ry .. y + ry (clamped) of every
// pixel. Clamping only repeats rows that the window already holds, so ry is
// at most h - 1. Rows are split into blocks of m = 2 ry + 1 (in coordinates
// shifted by ry); a window starts inside one block and ends in the next, so
// it is the suffix extremum of the first block combined with the prefix
// extremum of the second: three whole-row byte operations per row, whatever
// the radius. Each task is one block over one strip of bytes.
template <class Op>
void ColumnExtrema(const SourceImage& src, std::int64_t r, Pixel* dst);

// The per-byte extremum along one row over x - rx .. x + rx (clamped, rx at
// most w - 1). The row is extended by its end pixels once; then extrema of
// 1, 2, 4, .. k pixels (k the largest power of two up to n = 2 rx + 1) by
// doubling, and each window is two overlapping runs of k: log2(n) + 1
// whole-row byte operations.
template <class Op>
class RowExtrema {
public:
    RowExtrema(int width, std::int64_t r)
        : m_w(width), m_rx(static_cast<int>(std::min<std::int64_t>(r, width - 1))),
          m_a(static_cast<std::size_t>(width + 2 * m_rx) * 4), m_b(m_a.size()) {}

    void operator()(const Pixel* row, Pixel* out);

private:
    int m_w, m_rx;
    std::vector<std::uint8_t> m_a, m_b;
};

// The per-channel extremum over the clamped (2r + 1)^2 window of every pixel,
// opaque: the window's extremum is the row extremum of the column extrema.
template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r);

// For every pixel, the smallest of the three channel ranges (max - min) over
// its clamped (2r + 1)^2 window.
std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r);

extern template void ColumnExtrema<MinOp>(const SourceImage&, std::int64_t, Pixel*);
extern template void ColumnExtrema<MaxOp>(const SourceImage&, std::int64_t, Pixel*);
extern template class RowExtrema<MinOp>;
extern template class RowExtrema<MaxOp>;
extern template void ExtremumFilter<MinOp>(const SourceImage&, Pixel*, std::int64_t);
extern template void ExtremumFilter<MaxOp>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
