#pragma once
// Box sums: the n x n box of Blur, Average and SmartBlur, and (declared in
// effects/BoxLines.h) the line of n samples of BlurMotion. Running sums down
// the columns (or the diagonals) of a band of rows, then, for the box,
// running sums along each row, both in vector lanes: the channels of many
// pixels per vector, in 16-bit lanes where every sum of the window fits them
// and 32-bit lanes beyond. The divisions are exact: a multiplication by a
// rounded-up reciprocal where that is proven exact for the range of the sums
// (QuotientByReciprocal), 64- or 128-bit integers for windows whose sums
// leave 32 bits.
#include <cstdint>

#include "effects/NeighbourhoodSupport.h"

namespace orv::fx {

// floor(x / d) for every integer x in 0..xMax as trunc(x * c), c being the
// reciprocal 1 / d rounded up to a float or a double. Proof: write
// x = k d + j with 0 <= j < d, and k <= 255 (the caller keeps xMax < 256 d).
// x * c >= x / d >= k, and k is representable, so the rounded product is at
// least k. c = (1 + e) / d with 0 <= e <= u (u = 2^-23 for the smallest float
// at or above 1 / d, 1.5 x 2^-52 for the double after the rounded 1 / d), so
// x * c <= (k + 1 - 1/d)(1 + e) < k + 1 - (1/d - 256 u); where 1/d - 256 u is
// more than half the spacing of the format just below k + 1 <= 256 (2^-17 for
// float, 2^-45 for double), the product rounds below k + 1. That holds for
// d <= 26214 in float (x below 2^24, so exact as a float) and for every d
// below 2^43 in double (x below 2^32 here).
class QuotientByReciprocal {
public:
    // d >= 1, xMax < 256 d and xMax < 2^32.
    QuotientByReciprocal(std::uint64_t d, std::uint64_t xMax);

    bool InFloat() const { return m_inFloat; }
    float FloatFactor() const { return m_float; }
    double DoubleFactor() const { return m_double; }
    std::uint32_t operator()(std::uint32_t x) const {
        return m_inFloat ? static_cast<std::uint32_t>(static_cast<float>(x) * m_float)
                         : static_cast<std::uint32_t>(static_cast<double>(x) * m_double);
    }

private:
    bool m_inFloat;
    float m_float;
    double m_double;
};

// The selector of SmartBlur: pixel (x, y) is written when its byte in range
// (one per pixel, rows top first) is at most level.
struct RangeAtMost {
    const std::uint8_t* Range;
    int Level;
};

// The n x n kernel of weight 1 with centre weight centreWeight (n = 2r + 1,
// r >= 0; Blur and SmartBlur: 1), target rows y0..y1-1, border rule applied.
// The weight total is n^2 - 1 + centreWeight (no division when 0); the centre
// pixel is always inside the image, so the sum is the box sum plus
// (centreWeight - 1) x centre, clamped to 0..255, written opaque. select null
// writes every pixel; otherwise only the pixels it selects. The rows are one
// band: its running sums start at y0.
void BoxKernelRows(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const RangeAtMost* select, int y0, int y1);

// BoxKernelRows over the whole image, bands of rows on all cores.
void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight, EveryPixel);
void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const RangeAtMost& select);

}  // namespace orv::fx
