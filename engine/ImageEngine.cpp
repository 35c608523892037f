// History ring, pixel access and the effect frames of CImageEngine.
#include "engine/ImageEngine.h"

#include <atomic>
#include <cstring>
#include <exception>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv {

CImageEngine::CImageEngine() = default;

CImageEngine::~CImageEngine() { Empty(); }

// ---------------------------------------------------------------- history

std::unique_ptr<img::Bitmap> CImageEngine::AdvanceRing(int width, int height) {
    const int next = (Current + 1) % HistorySize;
    Current = next;
    std::unique_ptr<img::Bitmap> reuse;
    if (Images[next]) {
        // The slot keeps its place in Count. A bitmap of the right size is
        // recycled: overwriting its bytes gives the same result as a new one.
        if (Images[next]->Width() == width && Images[next]->Height() == height &&
            Images[next]->Format() == img::PixelFormat::Argb32 && !Images[next]->Locked())
            reuse = std::move(Images[next]);
        Images[next].reset();
        Widths[next] = 0;
        Heights[next] = 0;
    } else if (Count < HistorySize) {
        ++Count;
    }
    return reuse;
}

bool CImageEngine::PushHistory() {
    if (Count == 0 || Current < 0 || Widths[Current] < 1 || Heights[Current] < 1) return false;
    const int old = Current;
    img::Bitmap* source = Images[old].get();
    if (!source || source->Locked()) return false;
    const int w = Widths[old], h = Heights[old];
    std::unique_ptr<img::Bitmap> copy = AdvanceRing(w, h);
    if (!copy) copy = img::Bitmap::Create(w, h);
    if (!copy) {
        Current = old;
        return false;
    }
    img::BitmapData from{}, to{};
    if (source->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &from) != img::Status::Ok) {
        Current = old;
        return false;
    }
    copy->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &to);
    // One block: both locks are ARGB32 with stride 4 x width and no gaps.
    std::memcpy(to.Scan0, from.Scan0, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    copy->UnlockBits(&to);
    source->UnlockBits(&from);
    Images[Current] = std::move(copy);
    Widths[Current] = w;
    Heights[Current] = h;
    Modified = true;
    RedoCount = 0;
    return true;
}

bool CImageEngine::UndoEnable() const {
    const int prev = Current - 1 < 0 ? HistorySize - 1 : Current - 1;
    return Count > 0 && RedoCount < HistorySize - 1 && Images[prev] && Widths[prev] >= 1 && Heights[prev] >= 1;
}

bool CImageEngine::RedoEnable() const { return Count >= 1 && RedoCount > 0; }

void CImageEngine::Undo() {
    if (!UndoEnable()) return;
    const int w = Widths[Current], h = Heights[Current];
    Current = Current - 1 < 0 ? HistorySize - 1 : Current - 1;
    ++RedoCount;
    if (Widths[Current] != w || Heights[Current] != h) {
        ViewCentre = {ViewWidth / 2, ViewHeight / 2};
        UpdateOverflow();
    }
}

void CImageEngine::Redo() {
    if (!RedoEnable()) return;
    const int w = Widths[Current], h = Heights[Current];
    Current = (Current + 1) % Count;
    --RedoCount;
    if (Widths[Current] != w || Heights[Current] != h) {
        ViewCentre = {ViewWidth / 2, ViewHeight / 2};
        UpdateOverflow();
    }
}

void CImageEngine::Empty() {
    for (auto& image : Images) image.reset();
    m_spareScratch.reset();
    Widths.fill(0);
    Heights.fill(0);
    Current = -1;
    Count = 0;
    RedoCount = 0;
    Modified = false;
}

void CImageEngine::StartHistory(std::unique_ptr<img::Bitmap> image) {
    Empty();
    Widths[0] = image->Width();
    Heights[0] = image->Height();
    Images[0] = std::move(image);
    ViewCentre = {ViewWidth / 2, ViewHeight / 2};
    Current = 0;
    Count = 1;
    OverflowX = OverflowY = false;
}

