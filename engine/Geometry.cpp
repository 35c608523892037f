// Orientation, scaling, cropping and histograms of CImageEngine. Scaling and
// cropping change the size, so they make their history step with the ring
// step alone (AdvanceRing) instead of PushHistory's same-size copy.
#include <algorithm>
#include <cstring>

#include "engine/ImageEngine.h"
#include "platform/imaging/Graphics.h"

namespace orv {

// The turn is written straight from the current image into the new history
// slot: one pass and one buffer, where a copy then an in-place turn would
// take two of each.
void CImageEngine::RotateFlip(std::int32_t type) {
    if (type < 0 || type > 7) return;
    if (Count == 0 || Current < 0 || Widths[Current] < 1 || Heights[Current] < 1) return;
    if (type == 0) {
        // Still an undoable step, holding an equal image.
        if (PushHistory()) {
            CentreView();
            UpdateOverflow();
        }
        return;
    }
    const int old = Current;
    const img::Bitmap* source = Images[old].get();
    if (!source || source->Locked() || source->Format() != img::PixelFormat::Argb32) return;
    int w = 0, h = 0;
    img::Bitmap::RotatedSize(type, Widths[old], Heights[old], &w, &h);
    std::unique_ptr<img::Bitmap> turned = AdvanceRing(w, h);
    if (!turned) turned = img::Bitmap::Create(w, h);
    if (!turned) {
        Current = old;
        return;
    }
    img::Bitmap::RotateFlipInto(*source, type, *turned);
    FinishResizedStep(std::move(turned));
}

// The new current image of a step that changed the size: it is an edit like
// any other, and the view re-centres on it.
void CImageEngine::FinishResizedStep(std::unique_ptr<img::Bitmap> image) {
    Widths[Current] = image->Width();
    Heights[Current] = image->Height();
    Images[Current] = std::move(image);
    CentreView();
    Modified = true;
    RedoCount = 0;
    UpdateOverflow();
}

void CImageEngine::ScaleImage(double scaleX, double scaleY) {
    if (Count == 0 || Current < 0 || !(scaleX > 0) || !(scaleY > 0)) return;
    const int old = Current;
    const img::Bitmap* source = Images[old].get();
    if (!source || source->Locked()) return;
    const double w = Widths[old] * scaleX, h = Heights[old] * scaleY;
    // A size that truncates below 1, or that no bitmap may have, can never
    // succeed: refuse it before the ring step so no history image is lost.
    if (!(w >= 1.0) || !(h >= 1.0) || w >= 2147483648.0 || h >= 2147483648.0) return;
    const int newW = static_cast<int>(w), newH = static_cast<int>(h);
    if (!img::Bitmap::SizeAllowed(newW, newH)) return;
    std::unique_ptr<img::Bitmap> scaled = AdvanceRing(newW, newH);
    if (scaled) {
        img::Graphics(scaled.get()).Clear(0);  // a recycled slot must start transparent, like a new bitmap
    } else {
        scaled = img::Bitmap::Create(newW, newH);
    }
    if (!scaled) {
        Current = old;
        return;
    }
    img::Graphics(scaled.get()).DrawImage(*source, img::Rect{0, 0, newW, newH});
    FinishResizedStep(std::move(scaled));
}

void CImageEngine::CropImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (Count == 0 || Current < 0) return;
    const int old = Current;
    const int oldW = Widths[old], oldH = Heights[old];
    img::Bitmap* source = Images[old].get();
    if (!source || source->Locked() || oldW < 1 || oldH < 1) return;
    // The crop tool's rectangle comes from the window and may reach past the
    // image: keep the part that lies on it.
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, oldW);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, oldH);
    if (right - left < 4 || bottom - top < 4) return;
    const int cropW = static_cast<int>(right - left), cropH = static_cast<int>(bottom - top);

    std::unique_ptr<img::Bitmap> cropped = AdvanceRing(cropW, cropH);
    if (!cropped) cropped = img::Bitmap::Create(cropW, cropH);
    if (!cropped) {
        Current = old;
        return;
    }
    img::BitmapData from{}, to{};
    if (source->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &from) != img::Status::Ok) {
        Current = old;
        return;
    }
    cropped->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &to);
    const std::size_t rowBytes = static_cast<std::size_t>(cropW) * 4;
    for (int j = 0; j < cropH; ++j)
        std::memcpy(to.Scan0 + static_cast<std::size_t>(j) * to.Stride,
                    from.Scan0 + static_cast<std::size_t>(top + j) * from.Stride + static_cast<std::size_t>(left) * 4, rowBytes);
    cropped->UnlockBits(&to);
    source->UnlockBits(&from);
    FinishResizedStep(std::move(cropped));
}

bool CImageEngine::ComputeHistogram(int channel) {
    if (Count < 1 || channel < -1 || channel > 2) return false;
    if (!LockPixels()) return false;
    Histogram.fill(0);
    const auto* p = reinterpret_cast<const std::uint32_t*>(Pixels);
    const std::size_t n = static_cast<std::size_t>(Widths[Current]) * static_cast<std::size_t>(Heights[Current]);
    if (channel >= 0) {
        const int shift = 8 * channel;
        for (std::size_t i = 0; i < n; ++i) ++Histogram[(p[i] >> shift) & 0xFF];
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = p[i];
            const double r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // This order of the sum (green, red, then blue) decides which greys
            // land one bin low; keep it.
            const double l = (g * 0.7154 + r * 0.2125) + b * 0.0721;
            ++Histogram[static_cast<std::size_t>(static_cast<int>(l))];
        }
    }
    UnlockPixels();
    return true;
}

}  // namespace orv
