#pragma once
// Box sums along lines: BlurMotion's kernel, the mean of 2r + 1 samples on a
// row, a column or a diagonal through each pixel (effects/BoxSums.h tells how
// the running sums work; this header needs nothing beyond the source image).
#include <cstdint>

#include "effects/Kernel.h"

namespace orv::fx {

// The lines of BlurMotion: the samples of pixel (x, y) for k = -r..r.
enum class BoxLine {
    Row,        // (x + k, y)
    Column,     // (x, y + k)
    DownRight,  // (x + k, y + k)
    DownLeft,   // (x - k, y + k)
};

// Whether the line sums of windows of 2r + 1 samples fit 32 bits.
inline bool LineMeanFits(std::int64_t r) { return r >= 0 && (2 * r + 1) * 255 < (std::int64_t{1} << 32); }

// Per channel (sum of the 2r + 1 samples of the line) div (2r + 1), border
// rule applied to both coordinates of each sample, opaque, for target rows
// y0..y1-1 (one band). LineMeanFits(r) must hold.
void LineMeanRows(const SourceImage& src, std::uint32_t* dst, std::int64_t r, BoxLine line, int y0, int y1);

// LineMeanRows over the whole image, bands of rows on all cores.
void LineMeanPass(const SourceImage& src, std::uint32_t* dst, std::int64_t r, BoxLine line);

}  // namespace orv::fx
