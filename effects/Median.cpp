#include "effects/Median.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/imaging/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::fx {

namespace {

// The first of 16 bins whose running total passes limit (the total does),
// with the running total before it in below.
template <class Count>
int FirstPast(const Count* counts, Count limit, Count& below) {
    Count total = 0;
    int bin = 0;
    while (static_cast<Count>(total + counts[bin]) <= limit) total = static_cast<Count>(total + counts[bin++]);
    below = total;
    return bin;
}

#if defined(__SSE2__)
// The same without branches for 16-bit counts: running totals by three
// shifted adds, one compare, the first set bit.
inline int FirstPast(const std::uint16_t* counts, std::uint16_t limit, std::uint16_t& below) {
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 8));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i loTotal = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(loTotal, loTotal));
    // Unsigned compare through the sign bit.
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i bound = _mm_set1_epi16(static_cast<short>(limit ^ 0x8000));
    const __m128i pastLo = _mm_cmpgt_epi16(_mm_xor_si128(lo, bias), bound);
    const __m128i pastHi = _mm_cmpgt_epi16(_mm_xor_si128(hi, bias), bound);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(pastLo, pastHi)));
    alignas(16) std::uint16_t running[17];
    running[0] = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(running + 1), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(running + 9), hi);
    const int bin = std::countr_zero(mask);
    below = running[bin];
    return bin;
}
#endif

// acc += add - sub over 16 counts (wrapping; the true counts never do).
template <class Count>
void AddSub16(Count* __restrict acc, const Count* __restrict add, const Count* __restrict sub) {
    for (int v = 0; v < 16; ++v) acc[v] = static_cast<Count>(acc[v] + add[v] - sub[v]);
}

#if defined(__SSE2__)
inline void AddSub16(std::uint16_t* __restrict acc, const std::uint16_t* __restrict add,
                     const std::uint16_t* __restrict sub) {
    for (int half = 0; half < 16; half += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + half));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + half));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + half), _mm_sub_epi16(_mm_add_epi16(a, p), m));
    }
}
#endif

std::uint8_t Min8(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
std::uint8_t Max8(std::uint8_t a, std::uint8_t b) { return a < b ? b : a; }
std::uint8_t Median3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Max8(Min8(a, b), Min8(Max8(a, b), c)); }

// Sorts the three rows a, b, c byte by byte into lo <= mid <= hi.
[[gnu::noinline]]
void SortColumns(std::uint8_t* __restrict lo, std::uint8_t* __restrict mid, std::uint8_t* __restrict hi,
                 const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                 const std::uint8_t* __restrict c, std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const std::uint8_t x = a[i], y = b[i], z = c[i];
        const std::uint8_t smaller = Min8(x, y), larger = Max8(x, y);
        lo[i] = Min8(smaller, z);
        hi[i] = Max8(larger, z);
        mid[i] = Max8(smaller, Min8(larger, z));
    });
}

// out[i] = median of the 3 x 3 bytes at columns i, i + 4, i + 8 of the sorted
// rows: the median of nine values is the median of the largest column
// minimum, the middle column median and the smallest column maximum.
[[gnu::noinline]]
void MedianOfColumns(std::uint8_t* __restrict out, const std::uint8_t* __restrict lo,
                     const std::uint8_t* __restrict mid, const std::uint8_t* __restrict hi,
                     std::size_t n) {
    Blocked(n, [&](std::size_t i) {
        const std::uint8_t low = Max8(Max8(lo[i], lo[i + 4]), lo[i + 8]);
        const std::uint8_t high = Min8(Min8(hi[i], hi[i + 4]), hi[i + 8]);
        out[i] = Median3(low, Median3(mid[i], mid[i + 4], mid[i + 8]), high);
    });
}

