#include "platform/imaging/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging/Parallel.h"
#include "platform/imaging/Raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::img {

namespace {

// Reads row y of any bitmap as ARGB32 values.
void ReadRowArgb(const Bitmap& b, int y, std::uint32_t* out) {
    const std::uint8_t* p = b.Bits() + static_cast<std::size_t>(y) * b.Stride();
    if (b.Format() == PixelFormat::Argb32) {
        std::memcpy(out, p, static_cast<std::size_t>(b.Width()) * 4);
    } else {
        for (int x = 0; x < b.Width(); ++x, p += 3)
            out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
}

std::uint32_t* TargetRow(Bitmap& b, int y) {
    return reinterpret_cast<std::uint32_t*>(b.Bits() + static_cast<std::size_t>(y) * b.Stride());
}

// Writes ARGB values into row y of the target, which may be RGB24: there the
// blend runs against an opaque pixel and alpha is dropped.
void BlendIntoRow(Bitmap& target, int y, int x0, const std::uint32_t* src, int count) {
    if (target.Format() == PixelFormat::Argb32) {
        BlendRow(src, TargetRow(target, y) + x0, count);
        return;
    }
    std::uint8_t* p = target.Bits() + static_cast<std::size_t>(y) * target.Stride() + 3 * static_cast<std::size_t>(x0);
    for (int i = 0; i < count; ++i, p += 3) {
        const std::uint32_t a = src[i] >> 24;
        if (a == 0) continue;
        if (a == 255) {
            p[0] = static_cast<std::uint8_t>(src[i]);
            p[1] = static_cast<std::uint8_t>(src[i] >> 8);
            p[2] = static_cast<std::uint8_t>(src[i] >> 16);
            continue;
        }
        const std::uint32_t d = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        const std::uint32_t r = BlendSourceOver(src[i], d);
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(r >> 8);
        p[2] = static_cast<std::uint8_t>(r >> 16);
    }
}

// A premultiplied colour (channels and alpha 0..255 as floats) as a straight
// ARGB32 value, rounded to nearest; an alpha below one half is transparent.
std::uint32_t StraightFromPremultiplied(float b, float g, float r, float a) {
    if (!(a >= 0.5f)) return 0;
    const float k = 255.0f / a;
    auto ch = [&](float v) {
        const float s = v * k + 0.5f;
        return static_cast<std::uint32_t>(s >= 255.0f ? 255.0f : (s <= 0.0f ? 0.0f : s));
    };
    const auto ab = static_cast<std::uint32_t>(std::min(a + 0.5f, 255.0f));
    return ab << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// floor for values well inside the int32 range, without a branch, so that a
// loop of them vectorises: the truncation, one less for a negative fraction.
inline double FloorInRange(double x) {
    const double t = static_cast<double>(static_cast<std::int32_t>(x));
    return t > x ? t - 1.0 : t;
}

// The weighted sum of four source pixels on premultiplied colours, as a
// straight ARGB32 value: channel c of tap k adds (w a / 255) c, alpha adds
// w a, in tap order. With SSE2 the four channels of a tap go in one register;
// each lane runs the same single-precision steps in the same order as the
// plain code, so both give the same bits.
inline std::uint32_t BlendTaps(const std::uint32_t (&q)[4], const float (&w)[4]) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128 acc = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const float a = static_cast<float>(q[k] >> 24);
        const float f = w[k] * a * (1.0f / 255.0f);
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(q[k]));
        const __m128 channels = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set_ps(w[k], f, f, f), channels));
    }
    const float alpha = _mm_cvtss_f32(_mm_shuffle_ps(acc, acc, _MM_SHUFFLE(3, 3, 3, 3)));
    if (!(alpha >= 0.5f)) return 0;
    const float k = 255.0f / alpha;
    __m128 s = _mm_add_ps(_mm_mul_ps(acc, _mm_set1_ps(k)), _mm_set1_ps(0.5f));
    s = _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i c = _mm_cvttps_epi32(s);
    const auto bgr = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(c, zero), zero)));
    const auto ab = static_cast<std::uint32_t>(std::min(alpha + 0.5f, 255.0f));
    return ab << 24 | (bgr & 0xFFFFFFu);