void CImageEngine::NewImage(std::int32_t width, std::int32_t height) {
    if (width < 4 || height < 4) return;
    // The new bitmap is made before the history is dropped, so a size that
    // cannot be allocated leaves the present image and its history in place.
    std::unique_ptr<img::Bitmap> image = img::Bitmap::Create(width, height);
    if (!image) return;
    img::Graphics(image.get()).Clear(BitmapBackColor);
    StartHistory(std::move(image));
    UpdateOverflow();
}

// ---------------------------------------------------------------- pixel access

bool CImageEngine::LockPixels() {
    Pixels = nullptr;
    img::Bitmap* image = CurrentImage();
    if (!image) return false;
    if (image->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &PixelLock) != img::Status::Ok) {
        PixelLock = {};
        return false;
    }
    Pixels = PixelLock.Scan0;
    return Pixels != nullptr;
}

void CImageEngine::UnlockPixels() {
    if (img::Bitmap* image = CurrentImage()) image->UnlockBits(&PixelLock);
    PixelLock = {};
    Pixels = nullptr;
}

bool CImageEngine::BeginEffect() {
    Pixels = ScratchPixels = nullptr;
    img::Bitmap* image = CurrentImage();
    if (!image) return false;
    Scratch = ClearedBitmap(Widths[Current], Heights[Current]);
    if (!Scratch) return false;
    if (Scratch->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &ScratchLock) == img::Status::Ok)
        ScratchPixels = ScratchLock.Scan0;
    if (image->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &PixelLock) == img::Status::Ok)
        Pixels = PixelLock.Scan0;
    if (Pixels && ScratchPixels) return true;
    if (Pixels) image->UnlockBits(&PixelLock);
    if (ScratchPixels) Scratch->UnlockBits(&ScratchLock);
    Scratch.reset();
    PixelLock = ScratchLock = {};
    Pixels = ScratchPixels = nullptr;
    return false;
}

void CImageEngine::EndEffect() {
    img::Bitmap* image = CurrentImage();
    if (image) image->UnlockBits(&PixelLock);
    if (Scratch) Scratch->UnlockBits(&ScratchLock);
    PixelLock = ScratchLock = {};
    Pixels = ScratchPixels = nullptr;
    if (image && Scratch) {
        const int w = Widths[Current], h = Heights[Current];
        auto* dst = reinterpret_cast<std::uint32_t*>(image->Bits());
        const auto* src = reinterpret_cast<const std::uint32_t*>(Scratch->Bits());
        if (image->Format() == img::PixelFormat::Argb32 && Scratch->Width() == w && Scratch->Height() == h) {
            // Source-over of the scratch image at its own size, pixel onto
            // pixel. Most effects write every pixel opaque, and then the
            // scratch image simply is the result: its memory changes places
            // with the image's instead of being blended in.
            std::atomic<bool> opaque{true};
            img::ParallelRows(h, [&](int y0, int y1) {
                const std::uint32_t* p = src + static_cast<std::size_t>(y0) * w;
                const std::size_t n = static_cast<std::size_t>(y1 - y0) * w;
                std::uint32_t all = 0xFF000000u;
                for (std::size_t i = 0; i < n; ++i) all &= p[i];
                if (all != 0xFF000000u) opaque = false;
            }, 64);
            if (!(opaque && img::Bitmap::SwapBits(*image, *Scratch))) {
                img::ParallelRows(h, [&](int y0, int y1) {
                    const std::size_t off = static_cast<std::size_t>(y0) * w;
                    img::BlendRow(src + off, dst + off, static_cast<int>(static_cast<std::size_t>(y1 - y0) * w));
                }, 64);
            }
        } else {
            img::Graphics(image).DrawImage(*Scratch, img::Rect{0, 0, w, h});
        }
    }
    KeepAsSpare(std::move(Scratch));
}

std::unique_ptr<img::Bitmap> CImageEngine::ClearedBitmap(int width, int height) {
    std::unique_ptr<img::Bitmap> bitmap = std::move(m_spareScratch);
    if (!bitmap || bitmap->Width() != width || bitmap->Height() != height ||
        bitmap->Format() != img::PixelFormat::Argb32 || bitmap->Locked()) {
        bitmap.reset();
        return img::Bitmap::Create(width, height);
    }
    std::uint8_t* bits = bitmap->Bits();
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap->Stride());
    img::ParallelRows(height, [&](int y0, int y1) {
        std::memset(bits + static_cast<std::size_t>(y0) * rowBytes, 0, static_cast<std::size_t>(y1 - y0) * rowBytes);
    }, 64);
    return bitmap;
}