// Tiles of the output, MedianStrip columns wide. A tile keeps, per channel,
// one 256-bin histogram (and a 16-bin coarse one) for every column of its
// window span over the rows of the current window, and the window's own
// histogram. A step down the rows changes one value per column; a step along
// the row adds one column histogram and removes one. The counts carry the
// multiplicity of repeated border pixels.
constexpr int MedianStrip = 256;

}  // namespace

template <class Count>
void MedianFilter(const SourceImage& src, Pixel* dst, std::int64_t r) {
    const int w = src.Width, h = src.Height;
    const std::int64_t n = 2 * r + 1;
    // Index N / 2 of the sorted window, N = n^2 (fits 64 bits for any int32 radius).
    const Count half = static_cast<Count>(static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) / 2);
    // Starting a band costs one histogram update per column and window row.
    const int band =
        static_cast<int>(std::min<std::int64_t>(h, std::max<std::int64_t>(256, 2 * std::min<std::int64_t>(n, h))));
    const int strips = (w + MedianStrip - 1) / MedianStrip;
    const int bands = (h + band - 1) / band;
    auto* out = reinterpret_cast<std::uint8_t*>(dst);

    img::ParallelRows(strips * bands, [&](int t0, int t1) {
        std::vector<Count> hist, coarse;
        std::array<Count, 256> window{}, windowStart{};
        std::array<Count, 16> windowCoarse{}, windowStartCoarse{};
        std::array<int, 16> segmentAt{};
        std::vector<std::pair<int, Count>> startColumns;
        // Per step to x0 + i: the span columns entering and leaving, -1 when
        // both are the same clamped column and the window does not change.
        std::vector<int> entering(MedianStrip), leaving(MedianStrip);
        for (int t = t0; t < t1; ++t) {
            const int x0 = (t % strips) * MedianStrip, x1 = std::min(w, x0 + MedianStrip);
            const int y0 = (t / strips) * band, y1 = std::min(h, y0 + band);
            const int cs = static_cast<int>(std::max<std::int64_t>(0, x0 - r));
            const int ce = static_cast<int>(std::min<std::int64_t>(w - 1, x1 - 1 + r));
            const std::size_t span = static_cast<std::size_t>(ce - cs + 1);
            hist.resize(span * 256);
            coarse.resize(span * 16);
            auto histOf = [&](int k) { return hist.data() + static_cast<std::size_t>(k) * 256; };
            auto coarseOf = [&](int k) { return coarse.data() + static_cast<std::size_t>(k) * 16; };
            for (int x = x0 + 1; x < x1; ++x) {
                const int in = ClampIndex(x + r, w), away = ClampIndex(x - 1 - r, w);
                entering[static_cast<std::size_t>(x - x0)] = in == away ? -1 : in - cs;
                leaving[static_cast<std::size_t>(x - x0)] = away - cs;
            }
            const ClampedSpan startSpan = Span(x0, r, w);
            startColumns.clear();
            for (int c = startSpan.First; c <= startSpan.Last; ++c) {
                std::int64_t mult = 1;
                if (c == 0) mult += startSpan.Low;
                if (c == w - 1) mult += startSpan.High;
                startColumns.emplace_back(c, static_cast<Count>(mult));
            }
            for (int channel = 0; channel < 3; ++channel) {
                const int shift = 16 - 8 * channel;
                const std::size_t byteIndex = static_cast<std::size_t>(shift / 8);
                auto value = [shift](const Pixel* row, int c) { return static_cast<int>((row[c] >> shift) & 0xFFu); };
                std::fill(hist.begin(), hist.end(), Count{0});
                std::fill(coarse.begin(), coarse.end(), Count{0});
                auto addRow = [&](int y, Count times) {
                    const Pixel* row = src.Pixels + Offset(0, y, w);
                    for (int c = cs; c <= ce; ++c) {
                        const int v = value(row, c);
                        const std::size_t k = static_cast<std::size_t>(c - cs);
                        hist[k * 256 + static_cast<std::size_t>(v)] += times;
                        coarse[k * 16 + static_cast<std::size_t>(v >> 4)] += times;
                    }
                };
                const ClampedSpan rows = Span(y0, r, h);
                for (int y = rows.First; y <= rows.Last; ++y) addRow(y, 1);
                if (rows.Low > 0) addRow(0, static_cast<Count>(rows.Low));
                if (rows.High > 0) addRow(h - 1, static_cast<Count>(rows.High));

                windowStart.fill(0);
                windowStartCoarse.fill(0);
                for (const auto& [c, mult] : startColumns) {
                    const Count* hc = hist.data() + static_cast<std::size_t>(c - cs) * 256;
                    const Count* cc = coarse.data() + static_cast<std::size_t>(c - cs) * 16;
                    for (int v = 0; v < 256; ++v) windowStart[v] = static_cast<Count>(windowStart[v] + mult * hc[v]);
                    for (int v = 0; v < 16; ++v)
                        windowStartCoarse[v] = static_cast<Count>(windowStartCoarse[v] + mult * cc[v]);
                }

                for (int y = y0; y < y1; ++y) {
                    if (y > y0) {
                        const int away = ClampIndex(static_cast<std::int64_t>(y) - 1 - r, h);
                        const int in = ClampIndex(static_cast<std::int64_t>(y) + r, h);
                        if (away != in) {
                            const Pixel* oldRow = src.Pixels + Offset(0, away, w);
                            const Pixel* newRow = src.Pixels + Offset(0, in, w);
                            for (int c = cs; c <= ce; ++c) {
                                const int vo = value(oldRow, c), vn = value(newRow, c);
                                if (vo == vn) continue;
                                const std::size_t k = static_cast<std::size_t>(c - cs);
                                --hist[k * 256 + static_cast<std::size_t>(vo)];
                                ++hist[k * 256 + static_cast<std::size_t>(vn)];
                                --coarse[k * 16 + static_cast<std::size_t>(vo >> 4)];
                                ++coarse[k * 16 + static_cast<std::size_t>(vn >> 4)];
                            }
                            for (const auto& [c, mult] : startColumns) {
                                const int vo = value(oldRow, c), vn = value(newRow, c);
                                windowStart[vo] = static_cast<Count>(windowStart[vo] - mult);
                                windowStart[vn] = static_cast<Count>(windowStart[vn] + mult);
                                windowStartCoarse[vo >> 4] = static_cast<Count>(windowStartCoarse[vo >> 4] - mult);
                                windowStartCoarse[vn >> 4] = static_cast<Count>(windowStartCoarse[vn >> 4] + mult);
                            }
                        }
                    }
                    // The coarse window follows every step; a 16-bin segment
                    // of the fine window is brought up to date only when the
                    // median falls in it (neighbouring medians mostly share
                    // their segment), by replaying the skipped steps or by
                    // summing its columns afresh, whichever is shorter.
                    window = windowStart;
                    windowCoarse = windowStartCoarse;
                    segmentAt.fill(0);
                    std::uint8_t* outRow = out + (Offset(0, y, w) + static_cast<std::size_t>(x0)) * 4;
                    for (int i = 0; i < x1 - x0; ++i) {
                        if (i > 0 && entering[i] >= 0)
                            AddSub16(windowCoarse.data(), coarseOf(entering[i]), coarseOf(leaving[i]));
                        // The smallest value whose cumulative count passes N / 2.
                        Count below = 0;
                        const int bin = FirstPast(windowCoarse.data(), half, below);
                        Count* segment = window.data() + bin * 16;
                        const std::size_t segmentOffset = static_cast<std::size_t>(bin) * 16;
                        if (const int steps = i - segmentAt[bin]; steps > 0) {
                            const ClampedSpan columns = steps <= 8 ? ClampedSpan{} : Span(x0 + i, r, w);
                            if (steps <= 8 || 2 * steps <= columns.Last - columns.First + 1) {
                                for (int k = segmentAt[bin] + 1; k <= i; ++k) {
                                    if (entering[k] < 0) continue;
                                    AddSub16(segment, histOf(entering[k]) + segmentOffset,
                                             histOf(leaving[k]) + segmentOffset);
                                }
                            } else {
                                std::fill(segment, segment + 16, Count{0});
                                for (int c = columns.First; c <= columns.Last; ++c) {
                                    std::int64_t mult = 1;
                                    if (c == 0) mult += columns.Low;
                                    if (c == w - 1) mult += columns.High;
                                    const Count times = static_cast<Count>(mult);
                                    const Count* hc = histOf(c - cs) + segmentOffset;
                                    for (int v = 0; v < 16; ++v)
                                        segment[v] = static_cast<Count>(segment[v] + times * hc[v]);
                                }
                            }
                            segmentAt[bin] = i;
                        }
                        Count inSegment = 0;
                        const int v = FirstPast(segment, static_cast<Count>(half - below), inSegment);
                        std::uint8_t* px = outRow + static_cast<std::size_t>(i) * 4;
                        px[byteIndex] = static_cast<std::uint8_t>(bin * 16 + v);
                        if (channel == 0) px[3] = 0xFF;
                    }
                }
            }
        }
    }, 1);
}

