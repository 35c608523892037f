#pragma once
// Minimal, Maximal and the ranges of SmartBlur and SharpenEdge. The extremum
// of a clamped square is the row extremum of the column extrema, both taken
// a byte at a time over whole rows of packed pixels (each byte its channel's
// own extremum), in vectors:
//
// - columns: up to radius 4 the rows themselves, two output rows at a time
//   over the rows their windows share; beyond, blocks of m = 2r + 1 rows,
//   where every window is a suffix of one block and a prefix of the next:
//   three operations per byte whatever the radius;
// - rows: the row extended by its end pixels; runs of 2, 4, .. pixels
//   ending at each pixel, in registers up to a vector's pixels and by
//   doubling beyond, and each window a few overlapping runs.
//
// Up to radius 4 a square window takes both passes in registers. A band of
// rows goes through both passes while it is in cache: nothing is
// image-sized besides the source and the target, and alpha is made opaque
// as the target is stored.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/NeighbourhoodSupport.h"
#include "platform/crt/Simd.h"

namespace orv::fx {

// Per-byte extrema; on whole pixels the alpha byte comes along, and the
// callers overwrite or ignore it.
struct MaxOp {
    static constexpr bool Maximum = true;
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }
    template <class V>
    ORV_SIMD_INLINE static V Of(const V& a, const V& b) {
        return simd::Max(a, b);
    }
};

struct MinOp {
    static constexpr bool Maximum = false;
    static std::uint8_t Byte(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
    template <class V>
    ORV_SIMD_INLINE static V Of(const V& a, const V& b) {
        return simd::Min(a, b);
    }
};

// How the whole-image passes share the work among the cores. Bands: each
// core takes whole blocks of rows through both passes (one read of the
// source and one write of the target). Strips: the column pass in blocks of
// rows times strips of columns into the target, then the row pass over it
// in place; an extra pass over the target, but enough pieces for every core
// when the radius leaves few blocks. Auto takes bands unless they are too
// few for the cores. Every schedule gives the same bytes.
enum class ExtremaSchedule { Auto, Bands, Strips };

// Output rows y0 .. y1 - 1 of the per-channel extremum over the clamped
// (2r + 1)^2 window of every pixel (r >= 0), opaque. Writes no other row of
// dst; rows of the range are also its scratch space.
template <class Op>
void ExtremumRows(const SourceImage& src, Pixel* dst, std::int64_t r, int y0, int y1);

// The whole image, on every core.
template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r,
                    ExtremaSchedule schedule = ExtremaSchedule::Auto);

// For every pixel of rows y0 .. y1 - 1, the smallest of the three channel
// ranges (max - min) over its clamped (2r + 1)^2 window, one byte per pixel
// (range points at the image's first pixel).
void LocalRangeRows(const SourceImage& src, std::int64_t r, std::uint8_t* range, int y0, int y1);

// The whole image, on every core.
std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r,
                                      ExtremaSchedule schedule = ExtremaSchedule::Auto);

extern template void ExtremumRows<MinOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
extern template void ExtremumRows<MaxOp>(const SourceImage&, Pixel*, std::int64_t, int, int);
extern template void ExtremumFilter<MinOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);
extern template void ExtremumFilter<MaxOp>(const SourceImage&, Pixel*, std::int64_t, ExtremaSchedule);

}  // namespace orv::fx