void CImageEngine::KeepAsSpare(std::unique_ptr<img::Bitmap> bitmap) { m_spareScratch = std::move(bitmap); }

// The work may run out of memory for its tables; the frame is then closed
// without its result (the history entry keeps an unchanged copy) and the
// failure goes no further than this frame.
bool CImageEngine::RunInPlace(const InPlaceWork& work) {
    if (!PushHistory()) return false;
    if (!LockPixels()) return false;
    try {
        work(reinterpret_cast<std::uint32_t*>(Pixels), Widths[Current], Heights[Current]);
    } catch (const std::exception&) {
        // Put back the image the history step copied, so no half-done edit stays.
        const int prev = (Current + HistorySize - 1) % HistorySize;
        if (img::Bitmap* before = Images[prev].get(); before && before->Format() == img::PixelFormat::Argb32 &&
                                                      before->Width() == Widths[Current] && before->Height() == Heights[Current])
            std::memcpy(Pixels, before->Bits(), before->ByteSize());
        UnlockPixels();
        return false;
    }
    UnlockPixels();
    return true;
}

bool CImageEngine::RunEffectPass(const EffectWork& work) {
    if (!BeginEffect()) return false;
    try {
        work(reinterpret_cast<const std::uint32_t*>(Pixels), reinterpret_cast<std::uint32_t*>(ScratchPixels),
             Widths[Current], Heights[Current]);
    } catch (const std::exception&) {
        // Drop the partial result: unlock both images and discard the scratch.
        if (img::Bitmap* image = CurrentImage()) image->UnlockBits(&PixelLock);
        if (Scratch) Scratch->UnlockBits(&ScratchLock);
        PixelLock = ScratchLock = {};
        Pixels = ScratchPixels = nullptr;
        Scratch.reset();
        return false;
    }
    EndEffect();
    return true;
}

bool CImageEngine::RunEffect(const EffectWork& work) {
    if (!PushHistory()) return false;
    return RunEffectPass(work);
}

// ---------------------------------------------------------------- view geometry

void CImageEngine::SetViewSize(std::int32_t width, std::int32_t height) {
    ViewWidth = width;
    ViewHeight = height;
    ViewCentre = {width / 2, height / 2};
    UpdateOverflow();
}

ViewRect CImageEngine::ImageViewRect() const {
    const double w = CurrentWidth(), h = CurrentHeight();
    const double cx = ViewCentre.X, cy = ViewCentre.Y;
    ViewRect r;
    r.Left = static_cast<std::int32_t>(cx - w * Zoom * 0.5) + 1;
    r.Top = static_cast<std::int32_t>(cy - h * Zoom * 0.5) + 1;
    r.Width = static_cast<std::int32_t>(w * Zoom);
    r.Height = static_cast<std::int32_t>(h * Zoom);
    return r;
}

void CImageEngine::UpdateOverflow() {
    const ViewRect r = ImageViewRect();
    OverflowX = !(r.Left >= 0 && static_cast<std::int64_t>(r.Left) + r.Width < ViewWidth);
    OverflowY = !(r.Top >= 0 && static_cast<std::int64_t>(r.Top) + r.Height < ViewHeight);
}

bool CImageEngine::FitZoom() {
    const int w = CurrentWidth(), h = CurrentHeight();
    if (Count < 1 || w < 1 || h < 1) return false;
    // Before the window exists the view is 0 x 0 and the formula would give a
    // negative zoom: a view of 8 x 8 or less leaves the zoom alone.
    if (ViewWidth <= 8 || ViewHeight <= 8) return false;
    double z = static_cast<double>(ViewWidth - 8) / w;
    if (ViewHeight / 2 - h * z * 0.5 < 4.0) z = static_cast<double>(ViewHeight - 8) / h;
    CentreView();
    PreviousZoom = Zoom;
    Zoom = z;
    UpdateOverflow();
    return true;
}

}  // namespace orv
