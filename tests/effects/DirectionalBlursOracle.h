#pragma once
// Plain reference versions of the directional blurs, written step by step and
// without any speed-ups, to check the engine's fast versions bit for bit.
// Each takes the image before the effect (w x h pixels, rows top first) and
// returns the image after it, including what the composite of the effect
// frame keeps: every pixel these blurs write is opaque and replaces the old
// one; a pixel they never write keeps its old value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/Kernel.h"

namespace orv::test::oracle {

struct Point {
    int X, Y;
    bool operator==(const Point&) const = default;
};

constexpr Point Neighbours[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

class Image {
public:
    Image(const std::vector<std::uint32_t>& pixels, int w, int h) : m_pixels(pixels), m_w(w), m_h(h) {}
    bool Inside(int x, int y) const { return x >= 0 && x < m_w && y >= 0 && y < m_h; }
    std::uint32_t SourcePixel(int x, int y) const {
        x = std::clamp(x, 0, m_w - 1);
        y = std::clamp(y, 0, m_h - 1);
        return m_pixels[static_cast<std::size_t>(y) * m_w + x];
    }
    fx::SourceImage Source() const { return {m_pixels.data(), m_w, m_h}; }

private:
    const std::vector<std::uint32_t>& m_pixels;
    int m_w, m_h;
};

struct Sums {
    std::int64_t R = 0, G = 0, B = 0;
    void Add(std::uint32_t p) {
        R += fx::Red(p);
        G += fx::Green(p);
        B += fx::Blue(p);
    }
    std::uint32_t Divided(std::int64_t n) const {
        return fx::Opaque(static_cast<std::uint32_t>(R / n), static_cast<std::uint32_t>(G / n),
                          static_cast<std::uint32_t>(B / n));
    }
};

// What the frame's composite makes of a target where written pixels are opaque.
inline std::vector<std::uint32_t> Composite(const std::vector<std::uint32_t>& image,
                                            const std::vector<std::uint32_t>& target,
                                            const std::vector<bool>& written) {
    std::vector<std::uint32_t> out = image;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (written[i]) out[i] = target[i];
    return out;
}

inline std::vector<std::uint32_t> BlurMotion(const std::vector<std::uint32_t>& image, int w, int h, int nVal,
                                             int direction) {
    if (nVal < 1) return image;
    const Image src(image, w, h);
    std::vector<std::uint32_t> out(image.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Sums s;
            for (int k = -nVal; k <= nVal; ++k) {
                if (direction == 0) s.Add(src.SourcePixel(x + k, y));
                else if (direction == 1) s.Add(src.SourcePixel(x + k, y + k));
                else if (direction == 2) s.Add(src.SourcePixel(x, y + k));
                else s.Add(src.SourcePixel(x - k, y + k));
            }
            out[static_cast<std::size_t>(y) * w + x] = s.Divided(2 * nVal + 1);
        }
    return out;
}

// The centre clamp: into 1..size-2; an image one pixel across has no such
// range and uses 0.
inline int ClampCentre(int c, int size) {
    c = std::max(c, 1);
    c = std::min(c, size - 2);
    if (c < 0) c = 0;
    return c;
}

inline std::vector<std::uint32_t> BlurZoom(const std::vector<std::uint32_t>& image, int w, int h, int cx, int cy,
                                           int strength) {
    const Image src(image, w, h);
    cx = ClampCentre(cx, w);
    cy = ClampCentre(cy, h);
    const Point q{cx, cy};
    const auto squaredDistance = [&](int x, int y) { return (cx - x) * (cx - x) + (cy - y) * (cy - y); };
    const int maxd2 = std::max({squaredDistance(0, 0), squaredDistance(w - 1, 0), squaredDistance(w - 1, h - 1),
                                squaredDistance(0, h - 1)});
    const int lExt = std::max({std::abs(cx), std::abs(cy), std::abs(w - cx - 1), std::abs(h - cy - 1)});
    std::vector<Point> border;
    for (int x = 0; x <= w - 2; ++x) border.push_back({x, 0});
    for (int y = 0; y <= h - 2; ++y) border.push_back({w - 1, y});
    for (int x = 1; x <= w - 1; ++x) border.push_back({x, h - 1});
    for (int y = 1; y <= h - 1; ++y) border.push_back({0, y});

    std::vector<std::uint32_t> target(image.size(), 0);
    std::vector<bool> visited(image.size(), false);
    for (const Point p : border) {
        const double l = std::sqrt(static_cast<double>((p.X - cx) * (p.X - cx) + (p.Y - cy) * (p.Y - cy)));
        if (l < 1) continue;
        const double a = (cy - p.Y) / l;
        const double b = (p.X - cx) / l;
        const double c = -static_cast<double>(p.Y * (p.X - cx) + p.X * (cy - p.Y)) / l;
        std::vector<Point> ray{p};
        std::vector<std::uint32_t> colours{src.SourcePixel(p.X, p.Y)};
        int m = std::abs(cx - p.X) + std::abs(cy - p.Y);
        double bound = l;
        Point current = p;
        while (!(current == q) && static_cast<int>(ray.size()) < lExt + 1) {
            bool found = false;
            Point next{};
            for (const Point step : Neighbours) {
                const Point n{current.X + step.X, current.Y + step.Y};
                const double distance = std::fabs(a * n.X + b * n.Y + c);
                if (distance < bound && std::abs(cx - n.X) + std::abs(cy - n.Y) <= m) {
                    bound = distance;
                    next = n;
                    found = true;
                }
            }
            if (!found) break;
            ray.push_back(next);
            colours.push_back(src.SourcePixel(next.X, next.Y));
            m = std::abs(cx - next.X) + std::abs(cy - next.Y);
            bound = 2.0;
            current = next;
        }
        const int count = static_cast<int>(ray.size());
        for (int k = 0; k < count; ++k) {
            const Point pt = ray[static_cast<std::size_t>(k)];
            if (!src.Inside(pt.X, pt.Y)) continue;
            const std::size_t i = static_cast<std::size_t>(pt.Y) * w + pt.X;
            if (visited[i]) continue;
            const int d2 = squaredDistance(pt.X, pt.Y);
            const int r = static_cast<int>(static_cast<double>(d2) / maxd2 * strength);
            Sums s;
            for (int j = k - r; j <= k + r; ++j) s.Add(colours[static_cast<std::size_t>(std::clamp(j, 0, count - 1))]);
            target[i] = s.Divided(2 * static_cast<std::int64_t>(r) + 1);
            visited[i] = true;
        }
    }
    return Composite(image, target, visited);
}

// The digital circle through s around c, each point with its colour.
inline void TraceCircle(const Image& src, int cx, int cy, int sx, int sy, std::vector<Point>& points,
                        std::vector<std::uint32_t>& colours) {
    const int radius = static_cast<int>(std::sqrt(static_cast<double>((cx - sx) * (cx - sx) + (cy - sy) * (cy - sy))));
    const int r2 = radius * radius;
    points.clear();
    colours.clear();
    if (radius == 1) {
        for (const Point step : Neighbours) {
            points.push_back({cx + step.X, cy + step.Y});
            colours.push_back(src.SourcePixel(cx + step.X, cy + step.Y));
        }
        return;
    }
    const int limit = 8 * radius + 16;
    Point current{sx, sy};
    while (true) {
        const int ex = current.X - cx, ey = current.Y - cy;
        bool found = false;
        int bestError = 0;
        Point best{};
        for (const Point step : Neighbours) {
            const int nx = ex + step.X, ny = ey + step.Y;
            if (!(ny * ex - nx * ey > 0)) continue;
            const int error = std::abs(r2 - (nx * nx + ny * ny));
            if (!found || error < bestError) {
                found = true;
                bestError = error;
                best = {cx + nx, cy + ny};
            }
        }
        if (!found) return;
        points.push_back(best);
        colours.push_back(src.SourcePixel(best.X, best.Y));
        current = best;
        if (current == Point{sx, sy} || static_cast<int>(points.size()) >= limit) return;
    }
}

inline std::vector<std::uint32_t> BlurRadial(const std::vector<std::uint32_t>& image, int w, int h, int cx, int cy,
                                             int angle) {
    const Image src(image, w, h);
    cx = ClampCentre(cx, w);
    cy = ClampCentre(cy, h);
    const int mx = std::max(std::abs(cx + 1), std::abs(w - cx));
    const int my = std::max(std::abs(cy + 1), std::abs(h - cy));
    const int rMax = static_cast<int>(std::sqrt(static_cast<double>(mx * mx + my * my)));
    const double theta = (angle / 2) * 0.0174532925;

    std::vector<std::uint32_t> target(image.size(), 0);
    std::vector<bool> visited(image.size(), false);
    std::vector<Point> points;
    std::vector<std::uint32_t> colours;
    for (int r = 1; r <= rMax; ++r) {
        TraceCircle(src, cx, cy, cx - r, cy, points, colours);
        const int m = static_cast<int>(points.size());
        const int half = static_cast<int>(r * theta);
        for (int k = 0; k < m; ++k) {
            const Point p = points[static_cast<std::size_t>(k)];
            if (!src.Inside(p.X, p.Y)) continue;
            const std::size_t i = static_cast<std::size_t>(p.Y) * w + p.X;
            if (visited[i]) continue;
            Sums s;
            for (int t = -half; t <= half; ++t) s.Add(colours[static_cast<std::size_t>(((k + t) % m + m) % m)]);
            target[i] = s.Divided(2 * static_cast<std::int64_t>(half) + 1);
            visited[i] = true;
        }
    }
    const std::vector<std::uint32_t> afterCircles = Composite(image, target, visited);

    std::vector<std::int32_t> kernel(25, 3);
    kernel[12] = 1;
    const Image second(afterCircles, w, h);
    std::vector<std::uint32_t> fill(image.size(), 0);
    std::vector<bool> filled(image.size(), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (visited[i]) continue;
            fill[i] = fx::ApplyKernel(second.Source(), x, y, kernel.data(), 5);
            filled[i] = true;
        }
    return Composite(afterCircles, fill, filled);
}

}  // namespace orv::test::oracle