#else
    float cb = 0, cg = 0, cr = 0, ca = 0;
    for (int k = 0; k < 4; ++k) {
        const float a = static_cast<float>(q[k] >> 24);
        const float f = w[k] * a * (1.0f / 255.0f);
        cb += f * static_cast<float>(q[k] & 0xFF);
        cg += f * static_cast<float>((q[k] >> 8) & 0xFF);
        cr += f * static_cast<float>((q[k] >> 16) & 0xFF);
        ca += w[k] * a;
    }
    return StraightFromPremultiplied(cb, cg, cr, ca);
#endif
}

// Where the pixels of a span of one device row sample the source: the
// inverse map (M11 x + M21 y) + Dx as Matrix::Apply evaluates it, the test
// against the destination rectangle, the source position of the bilinear
// sample, its four clamped neighbours and the fractions between them.
struct SpanMap {
    double M11, M12, Dx, Dy;
    double ULo, UHi, VLo, VHi;  // the rectangle, shifted by Edge
    double Left, Top, Kx, Ky;   // destination origin, source pixels per destination pixel
    int SourceWidth, SourceHeight;
};

template <int N>
struct SpanPositions {
    bool Inside[N];
    float Fx[N], Fy[N];
    int Xa[N], Xb[N], Ya[N], Yb[N];
};

template <int N>
void MapSpan(const SpanMap& m, double uy, double vy, int x, int n, SpanPositions<N>& out) {
    auto store = [&](int i, double fx0, double fy0) {
        const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
        out.Xa[i] = std::clamp(ix, 0, m.SourceWidth - 1);
        out.Xb[i] = std::clamp(ix + 1, 0, m.SourceWidth - 1);
        out.Ya[i] = std::clamp(iy, 0, m.SourceHeight - 1);
        out.Yb[i] = std::clamp(iy + 1, 0, m.SourceHeight - 1);
    };
    int i = 0;
#if defined(__SSE2__)
    // Two pixels at a time, each lane the same double steps as below.
    const __m128d m11 = _mm_set1_pd(m.M11), m12 = _mm_set1_pd(m.M12), uyv = _mm_set1_pd(uy), vyv = _mm_set1_pd(vy);
    const __m128d dx = _mm_set1_pd(m.Dx), dy = _mm_set1_pd(m.Dy), half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0);
    const __m128d uLo = _mm_set1_pd(m.ULo), uHi = _mm_set1_pd(m.UHi), vLo = _mm_set1_pd(m.VLo), vHi = _mm_set1_pd(m.VHi);
    const __m128d left = _mm_set1_pd(m.Left), top = _mm_set1_pd(m.Top), kx = _mm_set1_pd(m.Kx), ky = _mm_set1_pd(m.Ky);
    for (; i + 2 <= n; i += 2) {
        const __m128d px = _mm_set_pd(static_cast<double>(x + i + 1), static_cast<double>(x + i));
        const __m128d u = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m11, px), uyv), dx);
        const __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m12, px), vyv), dy);
        const int inside = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(_mm_cmpge_pd(u, uLo), _mm_cmplt_pd(u, uHi)),
                                                      _mm_and_pd(_mm_cmpge_pd(v, vLo), _mm_cmplt_pd(v, vHi))));
        out.Inside[i] = (inside & 1) != 0;
        out.Inside[i + 1] = (inside & 2) != 0;
        const __m128d su = _mm_min_pd(_mm_max_pd(u, uLo), uHi), sv = _mm_min_pd(_mm_max_pd(v, vLo), vHi);
        const __m128d sx = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_sub_pd(su, left), half), kx), half);
        const __m128d sy = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_sub_pd(sv, top), half), ky), half);
        const __m128d tx = _mm_cvtepi32_pd(_mm_cvttpd_epi32(sx)), ty = _mm_cvtepi32_pd(_mm_cvttpd_epi32(sy));
        const __m128d fx0 = _mm_sub_pd(tx, _mm_and_pd(_mm_cmpgt_pd(tx, sx), one));
        const __m128d fy0 = _mm_sub_pd(ty, _mm_and_pd(_mm_cmpgt_pd(ty, sy), one));
        const __m128 fx = _mm_cvtpd_ps(_mm_sub_pd(sx, fx0)), fy = _mm_cvtpd_ps(_mm_sub_pd(sy, fy0));
        out.Fx[i] = _mm_cvtss_f32(fx);
        out.Fx[i + 1] = _mm_cvtss_f32(_mm_shuffle_ps(fx, fx, 1));
        out.Fy[i] = _mm_cvtss_f32(fy);
        out.Fy[i + 1] = _mm_cvtss_f32(_mm_shuffle_ps(fy, fy, 1));
        store(i, _mm_cvtsd_f64(fx0), _mm_cvtsd_f64(fy0));
        store(i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(fx0, fx0)), _mm_cvtsd_f64(_mm_unpackhi_pd(fy0, fy0)));
    }
