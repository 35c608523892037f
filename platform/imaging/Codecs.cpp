// Format detection and the dispatch to the per-format codecs.
#include "platform/imaging/Codecs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/imaging/CodecFormats.h"
#include "platform/imaging/Files.h"

namespace orv::img {

namespace {

// Longest magic number we look at (RIFF....WEBP, ....ftyp and its brand,
// the JPEG XL container's signature box).
constexpr std::size_t MagicBytes = 12;

thread_local std::uint64_t t_peakPixels = 0;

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
    // ISO base media files: an ftyp box first, its major brand telling the
    // coding of the still image.
    if (StartsWith(data, size, "ftyp", 4, 4) && size >= 12) {
        for (const char* brand : {"avif", "avis"})
            if (StartsWith(data, size, brand, 4, 8)) return ImageFormat::Avif;
        for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
            if (StartsWith(data, size, brand, 4, 8)) return ImageFormat::Heif;
    }
    // JPEG XL: a bare codestream or the container's signature box.
    if (StartsWith(data, size, "\xFF\x0A", 2) || StartsWith(data, size, "\0\0\0\x0CJXL \r\n\x87\n", 12)) return ImageFormat::Jxl;
    if (StartsWith(data, size, "BM", 2)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

namespace codec {

bool ClaimAllowed(std::int64_t width, std::int64_t height, const DecodeLimits& limits, std::uint64_t dataBytes,
                  std::uint64_t pixelsPerByte) {
    if (width < limits.minSide || height < limits.minSide) {
        SetLastFileError(width < 1 || height < 1 ? "cannot decode" : "image too small");
        return false;
    }
    if (!Bitmap::SizeAllowed(width, height)) {
        SetLastFileError("image too large");
        return false;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > FreePixels && (pixels - 1) / pixelsPerByte >= dataBytes) {
        SetLastFileError("truncated");
        return false;
    }
    return true;
}

std::unique_ptr<Bitmap> NewBitmap(int width, int height) {
    if (width > 0 && height > 0)
        t_peakPixels = std::max(t_peakPixels, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    return Bitmap::Create(width, height);
}

}  // namespace codec

std::uint64_t DecoderPeakPixels() { return t_peakPixels; }
void ResetDecoderPeakPixels() { t_peakPixels = 0; }

std::size_t MaxImageFileBytes() {
    const std::uint64_t bytes = Bitmap::PixelLimit() * 16 + (std::uint64_t{16} << 20);
    return bytes / 16 < Bitmap::PixelLimit() || bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

std::unique_ptr<Bitmap> DecodeImage(const std::uint8_t* data, std::size_t size, int minSide) {
    const codec::DecodeLimits limits{minSide < 1 ? 1 : minSide};
    try {
        switch (DetectImageFormat(data, size)) {
            case ImageFormat::Png: return codec::DecodePng(data, size, limits);
            case ImageFormat::Jpeg: return codec::DecodeJpeg(data, size, limits);
            case ImageFormat::Gif: return codec::DecodeGif(data, size, limits);
            case ImageFormat::Tiff: return codec::DecodeTiff(data, size, limits);
            case ImageFormat::Webp: return codec::DecodeWebp(data, size, limits);
            case ImageFormat::Bmp: return codec::DecodeBmp(data, size, limits);
            case ImageFormat::Heif:
            case ImageFormat::Avif: return codec::DecodeHeif(data, size, limits);
            case ImageFormat::Jxl: return codec::DecodeJxl(data, size, limits);
            case ImageFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        SetLastFileError(std::strerror(ENOMEM));
    }
    return nullptr;
}

std::unique_ptr<Bitmap> DecodeImageFile(const std::string& path, int minSide) {
    ClearLastFileError();
    std::vector<std::uint8_t> bytes;
    // The magic number is looked at before the rest is read, so that a file
    // that may be large and no image at all (/dev/zero) is left at once.
    const FirstBytesCheck isImage = [](const std::uint8_t* data, std::size_t size) {
        if (size == 0) SetLastFileError("empty file");
        else if (DetectImageFormat(data, size) == ImageFormat::Unknown) SetLastFileError("cannot decode");
        else return true;
        return false;
    };
    if (!ReadFileBytes(path, bytes, MaxImageFileBytes(), MagicBytes, isImage)) return nullptr;
    std::unique_ptr<Bitmap> image = DecodeImage(bytes.data(), bytes.size(), minSide);
    if (!image) {
        if (LastFileError().empty()) SetLastFileError("cannot decode");
        return nullptr;
    }
    ClearLastFileError();
    return image;
}

std::unique_ptr<Bitmap> DecodeDib(const std::uint8_t* data, std::size_t size) {
    try {
        return codec::DecodePackedDib(data, size, codec::DecodeLimits{});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const std::vector<ImageEncoderInfo>& ImageEncoders() {
    static const std::vector<ImageEncoderInfo> encoders = [] {
        std::vector<ImageEncoderInfo> list{
            {"image/bmp", "BMP", "*.BMP;*.DIB;*.RLE"},
            {"image/jpeg", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF"},
            {"image/gif", "GIF", "*.GIF"},
            {"image/tiff", "TIFF", "*.TIF;*.TIFF"},
            {"image/png", "PNG", "*.PNG"},
        };
        if (codec::HasWebpEncoder()) list.push_back({"image/webp", "WEBP", "*.WEBP"});
        return list;
    }();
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
        if (mimeType == "image/webp") return codec::EncodeWebp(image, quality, out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return false;
}

bool EncodeImageFile(const Bitmap& image, const std::string& mimeType, int quality, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!EncodeImage(image, mimeType, quality, bytes)) {
        SetLastFileError("cannot encode");
        return false;
    }
    if (!ReplaceFileContents(path, bytes.data(), bytes.size())) return false;
    ClearLastFileError();
    return true;
}

}  // namespace orv::img
