// History ring, pixel access and the effect frames of CImageEngine.
#include "engine/ImageEngine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Parallel.h"

namespace orv {

CImageEngine::CImageEngine() = default;

CImageEngine::~CImageEngine() { Empty(); }

// ---------------------------------------------------------------- history

img::Bitmap* CImageEngine::ReusableNextSlot(int width, int height) const {
    img::Bitmap* slot = Images[(Current + 1) % HistorySize].get();
    // Overwriting a bitmap of the right size gives the same result as a new
    // one and saves faulting in fresh pages.
    if (slot && slot->Width() == width && slot->Height() == height && slot->Format() == img::PixelFormat::Argb32 &&
        !slot->Locked())
        return slot;
    return nullptr;
}

void CImageEngine::CommitStep(std::unique_ptr<img::Bitmap> image) noexcept {
    const int next = (Current + 1) % HistorySize;
    if (image) {
        // A slot that held an image keeps its place in Count.
        if (!Images[next] && Count < HistorySize) ++Count;
        Images[next] = std::move(image);
    }
    Widths[next] = Images[next]->Width();
    Heights[next] = Images[next]->Height();
    Current = next;
    Modified = true;
    RedoCount = 0;
}

namespace {

// The rows 0..rows-1 through body, spread over the cores; on the calling
// thread alone when the work cannot be handed out (no memory for the tasks).
// Only for bodies that may run again over rows they have done: the frames
// below must not fail once the step has begun.
template <class Body>
void RowsOnEveryCore(int rows, const Body& body, int grain) noexcept {
    try {
        img::ParallelRows(rows, body, grain);
    } catch (const std::exception&) {
        body(0, rows);
    }
}

// Copies an image's bytes, the blocks shared by the cores: one core cannot
// move memory at the speed the machine can.
void CopyPixels(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) noexcept {
    constexpr std::size_t block = std::size_t{1} << 20;
    const std::size_t blocks = (bytes + block - 1) / block;
    if (blocks <= 1) {
        std::memcpy(to, from, bytes);
        return;
    }
    RowsOnEveryCore(static_cast<int>(blocks), [&](int b0, int b1) {
        const std::size_t first = static_cast<std::size_t>(b0) * block;
        const std::size_t last = std::min(bytes, static_cast<std::size_t>(b1) * block);
        std::memcpy(to + first, from + first, last - first);
    }, 1);
}

// Whether every pixel of the image has alpha 255.
bool AllOpaque(const std::uint32_t* pixels, int w, int h) noexcept {
    std::atomic<bool> opaque{true};
    RowsOnEveryCore(h, [&](int y0, int y1) {
        const std::uint32_t* p = pixels + static_cast<std::size_t>(y0) * w;
        const std::size_t n = static_cast<std::size_t>(y1 - y0) * w;
        std::uint32_t all = 0xFF000000u;
        for (std::size_t i = 0; i < n; ++i) all &= p[i];
        if (all != 0xFF000000u) opaque = false;
    }, 64);
    return opaque;
}

}  // namespace

img::Bitmap* CImageEngine::StepTarget(int width, int height, std::unique_ptr<img::Bitmap>& fresh) const {
    if (img::Bitmap* slot = ReusableNextSlot(width, height)) return slot;
    fresh = img::Bitmap::Create(width, height);
    return fresh.get();
}

bool CImageEngine::PushHistory() {
    // A copy is the mapping that changes nothing.
    return RunMapped([](const std::uint32_t* source, std::uint32_t* target, int width, int height) {
        CopyPixels(reinterpret_cast<std::uint8_t*>(target), reinterpret_cast<const std::uint8_t*>(source),
                   static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    });
}

bool CImageEngine::RunMapped(MapWork work) {
    if (Count == 0 || Current < 0 || Widths[Current] < 1 || Heights[Current] < 1) return false;
    img::Bitmap* source = Images[Current].get();
    if (!source || source->Locked()) return false;
    const int w = Widths[Current], h = Heights[Current];
    std::unique_ptr<img::Bitmap> fresh;
    img::Bitmap* target = StepTarget(w, h, fresh);
    if (!target) return false;
    img::BitmapData from{}, to{};
    if (source->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &from) != img::Status::Ok) return false;
    if (target->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &to) != img::Status::Ok) {
        source->UnlockBits(&from);
        return false;
    }
    // Both locks are ARGB32 with stride 4 x width and no gaps.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    bool done = true;
    try {
        work(reinterpret_cast<const std::uint32_t*>(from.Scan0), reinterpret_cast<std::uint32_t*>(to.Scan0), w, h);
    } catch (const std::exception&) {
        CopyPixels(to.Scan0, from.Scan0, bytes);
        done = false;
    }
    target->UnlockBits(&to);
    source->UnlockBits(&from);
    CommitStep(std::move(fresh));
    return done;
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
    // Whatever happens below, the frame is closed and the scratch image is no
    // longer the engine's.
    std::unique_ptr<img::Bitmap> scratch = std::move(Scratch);
    if (image && scratch) {
        const int w = Widths[Current], h = Heights[Current];
        auto* dst = reinterpret_cast<std::uint32_t*>(image->Bits());
        const auto* src = reinterpret_cast<const std::uint32_t*>(scratch->Bits());
        if (image->Format() == img::PixelFormat::Argb32 && scratch->Width() == w && scratch->Height() == h) {
            // Source-over of the scratch image at its own size, pixel onto
            // pixel. Most effects write every pixel opaque, and then the
            // scratch image simply is the result: its memory changes places
            // with the image's instead of being blended in.
            if (!(AllOpaque(src, w, h) && img::Bitmap::SwapBits(*image, *scratch))) {
                img::ParallelRows(h, [&](int y0, int y1) {
                    const std::size_t off = static_cast<std::size_t>(y0) * w;
                    img::BlendRow(src + off, dst + off, static_cast<int>(static_cast<std::size_t>(y1 - y0) * w));
                }, 64);
            }
        } else {
            img::Graphics(image).DrawImage(*scratch, img::Rect{0, 0, w, h});
        }
    }
    KeepAsSpare(std::move(scratch));
}

