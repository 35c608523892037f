#include "effects/SparseKernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/Parallel.h"

namespace orv::fx {

namespace {

// One kernel tap over a run of pixels, into narrow planar sums.
template <class Sum>
[[gnu::noinline]]
void AddTap(Sum* __restrict r, Sum* __restrict g, Sum* __restrict b, const Pixel* __restrict p, Sum weight,
            std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const Pixel v = p[i];
        r[i] = static_cast<Sum>(r[i] + weight * static_cast<Sum>((v >> 16) & 0xFF));
        g[i] = static_cast<Sum>(g[i] + weight * static_cast<Sum>((v >> 8) & 0xFF));
        b[i] = static_cast<Sum>(b[i] + weight * static_cast<Sum>(v & 0xFF));
    });
}

template <class Sum>
[[gnu::noinline]]
void FinishClamped(Pixel* __restrict out, const Sum* __restrict r, const Sum* __restrict g, const Sum* __restrict b,
                   std::size_t n) {
    Blocked<8>(n, [&](std::size_t i) {
        out[i] = AlphaMask | ClampInt(r[i]) << 16 | ClampInt(g[i]) << 8 | ClampInt(b[i]);
    });
}

// Emboss on a run whose neighbours are all inside: per byte
// (p - q + 255) div 2 = (p + ~q) div 2 = (p & ~q) + ((p ^ ~q) >> 1).
[[gnu::noinline]]
void EmbossRun(Pixel* __restrict out, const Pixel* __restrict p, const Pixel* __restrict q, std::size_t n) {
    Blocked<8>(n, [&](std::size_t i) {
        const Pixel a = p[i], b = ~q[i];
        out[i] = ((a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu)) | AlphaMask;
    });
}

}  // namespace

SparseKernel::SparseKernel(const std::int32_t* kernel, int n, int width) : m_kernel(kernel), m_n(n) {
    if (n < 1) return;
    const int h = (n - 1) / 2;
    std::int64_t absoluteSum = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const std::int32_t w = kernel[static_cast<std::size_t>(a) * n + b];
            if (w == 0) continue;
            const int dx = a - h, dy = b - h;
            m_taps.push_back({static_cast<std::ptrdiff_t>(dy) * width + dx, w});
            m_weightSum += w;
            absoluteSum = std::min<std::int64_t>(absoluteSum + (w < 0 ? -static_cast<std::int64_t>(w) : w),
                                                 DoubleExactDivisor);
            m_minDx = std::min(m_minDx, dx);
            m_maxDx = std::max(m_maxDx, dx);
            m_minDy = std::min(m_minDy, dy);
            m_maxDy = std::max(m_maxDy, dy);
        }
    // Sums of up to 2^45 x 255 stay exact in a double; beyond that (only
    // windows of thousands of huge weights) every pixel takes the
    // clamping evaluator itself.
    m_fast = absoluteSum < DoubleExactDivisor;
    // Narrow sums where the weights allow: 16 bits up to an absolute
    // weight total of 128 (every fixed kernel), 32 bits below 2^31 / 255.
    m_sumBits = absoluteSum <= 128 ? 16 : absoluteSum * 255 < (std::int64_t{1} << 31) ? 32 : 64;
}

SparseKernel::RowScratch SparseKernel::Scratch(int width) const {
    RowScratch s;
    if (m_sumBits <= 32) {
        for (int c = 0; c < 3; ++c) {
            if (m_sumBits == 16)
                s.Sums16[c].resize(static_cast<std::size_t>(width));
            else
                s.Sums32[c].resize(static_cast<std::size_t>(width));
        }
        s.Values.resize(static_cast<std::size_t>(width));
    }
    return s;
}

Pixel SparseKernel::Inside(const Pixel* centre) const {
    std::int64_t sr = 0, sg = 0, sb = 0;
    for (const Tap& t : m_taps) {
        const Pixel p = centre[t.Offset];
        sr += t.Weight * Red(p);
        sg += t.Weight * Green(p);
        sb += t.Weight * Blue(p);
    }
    if (m_weightSum == 0) return Opaque(Clamp255(sr), Clamp255(sg), Clamp255(sb));
    return Opaque(ClampedQuotient(sr, m_weightSum), ClampedQuotient(sg, m_weightSum),
                  ClampedQuotient(sb, m_weightSum));
}

// count interior pixels from first on: tap by tap over the run into
// narrow planar sums, then one finishing pass (float division is exact
// for the 16-bit case: sums below 2^15, totals of at most 128).
template <class Sum, class Real>
void SparseKernel::NarrowRow(const Pixel* first, std::size_t count, std::array<std::vector<Sum>, 3>& sums,
                             Pixel* values) const {
    for (auto& s : sums) std::fill(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(count), Sum{0});
    for (const Tap& t : m_taps)
        AddTap(sums[0].data(), sums[1].data(), sums[2].data(), first + t.Offset, static_cast<Sum>(t.Weight), count);
    if (m_weightSum == 0)
        FinishClamped(values, sums[0].data(), sums[1].data(), sums[2].data(), count);
    else
        FinishQuotients(values, sums[0].data(), sums[1].data(), sums[2].data(), static_cast<Real>(m_weightSum),
                        count);
}

void SparseKernel::InsideRow(const Pixel* first, std::size_t count, RowScratch& scratch) const {
    if (m_sumBits == 16)
        NarrowRow<std::int16_t, float>(first, count, scratch.Sums16, scratch.Values.data());
    else
        NarrowRow<std::int32_t, double>(first, count, scratch.Sums32, scratch.Values.data());
}

void EmbossPass(const SourceImage& src, Pixel* dst, int v, int direction) {
    int dx = -v, dy = -v;
    switch (direction) {
        case 0: dx = 0; dy = -v; break;
        case 1: dx = v; dy = -v; break;
        case 2: dx = v; dy = 0; break;
        case 3: dx = v; dy = v; break;
        case 4: dx = 0; dy = v; break;
        case 5: dx = -v; dy = v; break;
        case 6: dx = -v; dy = 0; break;
        default: break;
    }
    const int w = src.Width, h = src.Height;
    // Neighbours of x in [inBegin, inEnd) lie inside the row.
    const int inBegin = std::clamp(-dx, 0, w), inEnd = std::max(inBegin, std::min(w, w - dx));
    img::ParallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Pixel* p = src.Pixels + Offset(0, y, w);
            const Pixel* q = src.Pixels + Offset(0, ClampIndex(y + dy, h), w);
            Pixel* out = dst + Offset(0, y, w);
            auto clamped = [&](int x) {
                const Pixel a = p[x], b = q[ClampIndex(x + dx, w)];
                return Opaque((Red(a) + 255 - Red(b)) >> 1, (Green(a) + 255 - Green(b)) >> 1,
                              (Blue(a) + 255 - Blue(b)) >> 1);
            };
            for (int x = 0; x < inBegin; ++x) out[x] = clamped(x);
            EmbossRun(out + inBegin, p + inBegin, q + inBegin + dx, static_cast<std::size_t>(inEnd - inBegin));
            for (int x = inEnd; x < w; ++x) out[x] = clamped(x);
        }
    }, 16);
}

}  // namespace orv::fx
