// The clipboard: Copy and Cut put the selection's region of the image on it
// as a 24-bit bottom-up DIB (CF_DIB), Paste takes any packed DIB from it and
// hands it to the image stamp. The clipboard is the window site's (the
// system's in a real window, an in-process one headless); it is opened and
// closed within one call and never held between calls.
#include <algorithm>
#include <memory>
#include <vector>

#include "control/Tavlen.h"
#include "platform/crt/Convert.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Parallel.h"
#include "platform/ui/Clipboard.h"
#include "tracks/RegionTracks.h"
#include "tracks/StampTrack.h"

namespace orv {

namespace {

constexpr std::int32_t StampTool = 16;
// The clipboard's block holds 4 bytes after the rows that nothing reads.
constexpr std::size_t SpareBytes = 4;

// The clipboard held open for one operation, closed however it ends.
class OpenedClipboard {
public:
    explicit OpenedClipboard(ui::Clipboard* clipboard) : m_clipboard(clipboard && clipboard->Open() ? clipboard : nullptr) {}
    ~OpenedClipboard() {
        if (m_clipboard) m_clipboard->Close();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    explicit operator bool() const { return m_clipboard != nullptr; }
    ui::Clipboard* operator->() const { return m_clipboard; }

private:
    ui::Clipboard* m_clipboard;
};

bool HoldsSelection(const CRegionTrack& selection) {
    return selection.X1 >= 0 && selection.Y1 >= 0 && selection.X2 >= 0 && selection.Y2 >= 0;
}

void PutRgb(std::uint8_t* p, std::uint32_t argb) {
    p[0] = static_cast<std::uint8_t>(argb);
    p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb >> 16);
}

// The region at (left, top) of an ARGB32 image into an RGB24 bitmap of the
// region's size, upright, alpha dropped. Points outside the image take the
// last colour read inside it, the region walked column by column from the
// top (opaque black before the first), so the order of the walk decides them.
void CopyRegion(const std::uint32_t* image, int imageWidth, int imageHeight, std::int32_t left, std::int32_t top,
                img::Bitmap& out) {
    const int w = out.Width(), h = out.Height();
    const std::size_t stride = static_cast<std::size_t>(out.Stride());
    const bool inside = left >= 0 && top >= 0 && std::int64_t{left} + w <= imageWidth &&
                        std::int64_t{top} + h <= imageHeight;
    if (inside) {
        // Every read succeeds: the walk's order does not matter, and rows
        // can be copied side by side.
        img::ParallelRows(h, [&](int begin, int end) {
            for (int j = begin; j < end; ++j) {
                const std::uint32_t* src = image + static_cast<std::size_t>(top + j) * imageWidth + left;
                std::uint8_t* dst = out.Bits() + static_cast<std::size_t>(j) * stride;
                for (int i = 0; i < w; ++i, dst += 3) PutRgb(dst, src[i]);
            }
        }, std::max(1, (1 << 16) / std::max(w, 1)));
        return;
    }
    std::uint32_t last = 0xFF000000u;
    for (int i = 0; i < w; ++i) {
        const std::int64_t x = std::int64_t{left} + i;
        const bool column = x >= 0 && x < imageWidth;
        for (int j = 0; j < h; ++j) {
            const std::int64_t y = std::int64_t{top} + j;
            if (column && y >= 0 && y < imageHeight) last = image[static_cast<std::size_t>(y) * imageWidth + x];
            PutRgb(out.Bits() + static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i) * 3, last);
        }
    }
}

}  // namespace

