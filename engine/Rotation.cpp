// The rotate tool's transform and the rotation for good (ApplyRotation). Both
// the preview and the edit draw through the same transform and the same
// resampler, so the image APPLY leaves is the one the preview showed.
#include "engine/Rotation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/imaging/Graphics.h"

namespace orv {

namespace {

struct PointD {
    double X, Y;
};

// Distance of (u, v) from the line through p and q.
double DistanceFromLine(PointD p, PointD q, double u, double v) {
    double la = q.Y - p.Y;
    double lb = p.X - q.X;
    double lc = -(p.X * la) - lb * p.Y;
    const double n = std::sqrt(la * la + lb * lb);
    la /= n;
    lb /= n;
    lc /= n;
    return std::abs(la * u + lb * v + lc);
}

}  // namespace

img::Matrix RotatedPreviewTransform(const ViewRect& rect, float angle) {
    const std::int32_t x = rect.Left, y = rect.Top, W = rect.Width, H = rect.Height;
    const std::int32_t cx = x + W / 2, cy = y + H / 2;
    const double b = angle * -0.017453292500000002;
    const double s_ = std::sin(b), c_ = std::cos(b);
    auto P = [&](double dx, double dy) { return PointD{dx * c_ - dy * s_ + cx, dx * s_ + dy * c_ + cy}; };
    const PointD p1 = P(x - cx, y - cy);
    const PointD p2 = P(double(x) + W - cx, y - cy);
    const PointD p3 = P(x - cx, double(y) + H - cy);
    const double d1 = DistanceFromLine(p1, p2, x, y);
    const double s1 = 2 * d1 / H + 1;
    const double d2 = DistanceFromLine(p1, p3, x, double(y) + H);
    const double s2 = 2 * d2 / W + 1;
    const float s = static_cast<float>(s1 > s2 ? s1 : s2);
    const float t = 1 - s;
    img::Matrix m;
    m.Reset();
    m.Translate(x * t, y * t);
    m.Translate(W * t * 0.5f, H * t * 0.5f);
    m.Scale(s, s);
    m.RotateAt(angle, img::PointF{static_cast<float>(cx), static_cast<float>(cy)});
    return m;
}

// The turned copy is drawn over the new history image through the preview's
// transform for the image's own rectangle. The copy is the image the step
// was made from: it holds exactly the pixels of the new image before the
// draw, so the step's own copy serves and no third image is made.
bool CImageEngine::ApplyRotation() {
    return DrawAfterStep([&](img::Graphics& g) {
        const img::Bitmap* image = CurrentImage();
        const int w = Widths[Current], h = Heights[Current];
        const img::Bitmap* source = Images[(Current + HistorySize - 1) % HistorySize].get();
        std::unique_ptr<img::Bitmap> copy;
        if (!source || source == image || source->Locked() || source->Format() != img::PixelFormat::Argb32 ||
            source->Width() != w || source->Height() != h) {
            copy = img::Bitmap::Create(w, h);
            if (!copy || !LockPixels()) throw std::bad_alloc();
            std::memcpy(copy->Bits(), Pixels, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            UnlockPixels();
            source = copy.get();
        }
        const img::Rect all{0, 0, w, h};
        const unsigned state = g.Save();
        g.SetClip(all);
        g.SetTransform(RotatedPreviewTransform(ViewRect{0, 0, w, h}, RotateAngle));
        g.DrawImage(*source, all);
        g.Restore(state);
    });
}

}  // namespace orv