void Median3x3(const SourceImage& src, Pixel* dst) {
    const int w = src.Width, h = src.Height;
    const std::size_t extBytes = (static_cast<std::size_t>(w) + 2) * 4;
    img::ParallelRows(h, [&](int y0, int y1) {
        std::vector<std::uint8_t> rows(3 * extBytes), sorted(3 * extBytes);
        auto extend = [&](int y, std::uint8_t* ext) {  // the row with its end pixels repeated once
            const Pixel* row = src.Pixels + Offset(0, ClampIndex(y, h), w);
            auto* p = reinterpret_cast<Pixel*>(ext);
            p[0] = row[0];
            std::memcpy(p + 1, row, static_cast<std::size_t>(w) * 4);
            p[w + 1] = row[w - 1];
        };
        for (int y = y0; y < y1; ++y) {
            extend(y - 1, rows.data());
            extend(y, rows.data() + extBytes);
            extend(y + 1, rows.data() + 2 * extBytes);
            SortColumns(sorted.data(), sorted.data() + extBytes, sorted.data() + 2 * extBytes, rows.data(),
                        rows.data() + extBytes, rows.data() + 2 * extBytes, extBytes);
            Pixel* out = dst + Offset(0, y, w);
            MedianOfColumns(reinterpret_cast<std::uint8_t*>(out), sorted.data(), sorted.data() + extBytes,
                            sorted.data() + 2 * extBytes, static_cast<std::size_t>(w) * 4);
            for (int x = 0; x < w; ++x) out[x] |= AlphaMask;
        }
    }, 16);
}

void Median(const SourceImage& src, Pixel* dst, std::int64_t r) {
    if (r == 1) {
        Median3x3(src, dst);
        return;
    }
    if (r == 0) {
        for (std::size_t i = 0, count = static_cast<std::size_t>(src.Width) * src.Height; i < count; ++i)
            dst[i] = src.Pixels[i] | AlphaMask;
        return;
    }
    const std::int64_t n = 2 * r + 1;
    if (n <= 255)
        MedianFilter<std::uint16_t>(src, dst, r);
    else if (n <= 65535)
        MedianFilter<std::uint32_t>(src, dst, r);
    else
        MedianFilter<std::uint64_t>(src, dst, r);
}

template void MedianFilter<std::uint16_t>(const SourceImage&, Pixel*, std::int64_t);
template void MedianFilter<std::uint32_t>(const SourceImage&, Pixel*, std::int64_t);
template void MedianFilter<std::uint64_t>(const SourceImage&, Pixel*, std::int64_t);

}  // namespace orv::fx
