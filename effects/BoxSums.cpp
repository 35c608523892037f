#include "effects/BoxSums.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

// += add - sub (unsigned, wrapping).
template <class Sum>
[[gnu::noinline]]
void MoveChannels(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict add,
                  const Pixel* __restrict sub, std::size_t n) {
    Blocked<8>(n, [&](std::size_t x) {
        const Pixel p = add[x], q = sub[x];
        r[x] += Sum((p >> 16) & 0xFF) - Sum((q >> 16) & 0xFF);
        g[x] += Sum((p >> 8) & 0xFF) - Sum((q >> 8) & 0xFF);
        b[x] += Sum(p & 0xFF) - Sum(q & 0xFF);
    });
}

// out[x] = sum of v[x - r .. x + r] for x in [begin, end), all inside.
template <class Sum>
[[gnu::noinline]]
void WindowSums(Sum* __restrict out, const Sum* __restrict pre, std::size_t r, std::size_t begin, std::size_t end) {
    Blocked<8>(end - begin, [&](std::size_t k) {
        const std::size_t x = begin + k;
        out[x] = pre[x + r + 1] - pre[x - r];
    });
}

}  // namespace

template <class Sum>
void BoxSums(const SourceImage& src, std::int64_t r, BoxRowDone<Sum> rowDone) {
    const int w = src.Width, h = src.Height;
    const std::int64_t n = 2 * r + 1;
    // Starting a band costs about one row per window row; bands at least as
    // tall as the window keep that below the band's own work.
    const int bandRows =
        static_cast<int>(std::min<std::int64_t>(h, std::max<std::int64_t>(64, std::min<std::int64_t>(n, h))));
    const int bands = (h + bandRows - 1) / bandRows;
    // Window sums of x in [midBegin, midEnd) lie inside the row.
    const int midBegin = static_cast<int>(std::min<std::int64_t>(r, w));
    const int midEnd = static_cast<int>(std::max<std::int64_t>(midBegin, w - r));
    const std::size_t width = static_cast<std::size_t>(w);

    img::ParallelRows(bands, [&](int b0, int b1) {
        std::array<std::vector<Sum>, 3> column, prefix, box;
        for (int c = 0; c < 3; ++c) {
            column[c].resize(width);
            prefix[c].resize(width + 1);
            box[c].resize(width);
        }
        const std::array<Sum*, 3> sums{box[0].data(), box[1].data(), box[2].data()};
        auto addRow = [&](int y, Sum times) {
            AddChannels(column[0].data(), column[1].data(), column[2].data(), src.Pixels + Offset(0, y, w), times,
                        width);
        };
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * bandRows, y1 = std::min(h, y0 + bandRows);
            for (auto& c : column) std::fill(c.begin(), c.end(), Sum{0});
            const ClampedSpan rows = Span(y0, r, h);
            for (int y = rows.First; y <= rows.Last; ++y) addRow(y, 1);
            if (rows.Low > 0) addRow(0, Sum(rows.Low));
            if (rows.High > 0) addRow(h - 1, Sum(rows.High));
            for (int y = y0; y < y1; ++y) {
                if (y > y0) {
                    const int leaving = ClampIndex(static_cast<std::int64_t>(y) - 1 - r, h);
                    const int entering = ClampIndex(static_cast<std::int64_t>(y) + r, h);
                    if (leaving != entering)
                        MoveChannels(column[0].data(), column[1].data(), column[2].data(),
                                     src.Pixels + Offset(0, entering, w), src.Pixels + Offset(0, leaving, w), width);
                }
                for (int c = 0; c < 3; ++c) {
                    const Sum* col = column[c].data();
                    Sum* pre = prefix[c].data();
                    Sum* out = sums[c];
                    PrefixSums(pre, col, width);
                    for (int x = 0; x < midBegin; ++x) out[x] = ClampedWindowSum(pre, col, x, r, w);
                    if (midEnd > midBegin)
                        WindowSums(out, pre, static_cast<std::size_t>(r), static_cast<std::size_t>(midBegin),
                                   static_cast<std::size_t>(midEnd));
                    for (int x = midEnd; x < w; ++x) out[x] = ClampedWindowSum(pre, col, x, r, w);
                }
                rowDone(y, sums);
            }
        }
    }, 1);
}

template void BoxSums<std::uint32_t>(const SourceImage&, std::int64_t, BoxRowDone<std::uint32_t>);
template void BoxSums<std::uint64_t>(const SourceImage&, std::int64_t, BoxRowDone<std::uint64_t>);
template void BoxSums<UInt128>(const SourceImage&, std::int64_t, BoxRowDone<UInt128>);

}  // namespace orv::fx
