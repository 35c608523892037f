#include "effects/Extrema.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

template <class Op>
[[gnu::noinline]]
void CombineBytes(std::uint8_t* __restrict out, const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                  std::size_t n) {
    Blocked(n, [&](std::size_t i) { out[i] = Op::Byte(a[i], b[i]); });
}

template <class Op>
[[gnu::noinline]]
void FoldBytes(std::uint8_t* __restrict acc, const std::uint8_t* __restrict b, std::size_t n) {
    Blocked(n, [&](std::size_t i) { acc[i] = Op::Byte(acc[i], b[i]); });
}

}  // namespace

template <class Op>
void ColumnExtrema(const SourceImage& src, std::int64_t r, Pixel* dst) {
    const int w = src.Width, h = src.Height;
    const int ry = static_cast<int>(std::min<std::int64_t>(r, h - 1));
    const int m = 2 * ry + 1;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    constexpr std::size_t StripBytes = 1024;
    const int strips = static_cast<int>((rowBytes + StripBytes - 1) / StripBytes);
    const int blocks = (h + m - 1) / m;
    const auto* in = reinterpret_cast<const std::uint8_t*>(src.Pixels);
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    img::ParallelRows(blocks * strips, [&](int t0, int t1) {
        std::vector<std::uint8_t> prefix(static_cast<std::size_t>(m) * StripBytes), suffix(StripBytes);
        for (int t = t0; t < t1; ++t) {
            const int block = t / strips;
            const std::size_t b0 = static_cast<std::size_t>(t % strips) * StripBytes;
            const std::size_t len = std::min(StripBytes, rowBytes - b0);
            const int first = block * m;
            const int count = std::min(m, h - first);
            // Shifted row e is image row e - ry, clamped.
            auto shifted = [&](int e) { return in + static_cast<std::size_t>(ClampIndex(e - ry, h)) * rowBytes + b0; };
            for (int j = 0; j + 1 < count; ++j) {
                std::uint8_t* g = prefix.data() + static_cast<std::size_t>(j) * StripBytes;
                if (j == 0)
                    std::memcpy(g, shifted(first + m), len);
                else
                    CombineBytes<Op>(g, g - StripBytes, shifted(first + m + j), len);
            }
            std::uint8_t* s = suffix.data();
            std::memcpy(s, shifted(first + m - 1), len);
            for (int e = first + m - 1; e >= first; --e) {
                if (e < first + m - 1) FoldBytes<Op>(s, shifted(e), len);
                const int k = e - first;
                if (k >= count) continue;
                std::uint8_t* o = out + static_cast<std::size_t>(e) * rowBytes + b0;
                if (k == 0)
                    std::memcpy(o, s, len);
                else
                    CombineBytes<Op>(o, s, prefix.data() + static_cast<std::size_t>(k - 1) * StripBytes, len);
            }
        }
    }, 1);
}

template <class Op>
void RowExtrema<Op>::operator()(const Pixel* row, Pixel* out) {
    const int n = 2 * m_rx + 1;
    const std::size_t length = static_cast<std::size_t>(m_w + 2 * m_rx);
    auto* a = reinterpret_cast<Pixel*>(m_a.data());
    for (int i = 0; i < m_rx; ++i) {
        a[i] = row[0];
        a[static_cast<std::size_t>(m_rx + m_w + i)] = row[m_w - 1];
    }
    std::memcpy(a + m_rx, row, static_cast<std::size_t>(m_w) * 4);
    std::uint8_t* from = m_a.data();
    std::uint8_t* to = m_b.data();
    int k = 1;
    for (; 2 * k <= n; k *= 2) {
        const std::size_t bytes = (length - static_cast<std::size_t>(2 * k - 1)) * 4;
        CombineBytes<Op>(to, from, from + static_cast<std::size_t>(k) * 4, bytes);
        std::swap(from, to);
    }
    CombineBytes<Op>(reinterpret_cast<std::uint8_t*>(out), from, from + static_cast<std::size_t>(n - k) * 4,
                     static_cast<std::size_t>(m_w) * 4);
}

template <class Op>
void ExtremumFilter(const SourceImage& src, Pixel* dst, std::int64_t r) {
    const std::unique_ptr<Pixel[]> columns = ImageBuffer(src);
    ColumnExtrema<Op>(src, r, columns.get());
    const int w = src.Width;
    img::ParallelRows(src.Height, [&](int y0, int y1) {
        RowExtrema<Op> rows(w, r);
        for (int y = y0; y < y1; ++y) {
            Pixel* out = dst + Offset(0, y, w);
            rows(columns.get() + Offset(0, y, w), out);
            for (int x = 0; x < w; ++x) out[x] |= AlphaMask;
        }
    }, 8);
}

std::vector<std::uint8_t> LocalRanges(const SourceImage& src, std::int64_t r) {
    const int w = src.Width;
    const std::unique_ptr<Pixel[]> high = ImageBuffer(src), low = ImageBuffer(src);
    ColumnExtrema<MaxOp>(src, r, high.get());
    ColumnExtrema<MinOp>(src, r, low.get());
    std::vector<std::uint8_t> range(static_cast<std::size_t>(w) * src.Height);
    img::ParallelRows(src.Height, [&](int y0, int y1) {
        RowExtrema<MaxOp> rowMax(w, r);
        RowExtrema<MinOp> rowMin(w, r);
        std::vector<Pixel> a(static_cast<std::size_t>(w)), b(a.size());
        for (int y = y0; y < y1; ++y) {
            rowMax(high.get() + Offset(0, y, w), a.data());
            rowMin(low.get() + Offset(0, y, w), b.data());
            std::uint8_t* out = range.data() + Offset(0, y, w);
            for (int x = 0; x < w; ++x) {
                const Pixel p = a[static_cast<std::size_t>(x)], q = b[static_cast<std::size_t>(x)];
                out[x] = static_cast<std::uint8_t>(std::min({Red(p) - Red(q), Green(p) - Green(q), Blue(p) - Blue(q)}));
            }
        }
    }, 8);
    return range;
}

template void ColumnExtrema<MinOp>(const SourceImage&, std::int64_t, Pixel*);
template void ColumnExtrema<MaxOp>(const SourceImage&, std::int64_t, Pixel*);
template class RowExtrema<MinOp>;
template class RowExtrema<MaxOp>;
template void ExtremumFilter<MinOp>(const SourceImage&, Pixel*, std::int64_t);
template void ExtremumFilter<MaxOp>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
