#include <cstring>

#include "engine/ImageEngine.h"

namespace orv {

std::vector<std::uint8_t> CImageEngine::ImageBytes() const {
    img::Bitmap* image = CurrentImage();
    if (!image) return {};
    img::BitmapData lock{};
    if (image->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &lock) != img::Status::Ok) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lock.Width) * lock.Height * 4);
    std::memcpy(bytes.data(), lock.Scan0, bytes.size());
    image->UnlockBits(&lock);
    return bytes;
}

}  // namespace orv