#endif
    for (; i < n; ++i) {
        const double px = static_cast<double>(x + i);
        const double u = m.M11 * px + uy + m.Dx, v = m.M12 * px + vy + m.Dy;
        out.Inside[i] = u >= m.ULo && u < m.UHi && v >= m.VLo && v < m.VHi;
        // Outside the rectangle the position is not used; held to the
        // rectangle it stays in the integer range.
        const double su = u < m.ULo ? m.ULo : (u > m.UHi ? m.UHi : u);
        const double sv = v < m.VLo ? m.VLo : (v > m.VHi ? m.VHi : v);
        const double sx = (su - m.Left + 0.5) * m.Kx - 0.5, sy = (sv - m.Top + 0.5) * m.Ky - 0.5;
        const double fx0 = FloorInRange(sx), fy0 = FloorInRange(sy);
        out.Fx[i] = static_cast<float>(sx - fx0);
        out.Fy[i] = static_cast<float>(sy - fy0);
        store(i, fx0, fy0);
    }
}

// Filter taps of one output coordinate along one axis.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Triangle filter: interpolates when enlarging; widened by the scale factor
// when shrinking, so every source pixel contributes (an area prefilter).
std::vector<Taps> BuildTaps(int srcSize, int dstSize, int dstOffset, int count) {
    std::vector<Taps> taps(static_cast<std::size_t>(count));
    const double scale = static_cast<double>(dstSize) / srcSize;
    const double support = scale >= 1.0 ? 1.0 : 1.0 / scale;
    for (int i = 0; i < count; ++i) {
        const double centre = (dstOffset + i + 0.5) / scale - 0.5;
        const int lo = static_cast<int>(std::floor(centre - support)) + 1;
        const int hi = static_cast<int>(std::ceil(centre + support)) - 1;
        Taps& t = taps[static_cast<std::size_t>(i)];
        std::vector<double> w;
        double total = 0;
        for (int s = lo; s <= hi; ++s) {
            const double v = 1.0 - std::abs(s - centre) / support;
            w.push_back(v > 0 ? v : 0);
            total += w.back();
        }
        // Fold taps outside the source onto the edge pixel (edges are clamped).
        const int first = std::clamp(lo, 0, srcSize - 1);
        const int last = std::clamp(hi, 0, srcSize - 1);
        t.first = first;
        t.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
        for (int s = lo; s <= hi; ++s) {
            const int c = std::clamp(s, 0, srcSize - 1);
            t.weights[static_cast<std::size_t>(c - first)] += static_cast<float>(w[static_cast<std::size_t>(s - lo)] / total);
        }
    }
    return taps;
}

}  // namespace

void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t a = s >> 24;
        if (a == 255) {
            dst[i] = s;
        } else if (a != 0) {
            dst[i] = BlendSourceOver(s, dst[i]);
        }
    }
}

Status Graphics::Clear(std::uint32_t argb) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked()) return Record(Status::WrongState);
    const int w = m_target->Width();
    if (m_target->Format() == PixelFormat::Argb32) {
        ParallelRows(m_target->Height(), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) std::fill_n(TargetRow(*m_target, y), w, argb);
        }, 64);
    } else {
        ParallelRows(m_target->Height(), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* p = m_target->Bits() + static_cast<std::size_t>(y) * m_target->Stride();
                for (int x = 0; x < w; ++x, p += 3) {
                    p[0] = static_cast<std::uint8_t>(argb);
                    p[1] = static_cast<std::uint8_t>(argb >> 8);
                    p[2] = static_cast<std::uint8_t>(argb >> 16);
                }
            }
        }, 64);
    }
    return Status::Ok;
}

