// The image stamp: its copy of the picture, its styling and its drawing.
#include "tracks/StampTrack.h"

#include <cstring>

#include "engine/ImageEngine.h"
#include "platform/imaging/Codecs.h"

namespace orv {

void CImageTrack::Reset() {
    ResetPlacement();
    m_stamp.reset();
}

void CImageTrack::Draw(img::Graphics& graphics) {
    if (!m_stamp) return;
    graphics.DrawImage(*m_stamp, X + StampInset, Y + StampInset);
    DrawFrame(graphics);
}

void CImageTrack::DrawScaled(img::Graphics& graphics) {
    if (!m_stamp) return;
    graphics.DrawImage(*m_stamp, img::Rect{X + StampInset, Y + StampInset, W, H});
    DrawFrame(graphics);
}

void CImageTrack::ApplyImageStyle() {
    if (!m_stamp) return;
    ApplyStampStyle(Style, reinterpret_cast<std::uint32_t*>(m_stamp->Bits()), m_stamp->Width(), m_stamp->Height());
}

void CImageTrack::Adopt(std::unique_ptr<img::Bitmap> stamp) {
    m_stamp = std::move(stamp);
    ApplyImageStyle();
    W = m_stamp->Width() + BoxMargin;
    H = m_stamp->Height() + BoxMargin;
}

bool CImageTrack::SetStampImage(img::Bitmap* picture) {
    if (!picture) return false;
    std::unique_ptr<img::Bitmap> copy = img::Bitmap::Create(picture->Width(), picture->Height());
    if (!copy) return false;
    // A read lock in ARGB32 converts any source format.
    img::BitmapData lock{};
    if (picture->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &lock) != img::Status::Ok) return false;
    for (int y = 0; y < lock.Height; ++y)
        std::memcpy(copy->Bits() + static_cast<std::size_t>(y) * copy->Stride(),
                    lock.Scan0 + static_cast<std::size_t>(y) * lock.Stride, static_cast<std::size_t>(lock.Width) * 4);
    picture->UnlockBits(&lock);
    Adopt(std::move(copy));
    return true;
}

bool CImageTrack::SetStampImage(std::unique_ptr<img::Bitmap> picture) {
    if (!picture) return false;
    if (picture->Format() != img::PixelFormat::Argb32) return SetStampImage(picture.get());
    Adopt(std::move(picture));
    return true;
}

bool CImageTrack::LoadStampImage(const std::string& fileName) {
    if (!CImageEngine::FileReadable(fileName)) return false;
    // A readable file that is no image is refused too: it would give a
    // stamp of no pixels that only shows its frame.
    std::unique_ptr<img::Bitmap> picture = img::DecodeImageFile(fileName);
    if (!picture) return false;
    return SetStampImage(std::move(picture));
}

}  // namespace orv
