// Image files and pixel arrays of CImageEngine. A load decodes and checks
// everything before it touches the history, so a failed load leaves the
// present image and its undo steps as they were; a save replaces a regular
// file through a temporary one, so a failed save never damages the file it was
// to replace (and writes into a pipe or a device rather than replacing it).
// A failed load or save leaves its reason in LastFileError for the host.
#include <cstring>

#include "engine/ImageEngine.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Files.h"

namespace orv {

namespace {

// MIME type of each save type, found among the installed encoders.
constexpr const char* SaveMimeTypes[] = {"image/bmp", "image/jpeg", "image/gif", "image/tiff", "image/png"};

}  // namespace

bool CImageEngine::LoadImage(const std::string& fileName) {
    // An image narrower than 2 pixels is refused from its header, before any
    // of it is decoded.
    std::unique_ptr<img::Bitmap> image = img::DecodeImageFile(fileName, 2);
    if (!image) return false;
    if (image->Width() < 2 || image->Height() < 2) {
        img::SetLastFileError("image too small");
        return false;
    }
    StartHistory(std::move(image));
    Zoom = 1.0;
    UpdateOverflow();
    if (Widths[0] >= ViewWidth || Heights[0] >= ViewHeight) FitZoom();
    return true;
}

bool CImageEngine::LoadFromImageArray(const std::uint8_t* data, std::size_t byteCount, std::int32_t width,
                                      std::int32_t height) {
    if (!data || width < 2 || height < 2 || !img::Bitmap::SizeAllowed(width, height)) return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (byteCount < bytes) return false;  // never read past the caller's array
    std::unique_ptr<img::Bitmap> image = img::Bitmap::Create(width, height);
    if (!image) return false;
    img::BitmapData lock{};
    if (image->LockBits(img::LockMode::Write, img::PixelFormat::Argb32, &lock) != img::Status::Ok) return false;
    std::memcpy(lock.Scan0, data, bytes);
    image->UnlockBits(&lock);
    StartHistory(std::move(image));
    Zoom = 1.0;
    UpdateOverflow();
    if (width >= ViewWidth || height >= ViewHeight) FitZoom();
    return true;
}

namespace {

// The image a save may write, or null with the reason in LastFileError.
const img::Bitmap* SavableImage(const img::Bitmap* image) {
    if (!image || image->Locked()) {
        img::SetLastFileError(image ? "image in use" : "no image");
        return nullptr;
    }
    return image;
}

}  // namespace

bool CImageEngine::SaveImage(const std::string& fileName, std::int32_t type) {
    if (!SavableImage(CurrentImage())) return false;
    if (type < 0 || type >= static_cast<std::int32_t>(std::size(SaveMimeTypes))) {
        img::SetLastFileError("unknown file type");
        return false;
    }
    return SaveImageAs(fileName, SaveMimeTypes[type], JpegQuality);
}

bool CImageEngine::SaveImageAs(const std::string& fileName, const std::string& mime, int quality) {
    const img::Bitmap* image = SavableImage(CurrentImage());
    if (!image) return false;
    bool installed = false;
    for (const img::ImageEncoderInfo& encoder : img::ImageEncoders())
        if (encoder.MimeType == mime) {
            installed = true;
            break;
        }
    if (!installed) {
        img::SetLastFileError("no encoder for the type");
        return false;
    }
    quality = quality < 0 ? 0 : (quality > 100 ? 100 : quality);
    if (!img::EncodeImageFile(*image, mime, quality, fileName)) return false;
    Modified = false;
    return true;
}

bool CImageEngine::FileReadable(const std::string& name) {
    // Names arrive as UTF-8: count characters, not bytes (continuation
    // bytes are 10xxxxxx).
    std::size_t characters = 0;
    for (const char c : name)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    if (characters < 3) return false;
    return img::FileOpensForReading(name);
}

}  // namespace orv
