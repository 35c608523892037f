#include "platform/imaging/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging/Parallel.h"
#include "platform/imaging/Raster.h"
#include "platform/imaging/Resample.h"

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
    BlendRowRgb(src, target.Bits() + static_cast<std::size_t>(y) * target.Stride() + 3 * static_cast<std::size_t>(x0),
                count);
}

void BlendPixel(std::uint32_t src, std::uint32_t& dst) {
    const std::uint32_t a = src >> 24;
    if (a == 255)
        dst = src;
    else if (a != 0)
        dst = BlendSourceOver(src, dst);
}

void BlendRgbPixel(std::uint32_t src, std::uint8_t* p) {
    const std::uint32_t a = src >> 24;
    if (a == 0) return;
    std::uint32_t v = src;
    if (a != 255) v = BlendSourceOver(src, 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

#if !defined(__SSE2__)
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
#endif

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

}  // namespace

void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        if ((src[i] & src[i + 1] & src[i + 2] & src[i + 3]) >= 0xFF000000u) {
            std::memmove(dst + i, src + i, 16);  // four opaque pixels
            continue;
        }
        for (int k = i; k < i + 4; ++k) BlendPixel(src[k], dst[k]);
    }
    for (; i < count; ++i) BlendPixel(src[i], dst[i]);
}

void BlendRowRgb(const std::uint32_t* src, std::uint8_t* dst, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        if ((src[i] & src[i + 1] & src[i + 2] & src[i + 3]) >= 0xFF000000u) {
            // Four opaque pixels: each written as four bytes, the fourth
            // overwritten by the next pixel, the last as three.
            std::uint8_t* p = dst + 3 * i;
            std::memcpy(p, src + i, 4);
            std::memcpy(p + 3, src + i + 1, 4);
            std::memcpy(p + 6, src + i + 2, 4);
            std::memcpy(p + 9, src + i + 3, 3);
            continue;
        }
        for (int k = i; k < i + 4; ++k) BlendRgbPixel(src[k], dst + 3 * k);
    }
    for (; i < count; ++i) BlendRgbPixel(src[i], dst + 3 * i);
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
        // Each job's first row pixel by pixel, its other rows copies of it.
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
        ParallelRows(m_target->Height(), [&](int y0, int y1) {
            std::uint8_t* first = m_target->Bits() + static_cast<std::size_t>(y0) * m_target->Stride();
            for (std::uint8_t* p = first; p < first + rowBytes; p += 3) {
                p[0] = static_cast<std::uint8_t>(argb);
                p[1] = static_cast<std::uint8_t>(argb >> 8);
                p[2] = static_cast<std::uint8_t>(argb >> 16);
            }
            for (int y = y0 + 1; y < y1; ++y)
                std::memcpy(m_target->Bits() + static_cast<std::size_t>(y) * m_target->Stride(), first, rowBytes);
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
    const std::size_t from = static_cast<std::size_t>(x0 - x);  // the first visible column of the image
    ParallelRows(y1 - y0, [&](int r0, int r1) {
        // Only the visible part of each row is read: an ARGB32 image's own
        // pixels, an RGB24 image's converted.
        std::vector<std::uint32_t> row(image.Format() == PixelFormat::Argb32 ? 0 : static_cast<std::size_t>(count));
        for (int r = r0; r < r1; ++r) {
            const int ty = y0 + r;
            const std::uint8_t* p = image.Bits() + static_cast<std::size_t>(ty - y) * image.Stride();
            if (image.Format() == PixelFormat::Argb32) {
                BlendIntoRow(*m_target, ty, x0, reinterpret_cast<const std::uint32_t*>(p) + from, count);
                continue;
            }
            p += 3 * from;
            if (m_target->Format() != PixelFormat::Argb32) {
                // Opaque onto opaque: the bytes themselves.
                std::memcpy(m_target->Bits() + static_cast<std::size_t>(ty) * m_target->Stride() +
                                3 * static_cast<std::size_t>(x0),
                            p, 3 * static_cast<std::size_t>(count));
                continue;
            }
            for (int i = 0; i < count; ++i, p += 3)
                row[static_cast<std::size_t>(i)] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            BlendIntoRow(*m_target, ty, x0, row.data(), count);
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
    DrawStretched(image, dest, Rect{x0, y0, x1 - x0, y1 - y0}, *m_target);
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
