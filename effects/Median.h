#pragma once
// Median: windows up to 9 x 9 by selection networks on vectors of bytes
// (each window row sorted once per tile of output rows, the rows the tile's
// outputs share merged once for all of them); larger windows keep one
// 256-bin histogram per column and one for the window, slid one column per
// pixel (constant time in the radius). Counts carry the multiplicity of
// border pixels, so huge windows need no padding.
#include <cstdint>

#include "effects/NeighbourhoodSupport.h"

namespace orv::fx {

// Per channel, the median (index N / 2 of the sorted window, N = (2r + 1)^2)
// of the clamped window of every pixel, opaque; r >= 0.
void Median(const SourceImage& src, Pixel* dst, std::int64_t r);

// The same for the small radii (1 <= r <= 4) by selection networks on
// vectors of bytes, all channels at once, instead of histograms.
void MedianNetwork(const SourceImage& src, Pixel* dst, int r);
void Median3x3(const SourceImage& src, Pixel* dst);  // MedianNetwork with r = 1

// How many output rows a tile of the network for radius r computes at once
// (0 when r has no network), and the network's median for output row
// `output` of a tile, run on 64 windows of zeros and ones at once: window
// holds the n x n words of the window rows top to bottom (n = 2r + 1), bit b
// of each word a value of window b. A comparison network that selects the
// median of every window of zeros and ones selects it of every window.
int MedianNetworkTile(std::int64_t r);
std::uint64_t MedianNetworkBits(int r, int output, const std::uint64_t* window);

// The same for any r >= 1 by sliding histograms whose counts are of type
// Count, which must hold N.
template <class Count>
void MedianFilter(const SourceImage& src, Pixel* dst, std::int64_t r);

extern template void MedianFilter<std::uint16_t>(const SourceImage&, Pixel*, std::int64_t);
extern template void MedianFilter<std::uint32_t>(const SourceImage&, Pixel*, std::int64_t);
extern template void MedianFilter<std::uint64_t>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
