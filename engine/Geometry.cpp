// Orientation, scaling, cropping and histograms of CImageEngine. Turning,
// scaling and cropping change the size, so they make their history step with
// the ring step alone (CommitStep) instead of PushHistory's same-size copy;
// like PushHistory each makes its new image completely before the ring moves.
#include <algorithm>
#include <cstring>

#include "engine/ImageEngine.h"
#include "platform/imaging/Resample.h"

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
    const img::Bitmap* source = Images[Current].get();
    if (!source || source->Locked() || source->Format() != img::PixelFormat::Argb32) return;
    int w = 0, h = 0;
    img::Bitmap::RotatedSize(type, Widths[Current], Heights[Current], &w, &h);
    // The turn cannot fail once it has begun, so it may overwrite the next
    // slot's bitmap in place.
    std::unique_ptr<img::Bitmap> fresh;
    img::Bitmap* turned = ReusableNextSlot(w, h);
    if (!turned) {
        fresh = img::Bitmap::Create(w, h);
        turned = fresh.get();
    }
    if (!turned || img::Bitmap::RotateFlipInto(*source, type, *turned) != img::Status::Ok) return;
    FinishResizedStep(std::move(fresh));
}

// The new current image of a step that changed the size: it is an edit like
// any other, and the view re-centres on it.
void CImageEngine::FinishResizedStep(std::unique_ptr<img::Bitmap> image) noexcept {
    CommitStep(std::move(image));
    CentreView();
    UpdateOverflow();
}

void CImageEngine::ScaleImage(double scaleX, double scaleY) {
    if (Count == 0 || Current < 0 || !(scaleX > 0) || !(scaleY > 0)) return;
    const img::Bitmap* source = Images[Current].get();
    if (!source || source->Locked()) return;
    const double w = Widths[Current] * scaleX, h = Heights[Current] * scaleY;
    // A size that truncates below 1, or that no bitmap may have, can never
    // succeed: refuse it before anything is allocated.
    if (!(w >= 1.0) || !(h >= 1.0) || !img::Bitmap::SizeAllowed(TruncToInt32(w), TruncToInt32(h))) return;
    const int newW = TruncToInt32(w), newH = TruncToInt32(h);
    // The resampling takes its memory before it writes and cannot fail once
    // it has begun, so the next slot's bitmap may be overwritten in place;
    // it writes every pixel, so nothing needs clearing first.
    std::unique_ptr<img::Bitmap> fresh;
    img::Bitmap* scaled = ReusableNextSlot(newW, newH);
    if (!scaled) {
        fresh = img::Bitmap::Create(newW, newH);
        scaled = fresh.get();
    }
    if (!scaled) return;
    img::ResampleInto(*source, *scaled);
    FinishResizedStep(std::move(fresh));
}

void CImageEngine::CropImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (Count == 0 || Current < 0) return;
    const int oldW = Widths[Current], oldH = Heights[Current];
    img::Bitmap* source = Images[Current].get();
    if (!source || source->Locked() || oldW < 1 || oldH < 1) return;
    // The crop tool's rectangle comes from the window and may reach past the
    // image: keep the part that lies on it.
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, oldW);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, oldH);
    if (right - left < 4 || bottom - top < 4) return;
    const int cropW = static_cast<int>(right - left), cropH = static_cast<int>(bottom - top);

    // Once both locks are held the copy cannot fail, so the next slot's
    // bitmap may be overwritten in place.
    std::unique_ptr<img::Bitmap> fresh;
    img::Bitmap* cropped = ReusableNextSlot(cropW, cropH);
    if (!cropped) {
        fresh = img::Bitmap::Create(cropW, cropH);
        cropped = fresh.get();
    }
    if (!cropped) return;
    img::BitmapData from{}, to{};
    if (source->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &from) != img::Status::Ok) return;
    if (cropped->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &to) != img::Status::Ok) {
        source->UnlockBits(&from);
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(cropW) * 4;
    for (int j = 0; j < cropH; ++j)
        std::memcpy(to.Scan0 + static_cast<std::size_t>(j) * to.Stride,
                    from.Scan0 + static_cast<std::size_t>(top + j) * from.Stride + static_cast<std::size_t>(left) * 4, rowBytes);
    cropped->UnlockBits(&to);
    source->UnlockBits(&from);
    FinishResizedStep(std::move(fresh));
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
