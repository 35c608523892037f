#pragma once
// Median: 3 x 3 by a selection network on whole rows of bytes; larger
// windows keep one 256-bin histogram per column and one for the window,
// slid one column per pixel (constant time in the radius). Counts carry the
// multiplicity of border pixels, so huge windows need no padding.
#include <cstdint>

#include "effects/NeighbourhoodSupport.h"

namespace orv::fx {

// Per channel, the median (index N / 2 of the sorted window, N = (2r + 1)^2)
// of the clamped window of every pixel, opaque; r >= 0.
void Median(const SourceImage& src, Pixel* dst, std::int64_t r);

// The same for r = 1, the most used window, by a selection network on whole
// rows of bytes (all channels at once) instead of histograms.
void Median3x3(const SourceImage& src, Pixel* dst);

// The same for any r >= 1 by sliding histograms whose counts are of type
// Count, which must hold N.
template <class Count>
void MedianFilter(const SourceImage& src, Pixel* dst, std::int64_t r);

extern template void MedianFilter<std::uint16_t>(const SourceImage&, Pixel*, std::int64_t);
extern template void MedianFilter<std::uint32_t>(const SourceImage&, Pixel*, std::int64_t);
extern template void MedianFilter<std::uint64_t>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