Status Graphics::DrawImage(const Bitmap& image, int x, int y) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked() || image.Locked()) return Record(Status::WrongState);
    if (!m_transform.IsIdentity()) return DrawImageTransformed(image, Rect{x, y, image.Width(), image.Height()});
    const Rect lim = ClipBounds();
    const int x0 = std::max(x, lim.X);
    const int x1 = std::min<long long>(static_cast<long long>(x) + image.Width(), static_cast<long long>(lim.X) + lim.Width);
    const int y0 = std::max(y, lim.Y);
    const int y1 = std::min<long long>(static_cast<long long>(y) + image.Height(), static_cast<long long>(lim.Y) + lim.Height);
    if (x0 >= x1 || y0 >= y1) return Status::Ok;
    const int count = x1 - x0;
    ParallelRows(y1 - y0, [&](int r0, int r1) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(image.Width()));
        for (int r = r0; r < r1; ++r) {
            const int ty = y0 + r;
            ReadRowArgb(image, ty - y, row.data());
            BlendIntoRow(*m_target, ty, x0, row.data() + (x0 - x), count);
        }
    }, 32);
    return Status::Ok;
}

Status Graphics::DrawImage(const Bitmap& image, const Rect& dest) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked() || image.Locked()) return Record(Status::WrongState);
    if (dest.Width <= 0 || dest.Height <= 0) return Status::Ok;
    if (!m_transform.IsIdentity()) return DrawImageTransformed(image, dest);
    if (dest.Width == image.Width() && dest.Height == image.Height()) return DrawImage(image, dest.X, dest.Y);
    const Rect lim = ClipBounds();
    const int x0 = std::max(dest.X, lim.X);
    const int x1 = std::min<long long>(static_cast<long long>(dest.X) + dest.Width, static_cast<long long>(lim.X) + lim.Width);
    const int y0 = std::max(dest.Y, lim.Y);
    const int y1 = std::min<long long>(static_cast<long long>(dest.Y) + dest.Height, static_cast<long long>(lim.Y) + lim.Height);
    if (x0 >= x1 || y0 >= y1) return Status::Ok;
    const int cols = x1 - x0, rows = y1 - y0;
    const std::vector<Taps> hTaps = BuildTaps(image.Width(), dest.Width, x0 - dest.X, cols);
    const std::vector<Taps> vTaps = BuildTaps(image.Height(), dest.Height, y0 - dest.Y, rows);
    const int sw = image.Width();
    ParallelRows(rows, [&](int r0, int r1) {
        std::vector<std::uint32_t> srcRow(static_cast<std::size_t>(sw));
        std::vector<float> column(static_cast<std::size_t>(sw) * 4);  // premultiplied B, G, R, A
        std::vector<std::uint32_t> out(static_cast<std::size_t>(cols));
        // Source rows converted to premultiplied floats, kept while the
        // neighbouring output rows still need them: consecutive rows share
        // most of their vertical taps, so each source row is converted about
        // once per band of rows.
        constexpr int Slots = 16;
        std::unique_ptr<float[]> cache;
        int cachedRow[Slots];
        std::fill(std::begin(cachedRow), std::end(cachedRow), -1);
        const bool cacheable = vTaps[static_cast<std::size_t>(r0)].weights.size() <= Slots / 2;
        if (cacheable) cache.reset(new float[static_cast<std::size_t>(Slots) * sw * 4]);
        auto premultiplied = [&](int sy) -> const float* {
            float* slot = cache.get() + static_cast<std::size_t>(sy % Slots) * sw * 4;
            if (cachedRow[sy % Slots] == sy) return slot;
            const std::uint32_t* __restrict in = srcRow.data();
            if (image.Format() == PixelFormat::Argb32) {
                in = reinterpret_cast<const std::uint32_t*>(image.Bits() + static_cast<std::size_t>(sy) * image.Stride());
            } else {
                ReadRowArgb(image, sy, srcRow.data());
            }
            float* __restrict c = slot;
            for (int sx = 0; sx < sw; ++sx, c += 4) {
                const std::uint32_t p = in[sx];
                const float a = static_cast<float>(static_cast<int>(p >> 24));
                const float f = a * (1.0f / 255.0f);
                c[0] = f * static_cast<float>(static_cast<int>(p & 0xFF));
                c[1] = f * static_cast<float>(static_cast<int>((p >> 8) & 0xFF));
                c[2] = f * static_cast<float>(static_cast<int>((p >> 16) & 0xFF));
                c[3] = a;
            }
            cachedRow[sy % Slots] = sy;
            return slot;
        };
        for (int r = r0; r < r1; ++r) {
            // Vertical pass into one premultiplied source-width row.
            const Taps& vt = vTaps[static_cast<std::size_t>(r)];
            const bool cached = cacheable && vt.weights.size() <= Slots / 2;
            if (cached) {
                // The taps in pairs: each pass reads two cached rows and writes
                // the sums once, adding in the same order as one tap at a time.
                const float* rowsIn[Slots / 2];
                float weights[Slots / 2];
                int n = 0;
                for (std::size_t k = 0; k < vt.weights.size(); ++k) {
                    if (vt.weights[k] == 0.0f) continue;
                    rowsIn[n] = premultiplied(vt.first + static_cast<int>(k));
                    weights[n++] = vt.weights[k];
                }
                float* __restrict c = column.data();
                const std::size_t len = static_cast<std::size_t>(sw) * 4;
                if (n == 0) std::fill(column.begin(), column.end(), 0.0f);
                int k = 0;
                if (n % 2 == 1) {
                    const float* __restrict p = rowsIn[0];
                    const float w = weights[0];
                    for (std::size_t i = 0; i < len; ++i) c[i] = w * p[i];
                    k = 1;
                } else if (n >= 2) {
                    const float* __restrict p = rowsIn[0];
                    const float* __restrict q = rowsIn[1];
                    const float w = weights[0], v = weights[1];
                    for (std::size_t i = 0; i < len; ++i) c[i] = w * p[i] + v * q[i];
                    k = 2;
                }
                for (; k + 1 < n; k += 2) {
                    const float* __restrict p = rowsIn[k];
                    const float* __restrict q = rowsIn[k + 1];
                    const float w = weights[k], v = weights[k + 1];
                    for (std::size_t i = 0; i < len; ++i) c[i] = (c[i] + w * p[i]) + v * q[i];
                }
            }
            if (!cached) std::fill(column.begin(), column.end(), 0.0f);
            for (std::size_t k = 0; !cached && k < vt.weights.size(); ++k) {
                const float wv = vt.weights[k];
                if (wv == 0.0f) continue;
                const int sy = vt.first + static_cast<int>(k);
                ReadRowArgb(image, sy, srcRow.data());
                float* c = column.data();
                for (int sx = 0; sx < sw; ++sx, c += 4) {
                    const std::uint32_t p = srcRow[static_cast<std::size_t>(sx)];
                    const float a = static_cast<float>(p >> 24);
                    const float f = a * (1.0f / 255.0f);
                    c[0] += wv * (f * static_cast<float>(p & 0xFF));
                    c[1] += wv * (f * static_cast<float>((p >> 8) & 0xFF));
                    c[2] += wv * (f * static_cast<float>((p >> 16) & 0xFF));
                    c[3] += wv * a;
                }
            }
            // Horizontal pass and back to straight colours.
            for (int cx = 0; cx < cols; ++cx) {
                const Taps& ht = hTaps[static_cast<std::size_t>(cx)];
                float acc[4] = {0, 0, 0, 0};
                const float* c = column.data() + static_cast<std::size_t>(ht.first) * 4;
                const float* wk = ht.weights.data();
                for (std::size_t k = 0, n = ht.weights.size(); k < n; ++k, c += 4)
                    for (int j = 0; j < 4; ++j) acc[j] += wk[k] * c[j];
                out[static_cast<std::size_t>(cx)] = StraightFromPremultiplied(acc[0], acc[1], acc[2], acc[3]);
            }
            BlendIntoRow(*m_target, y0 + r, x0, out.data(), cols);
        }
    }, 32);
    return Status::Ok;
}