void CImageEngine::CloseFrames() noexcept {
    img::Bitmap* image = CurrentImage();
    if (Pixels && image && image->Locked()) image->UnlockBits(&PixelLock);
    if (Scratch && Scratch->Locked()) Scratch->UnlockBits(&ScratchLock);
    PixelLock = ScratchLock = {};
    Pixels = ScratchPixels = nullptr;
    Scratch.reset();
}

void CImageEngine::RestoreStepSource() noexcept {
    img::Bitmap* image = CurrentImage();
    if (!image || image->Locked() || image->Format() != img::PixelFormat::Argb32) return;
    const int prev = (Current + HistorySize - 1) % HistorySize;
    const img::Bitmap* before = Images[prev].get();
    if (before && before != image && before->Format() == img::PixelFormat::Argb32 &&
        before->Width() == image->Width() && before->Height() == image->Height())
        CopyPixels(image->Bits(), before->Bits(), before->ByteSize());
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
// without its result and the pixels the history step copied are put back, so
// the step holds an unchanged copy and the failure goes no further than here.
bool CImageEngine::RunInPlace(InPlaceWork work) {
    if (!PushHistory()) return false;
    if (!LockPixels()) return false;
    try {
        work(reinterpret_cast<std::uint32_t*>(Pixels), Widths[Current], Heights[Current]);
    } catch (const std::exception&) {
        UnlockPixels();
        RestoreStepSource();
        return false;
    }
    UnlockPixels();
    return true;
}

// A later pass that fails, or whose frame will not open, abandons the whole
// effect the same way: the image goes back to the copy its history step
// began with, never to the result of the passes before.
bool CImageEngine::RunEffectPass(EffectWork work) {
    if (!BeginEffect()) {
        RestoreStepSource();
        return false;
    }
    try {
        work(reinterpret_cast<const std::uint32_t*>(Pixels), reinterpret_cast<std::uint32_t*>(ScratchPixels),
             Widths[Current], Heights[Current]);
        EndEffect();
    } catch (const std::exception&) {
        CloseFrames();
        RestoreStepSource();
        return false;
    }
    return true;
}

// The history step is made with the first pass: the work reads the image as
// it is and writes the scratch image, which then becomes the step's image
// (swapped into the next slot) when it is opaque, or is blended over a copy
// of the source made in the same pass. Whatever fails on the way leaves the
// step holding an unchanged copy, as the separate step did.
bool CImageEngine::RunEffect(EffectWork work) {
    if (Count == 0 || Current < 0 || Widths[Current] < 1 || Heights[Current] < 1) return false;
    img::Bitmap* source = Images[Current].get();
    if (!source || source->Locked() || source->Format() != img::PixelFormat::Argb32) return PushHistory() && RunEffectPass(work);
    const int w = Widths[Current], h = Heights[Current];
    std::unique_ptr<img::Bitmap> scratch = ClearedBitmap(w, h);
    if (!scratch) {
        PushHistory();
        return false;
    }
    img::BitmapData from{}, to{};
    if (source->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &from) != img::Status::Ok) {
        KeepAsSpare(std::move(scratch));
        return PushHistory() && RunEffectPass(work);
    }
    if (scratch->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &to) != img::Status::Ok) {
        source->UnlockBits(&from);
        PushHistory();
        return false;
    }
    const auto* src = reinterpret_cast<const std::uint32_t*>(from.Scan0);
    auto* out = reinterpret_cast<std::uint32_t*>(to.Scan0);
    try {
        work(src, out, w, h);
    } catch (const std::exception&) {
        scratch->UnlockBits(&to);
        source->UnlockBits(&from);
        KeepAsSpare(std::move(scratch));
        PushHistory();
        return false;
    }
    scratch->UnlockBits(&to);
    if (AllOpaque(out, w, h)) {
        source->UnlockBits(&from);
        // The opaque scratch image is the step's image: it changes places
        // with the next slot's bitmap, or takes the slot.
        if (img::Bitmap* slot = ReusableNextSlot(w, h); slot && img::Bitmap::SwapBits(*slot, *scratch)) {
            CommitStep(nullptr);
            KeepAsSpare(std::move(scratch));
        } else {
            CommitStep(std::move(scratch));
        }
        return true;
    }
    std::unique_ptr<img::Bitmap> fresh;
    img::Bitmap* target = StepTarget(w, h, fresh);
    img::BitmapData into{};
    if (!target || target->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &into) != img::Status::Ok) {
        source->UnlockBits(&from);
        KeepAsSpare(std::move(scratch));
        PushHistory();
        return false;
    }
    // Source-over of the scratch image onto the source, written to the step.
    auto* dst = reinterpret_cast<std::uint32_t*>(into.Scan0);
    RowsOnEveryCore(h, [&](int y0, int y1) {
        const std::size_t off = static_cast<std::size_t>(y0) * w;
        const std::size_t n = static_cast<std::size_t>(y1 - y0) * w;
        std::memcpy(dst + off, src + off, n * 4);
        img::BlendRow(out + off, dst + off, static_cast<int>(n));
    }, 64);
    target->UnlockBits(&into);
    source->UnlockBits(&from);
    CommitStep(std::move(fresh));
    KeepAsSpare(std::move(scratch));
    return true;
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
    // A huge zoom or image saturates the rectangle instead of being undefined.
    r.Left = ClampToInt32(std::int64_t{TruncToInt32(cx - w * Zoom * 0.5)} + 1);
    r.Top = ClampToInt32(std::int64_t{TruncToInt32(cy - h * Zoom * 0.5)} + 1);
    r.Width = TruncToInt32(w * Zoom);
    r.Height = TruncToInt32(h * Zoom);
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
