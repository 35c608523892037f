// Format detection and the dispatch to the per-format codecs.
#include "platform/imaging/Codecs.h"

#include <new>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Files.h"

namespace orv::img {

namespace {

// Longest magic number we look at (RIFF....WEBP).
constexpr std::size_t MagicBytes = 12;

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length, std::size_t at = 0) {
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

}  // namespace

ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return ImageFormat::Gif;
    // Classic and big TIFF, both byte orders.
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) || StartsWith(data, size, "II+\0", 4) ||
        StartsWith(data, size, "MM\0+", 4))
        return ImageFormat::Tiff;
    if (StartsWith(data, size, "RIFF", 4) && StartsWith(data, size, "WEBP", 4, 8)) return ImageFormat::Webp;
    if (StartsWith(data, size, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

std::unique_ptr<Bitmap> DecodeImage(const std::uint8_t* data, std::size_t size) {
    try {
        switch (DetectImageFormat(data, size)) {
            case ImageFormat::Png: return codec::DecodePng(data, size);
            case ImageFormat::Jpeg: return codec::DecodeJpeg(data, size);
            case ImageFormat::Gif: return codec::DecodeGif(data, size);
            case ImageFormat::Tiff: return codec::DecodeTiff(data, size);
            case ImageFormat::Webp: return codec::DecodeWebp(data, size);
            case ImageFormat::Bmp: return codec::DecodeBmp(data, size);
            case ImageFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

std::unique_ptr<Bitmap> DecodeImageFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // Look at the magic number before reading a file that may be large
        // and no image at all.
        if (!ReadFileBytes(path, bytes, MagicBytes)) return nullptr;
        if (DetectImageFormat(bytes.data(), bytes.size()) == ImageFormat::Unknown) return nullptr;
        if (!ReadFileBytes(path, bytes)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return DecodeImage(bytes.data(), bytes.size());
}

std::unique_ptr<Bitmap> DecodeDib(const std::uint8_t* data, std::size_t size) {
    try {
        return codec::DecodePackedDib(data, size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const std::vector<ImageEncoderInfo>& ImageEncoders() {
    static const std::vector<ImageEncoderInfo> encoders{
        {"image/bmp", "BMP", "*.BMP;*.DIB;*.RLE"},
        {"image/jpeg", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {"image/gif", "GIF", "*.GIF"},
        {"image/tiff", "TIFF", "*.TIF;*.TIFF"},
        {"image/png", "PNG", "*.PNG"},
    };
    return encoders;
}

bool EncodeImage(const Bitmap& image, const std::string& mimeType, int quality, std::vector<std::uint8_t>& out) {
    out.clear();
    if (image.Width() < 1 || image.Height() < 1) return false;
    try {
        if (mimeType == "image/bmp") return codec::EncodeBmp(image, out);
        if (mimeType == "image/jpeg") return codec::EncodeJpeg(image, quality, out);
        if (mimeType == "image/gif") return codec::EncodeGif(image, out);
        if (mimeType == "image/tiff") return codec::EncodeTiff(image, out);
        if (mimeType == "image/png") return codec::EncodePng(image, out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return false;
}

bool EncodeImageFile(const Bitmap& image, const std::string& mimeType, int quality, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!EncodeImage(image, mimeType, quality, bytes)) return false;
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace orv::img