bool CTavlen::TakeRegion(img::Rect& region) {
    img::Bitmap* image = m_engine.CurrentImage();
    if (m_engine.Count < 1 || !image) return false;
    auto* selection = dynamic_cast<CSelectionTrack*>(Track(view::SelectionTool));
    if (!selection || !HoldsSelection(*selection)) return false;

    // Both corners count as inside the region. A selection that covers the
    // image's frame exactly (SelectAll's) is the image itself at any zoom,
    // not a row and a column more.
    const img::Rect s = selection->Region();
    const ViewRect frame = m_engine.ImageViewRect();
    std::int64_t x1 = 0, y1 = 0, width = m_engine.CurrentWidth(), height = m_engine.CurrentHeight();
    if (s != img::Rect{frame.Left, frame.Top, frame.Width, frame.Height}) {
        const IntPoint a = ToImage(s.X, s.Y);
        const IntPoint b = ToImage(ClampToInt32(std::int64_t{s.X} + s.Width), ClampToInt32(std::int64_t{s.Y} + s.Height));
        x1 = a.X;
        y1 = a.Y;
        width = std::int64_t{b.X} - a.X + 1;
        height = std::int64_t{b.Y} - a.Y + 1;
    }
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return false;

    m_clipboardBitmap.reset();
    m_clipboardBitmap = img::Bitmap::Create(static_cast<int>(width), static_cast<int>(height), img::PixelFormat::Rgb24);
    if (!m_clipboardBitmap) return false;
    img::BitmapData lock{};
    if (image->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &lock) != img::Status::Ok) return false;
    CopyRegion(reinterpret_cast<const std::uint32_t*>(lock.Scan0), lock.Width, lock.Height, static_cast<std::int32_t>(x1),
               static_cast<std::int32_t>(y1), *m_clipboardBitmap);
    image->UnlockBits(&lock);
    region = img::Rect{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

HRESULT ORV_STDCALL CTavlen::Copy() {
    return Guarded([&] {
        img::Rect region;
        if (!TakeRegion(region)) return;
        std::vector<std::uint8_t> block = ui::PackDib24(*m_clipboardBitmap, SpareBytes);
        if (block.empty()) return;
        OpenedClipboard clipboard(m_site ? m_site->GetClipboard() : nullptr);
        if (!clipboard) return;  // ClipboardBitmap stays filled
        clipboard->Empty();
        clipboard->SetData(ui::CF_DIB, std::move(block));
    });
}

HRESULT ORV_STDCALL CTavlen::Cut() {
    return Guarded([&] {
        img::Rect region;
        if (!TakeRegion(region)) return;
        std::vector<std::uint8_t> block = ui::PackDib24(*m_clipboardBitmap, SpareBytes);
        if (block.empty()) return;
        // The region is cleared only once its pixels can go on the clipboard:
        // a clipboard that cannot be opened leaves the image as it was.
        OpenedClipboard clipboard(m_site ? m_site->GetClipboard() : nullptr);
        if (!clipboard) return;
        const img::SolidBrush background(m_engine.BitmapBackColor);
        // No pen: only the fill reaches the image. A failed history step
        // leaves the region as it was; the clipboard still gets it.
        Guarded([&] { m_engine.ImageDrawRectangle(region, nullptr, &background); });
        if (CTrack* selection = Track(view::SelectionTool)) selection->Reset();
        clipboard->Empty();
        clipboard->SetData(ui::CF_DIB, std::move(block));
    });
}

HRESULT ORV_STDCALL CTavlen::Paste() {
    return Guarded([&] {
        if (m_engine.Count < 1) return;
        CImageTrack* stamp = StampTrack();
        if (!stamp) return;
        std::unique_ptr<img::Bitmap> picture;
        {
            OpenedClipboard clipboard(m_site ? m_site->GetClipboard() : nullptr);
            if (!clipboard || !clipboard->IsFormatAvailable(ui::CF_DIB)) return;
            // Any packed DIB, read where it lies; one that does not add up,
            // or is larger than a bitmap may be, gives no picture.
            clipboard->ReadData(ui::CF_DIB, [&](const std::uint8_t* data, std::size_t size) {
                picture = img::DecodeDib(data, size);
            });
        }
        if (!stamp->SetStampImage(std::move(picture))) return;
        SetPaintStatus(StampTool);
        PlaceStamp();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::get_IsClipboardAvailable(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        ui::Clipboard* clipboard = m_site ? m_site->GetClipboard() : nullptr;
        *pVal = ToVariantBool(clipboard && clipboard->IsFormatAvailable(ui::CF_DIB));
        return S_OK;
    });
}

HRESULT ORV_STDCALL CTavlen::get_CopyCutAvailable(VARIANT_BOOL* pVal) {
    return Guarded([&] {
        if (!pVal) return E_POINTER;
        const auto* selection = dynamic_cast<const CRegionTrack*>(Track(view::SelectionTool));
        *pVal = ToVariantBool(m_paintStatus == view::SelectionTool && selection && HoldsSelection(*selection));
        return S_OK;
    });
}

}  // namespace orv
