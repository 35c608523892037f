#pragma once
// Drawing on a bitmap (ARGB32, or the RGB24 back buffer) with the platform's
// default settings: source-over compositing on non-premultiplied colours,
// identity transform, no antialiasing for shapes (text is antialiased in
// grey levels), pixel centres on integer coordinates.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Drawing.h"

namespace orv::img {

enum class FillMode { Alternate = 0, Winding = 1 };

// Source-over of one non-premultiplied ARGB pixel over another: with
// a = src alpha / 255 and d = dst alpha / 255 the result has alpha a + d(1 - a)
// and channels (src * a + dst * d * (1 - a)) / alpha, rounded to nearest.
inline std::uint32_t BlendSourceOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0) return dst;
    const std::uint32_t da = dst >> 24;
    // Everything in units of 1/255 so the arithmetic stays exact in integers.
    const std::uint32_t sw = sa * 255;           // source weight
    const std::uint32_t dw = da * (255 - sa);    // destination weight
    const std::uint32_t aw = sw + dw;            // result alpha x 255
    std::uint32_t out = ((aw * 2 + 255) / 510) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        const std::uint32_t num = s * sw + d * dw;
        out |= ((num * 2 + aw) / (2 * aw)) << shift;
    }
    return out;
}

// Blends a row of pixels over another row of the same length.
void BlendRow(const std::uint32_t* src, std::uint32_t* dst, int count);

// Blends a row of pixels over a row of as many opaque RGB24 pixels (the
// result's alpha is dropped).
void BlendRowRgb(const std::uint32_t* src, std::uint8_t* dst, int count);

class Graphics {
public:
    explicit Graphics(Bitmap* target) : m_target(target) {}
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Sets every pixel to the colour, alpha included.
    Status Clear(std::uint32_t argb);
    // Draws the image at its natural size with its top-left corner at (x, y).
    Status DrawImage(const Bitmap& image, int x, int y);
    // Draws the image stretched into the rectangle; resampling runs on
    // premultiplied colours so transparent edges get no dark fringe, and
    // shrinking averages over the covered area so nothing aliases. Both
    // image draws keep to the clip; under a world transform other than the
    // identity the rectangle is mapped through it and sampled bilinearly.
    Status DrawImage(const Bitmap& image, const Rect& dest);
    // Fills a rectangle (clipped to the bitmap) with a solid colour, source-over.
    Status FillRectangle(std::uint32_t argb, const Rect& rect);

    // ------------------------------------------------------------ shapes
    // Every shape goes through the world transform and the clip. Degenerate
    // input (no points, sizes that are not positive, coordinates beyond what a
    // bitmap can hold, NaN angles) draws nothing and never fails hard.
    Status DrawLine(const Pen& pen, int x1, int y1, int x2, int y2);
    Status DrawLines(const Pen& pen, const Point* points, int count);
    // Arcs and pies: the part of the ellipse in rect from startAngle, sweeping
    // sweepAngle degrees clockwise (angles on the ellipse as drawn).
    Status DrawArc(const Pen& pen, const Rect& rect, float startAngle, float sweepAngle);
    // Cubic Beziers: 1 + 3n points.
    Status DrawBeziers(const Pen& pen, const Point* points, int count);
    // Cardinal splines through the points with the tension (0.5 by default).
    Status DrawCurve(const Pen& pen, const Point* points, int count, float tension = 0.5f);
    Status DrawClosedCurve(const Pen& pen, const Point* points, int count, float tension = 0.5f);
    Status FillClosedCurve(const Brush& brush, const Point* points, int count, float tension = 0.5f,
                           FillMode mode = FillMode::Alternate);
    Status DrawPolygon(const Pen& pen, const Point* points, int count);
    Status FillPolygon(const Brush& brush, const Point* points, int count, FillMode mode = FillMode::Alternate);
    Status DrawRectangle(const Pen& pen, const Rect& rect);
    Status DrawRectangles(const Pen& pen, const Rect* rects, int count);
    Status FillRectangle(const Brush& brush, const Rect& rect);
    Status DrawEllipse(const Pen& pen, const Rect& rect);
    Status FillEllipse(const Brush& brush, const Rect& rect);
    Status DrawPie(const Pen& pen, const Rect& rect, float startAngle, float sweepAngle);
    Status FillPie(const Brush& brush, const Rect& rect, float startAngle, float sweepAngle);

    // ------------------------------------------------------------ text
    // The whole text (UTF-8) with its layout box's top-left corner at the
    // point, glyphs filled with the brush; no string format.
    Status DrawString(const std::string& text, const Font& font, const Brush& brush, PointF origin);
    // The box the text takes when drawn at the point.
    Status MeasureString(const std::string& text, const Font& font, PointF origin, RectF* box);

    // ------------------------------------------------------------ state
    // Each step is prepended: it applies to coordinates before the present transform.
    void ResetTransform() { m_transform.Reset(); }
    void TranslateTransform(float dx, float dy) { m_transform.Translate(dx, dy); }
    void ScaleTransform(float sx, float sy) { m_transform.Scale(sx, sy); }
    void RotateTransform(float angle, PointF centre) { m_transform.RotateAt(angle, centre); }
    void SetTransform(const Matrix& m) { m_transform = m; }
    const Matrix& Transform() const { return m_transform; }
    // Clips every later drawing to the rectangle, given in world coordinates
    // (its device bounding box when the transform turns it).
    void SetClip(const Rect& rect);
    void ResetClip();
    // The device rectangle drawing is limited to (the bitmap, or its part in the clip).
    Rect ClipBounds() const;
    // Save returns a token for Restore, which brings back the transform and
    // clip of that moment and drops later saves.
    unsigned Save();
    void Restore(unsigned token);

    Bitmap* Target() const { return m_target; }
    Status LastStatus() const { return m_last; }

private:
    Status DrawImageTransformed(const Bitmap& image, const Rect& dest);
    Status Record(Status s) {
        if (s != Status::Ok) m_last = s;
        return s;
    }
    struct State {
        Matrix transform;
        bool clipped;
        Rect clip;
    };
    Bitmap* m_target;
    Status m_last = Status::Ok;
    Matrix m_transform;
    bool m_clipped = false;
    Rect m_clip;  // device pixels, valid while m_clipped
    std::vector<State> m_saved;
};

}  // namespace orv::img