Status Graphics::DrawImageTransformed(const Bitmap& image, const Rect& dest) {
    if (dest.Width <= 0 || dest.Height <= 0) return Status::Ok;
    if (!m_transform.IsInvertible()) return Status::Ok;
    const Matrix inv = m_transform.Inverted();
    // Device bounds of the destination rectangle under the transform, within the clip.
    const double l = dest.X, t = dest.Y, r = double(dest.X) + dest.Width, b = double(dest.Y) + dest.Height;
    double dl, dt, dr, db;
    m_transform.MapBounds(l, t, r, b, &dl, &dt, &dr, &db);
    if (!std::isfinite(dl + dr + dt + db)) return Record(Status::InvalidParameter);
    const Rect lim = ClipBounds();
    const double lx0 = std::max<double>(std::floor(dl), lim.X), lx1 = std::min<double>(std::ceil(dr) + 1, double(lim.X) + lim.Width);
    const double ly0 = std::max<double>(std::floor(dt), lim.Y), ly1 = std::min<double>(std::ceil(db) + 1, double(lim.Y) + lim.Height);
    if (lx0 >= lx1 || ly0 >= ly1) return Status::Ok;
    const int x0 = static_cast<int>(lx0), x1 = static_cast<int>(lx1);
    const int y0 = static_cast<int>(ly0), y1 = static_cast<int>(ly1);
    const int sw = image.Width(), sh = image.Height();
    const double kx = static_cast<double>(sw) / dest.Width, ky = static_cast<double>(sh) / dest.Height;
    // The source in ARGB32: an ARGB32 image as it is, another format converted once.
    std::vector<std::uint32_t> converted;
    const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(image.Bits());
    std::size_t rowPixels = static_cast<std::size_t>(image.Stride()) / 4;
    if (image.Format() != PixelFormat::Argb32) {
        converted.resize(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
        for (int y = 0; y < sh; ++y) ReadRowArgb(image, y, converted.data() + static_cast<std::size_t>(y) * sw);
        pixels = converted.data();
        rowPixels = static_cast<std::size_t>(sw);
    }
    const int cols = x1 - x0;
    // The inverse map evaluated as Matrix::Apply does, (M11 x + M21 y) + Dx,
    // with the row's part computed once per row.
    const double m11 = inv.M11, m12 = inv.M12, m21 = inv.M21, m22 = inv.M22, mdx = inv.Dx, mdy = inv.Dy;
    // The output goes in tiles, so that a turned walk through the source
    // stays within a few cache lines and pages instead of crossing a row of
    // the source at every pixel.
    constexpr int TileRows = 8, TileCols = 64;
    const int bands = (y1 - y0 + TileRows - 1) / TileRows;
    // A quarter or half turn puts pixel centres on the rectangle's edges,
    // where rounding would decide; the small shift (Edge) settles them as the
    // untransformed half-open rectangle does.
    constexpr double Edge = 1e-4;
    const SpanMap map{m11, m12, mdx, mdy, l - Edge, r - Edge, t - Edge, b - Edge, l, t, kx, ky, sw, sh};
    // Everything the loop reads, as locals of the job (and so in registers).
    ParallelRows(bands, [&, pixels, rowPixels, m21, m22, x0, y0, y1, cols](int band0, int band1) {
        std::uint32_t out[TileCols];
        SpanPositions<TileCols> positions;
        const auto& [inside, fxs, fys, xas, xbs, yas, ybs] = positions;
        for (int band = band0; band < band1; ++band) {
            const int rowEnd = std::min(y1 - y0, (band + 1) * TileRows);
            for (int c0 = 0; c0 < cols; c0 += TileCols) {
                const int n = std::min(TileCols, cols - c0);
                for (int row = band * TileRows; row < rowEnd; ++row) {
                    const int py = y0 + row;
                    const double uy = m21 * static_cast<double>(py), vy = m22 * static_cast<double>(py);
                    // First where each pixel samples, then the samples: two short
                    // loops of independent steps keep more pixels in flight than
                    // one long chain per pixel.
                    MapSpan(map, uy, vy, x0 + c0, n, positions);
                    for (int i = 0; i < n; ++i) {
                        if (!inside[i]) {
                            out[i] = 0;
                            continue;
                        }
                        const std::uint32_t* rowA = pixels + static_cast<std::size_t>(yas[i]) * rowPixels;
                        const std::uint32_t* rowB = pixels + static_cast<std::size_t>(ybs[i]) * rowPixels;
                        const std::uint32_t q[4] = {rowA[xas[i]], rowA[xbs[i]], rowB[xas[i]], rowB[xbs[i]]};
                        const float fx = fxs[i], fy = fys[i];
                        const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
                        // On premultiplied colours.
                        out[i] = BlendTaps(q, w);
                    }
                    BlendIntoRow(*m_target, py, x0 + c0, out, n);
                }
            }
        }
    }, 1);
    return Status::Ok;
}

Status Graphics::FillRectangle(std::uint32_t argb, const Rect& rect) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked()) return Record(Status::WrongState);
    if (rect.Width <= 0 || rect.Height <= 0) return Status::Ok;
    // Device pixels, whatever the transform and clip: the compositor's row fill.
    CompositeRect(*m_target, rect, SolidBrush(argb), Matrix{});
    return Status::Ok;
}

}  // namespace orv::img
