#pragma once
// Box sums (Blur, Average, SmartBlur): a row of running column sums per
// band of rows, then one prefix sum per row. A clamped window is its inside
// part plus "so many times the end pixel", so even windows far larger than
// the image cost one row of arithmetic.
#include <array>
#include <cstdint>

#include "effects/NeighbourhoodSupport.h"
#include "engine/ImageEngine.h"
#include "platform/crt/Int128.h"

namespace orv::fx {

// What BoxSums hands over for row y: sums[c][x] for x = 0..width-1.
template <class Sum>
using BoxRowDone = FunctionRef<void(int y, const std::array<Sum*, 3>& sums)>;

// Calls rowDone(y, sums) for every row, sums[c][x] being the sum of channel c
// (0 red, 1 green, 2 blue) over the clamped (2r + 1)^2 window of (x, y).
// Unsigned arithmetic wraps; every true sum fits Sum, so the results are exact.
// Bands of rows run on all cores, so rowDone is called from several threads
// at once, each call with a row of its own.
template <class Sum>
void BoxSums(const SourceImage& src, std::int64_t r, BoxRowDone<Sum> rowDone);

extern template void BoxSums<std::uint32_t>(const SourceImage&, std::int64_t, BoxRowDone<std::uint32_t>);
extern template void BoxSums<std::uint64_t>(const SourceImage&, std::int64_t, BoxRowDone<std::uint64_t>);
extern template void BoxSums<UInt128>(const SourceImage&, std::int64_t, BoxRowDone<UInt128>);

// Clamping for the wide integers of windows whose sums leave 64 bits.
inline std::uint32_t ClampWide(Int128 v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<std::uint32_t>(v)); }

// The n x n kernel of weight 1 with centre weight centreWeight (Blur and
// SmartBlur: 1), written where select(x, y) holds. The weight total is
// n^2 - 1 + centreWeight (no division when 0); the centre pixel is always
// inside the image, so the sum is the box sum plus (centreWeight - 1) x centre.
template <class Select>
void BoxKernelPass(const SourceImage& src, Pixel* dst, std::int64_t r, std::int64_t centreWeight,
                   const Select& select) {
    const int w = src.Width;
    const std::uint64_t n = static_cast<std::uint64_t>(2 * r + 1);
    const bool fits32 = n <= 4103;                      // n^2 x 255 < 2^32
    const bool fits64 = n <= (std::uint64_t{1} << 27);  // n^2 x 255 < 2^63
    if (fits32) {
        const std::uint32_t area = static_cast<std::uint32_t>(n * n);
        if (centreWeight == 1) {
            const ReciprocalDivider divide(area);
            BoxSums<std::uint32_t>(src, r, [&](int y, const std::array<std::uint32_t*, 3>& s) {
                Pixel* out = dst + Offset(0, y, w);
                for (int x = 0; x < w; ++x)
                    if (select(x, y)) out[x] = Opaque(divide(s[0][x]), divide(s[1][x]), divide(s[2][x]));
            });
            return;
        }
        // |sum| < 2^32 + 2^39 and |total| < 2^24 + 2^31: exact in doubles.
        const std::int64_t total = static_cast<std::int64_t>(area) - 1 + centreWeight;
        const std::int64_t extra = centreWeight - 1;
        BoxSums<std::uint32_t>(src, r, [&](int y, const std::array<std::uint32_t*, 3>& s) {
            Pixel* out = dst + Offset(0, y, w);
            const Pixel* centre = src.Pixels + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                if (!select(x, y)) continue;
                const Pixel p = centre[x];
                const std::int64_t sr = s[0][x] + extra * Red(p), sg = s[1][x] + extra * Green(p),
                                   sb = s[2][x] + extra * Blue(p);
                out[x] = total == 0 ? Opaque(Clamp255(sr), Clamp255(sg), Clamp255(sb))
                                    : Opaque(ClampedQuotient(sr, total), ClampedQuotient(sg, total),
                                             ClampedQuotient(sb, total));
            }
        });
        return;
    }
    // Windows wider than 4103 pixels: sums up to 2^72, divided in 128 bits.
    const Int128 total = static_cast<Int128>(n) * n - 1 + centreWeight;
    const Int128 extra = centreWeight - 1;
    auto wide = [&](const auto& s, int y) {
        Pixel* out = dst + Offset(0, y, w);
        const Pixel* centre = src.Pixels + Offset(0, y, w);
        for (int x = 0; x < w; ++x) {
            if (!select(x, y)) continue;
            const Pixel p = centre[x];
            Int128 v[3] = {static_cast<Int128>(s[0][x]) + extra * Red(p),
                           static_cast<Int128>(s[1][x]) + extra * Green(p),
                           static_cast<Int128>(s[2][x]) + extra * Blue(p)};
            if (total != 0)
                for (Int128& c : v) c /= total;
            out[x] = Opaque(ClampWide(v[0]), ClampWide(v[1]), ClampWide(v[2]));
        }
    };
    if (fits64)
        BoxSums<std::uint64_t>(src, r, [&](int y, const std::array<std::uint64_t*, 3>& s) { wide(s, y); });
    else
        BoxSums<UInt128>(src, r, [&](int y, const std::array<UInt128*, 3>& s) { wide(s, y); });
}

}  // namespace orv::fx
