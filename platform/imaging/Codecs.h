#pragma once
// Image decoders and encoders. Every decoder hands out an ARGB32 bitmap (or
// null: missing, unreadable, not an image, truncated, corrupt, or too large for
// Bitmap's size checks). The format is told by the file's first bytes, never by
// its name. Encoders are chosen by MIME type and write non-premultiplied ARGB32
// as each format allows it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace orv::img {

// zlib level of the PNG encoder. Level 3 writes a 12-megapixel photograph
// several times faster than the usual 6 for files only a few per cent larger.
inline constexpr int PngCompressionLevel = 3;

enum class ImageFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Webp };

// The format the bytes announce (magic numbers only; nothing is decoded).
ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size);

std::unique_ptr<Bitmap> DecodeImage(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Bitmap> DecodeImageFile(const std::string& path);

// A packed DIB: a BITMAPINFOHEADER (or a core / V4 / V5 header) with its masks
// and colour table, followed directly by the bits, as the clipboard carries it.
std::unique_ptr<Bitmap> DecodeDib(const std::uint8_t* data, std::size_t size);

struct ImageEncoderInfo {
    std::string MimeType;
    std::string FormatName;
    std::string FilenameExtension;
};

// The installed image encoders, in a fixed order.
const std::vector<ImageEncoderInfo>& ImageEncoders();

// Encodes with the encoder of that MIME type. quality (0..100) is used by
// "image/jpeg" only. False for an unknown type or when the encoder fails.
bool EncodeImage(const Bitmap& image, const std::string& mimeType, int quality, std::vector<std::uint8_t>& out);
// Encodes and replaces the file only when encoding and writing both succeeded;
// the previous file, if any, is untouched by a failure.
bool EncodeImageFile(const Bitmap& image, const std::string& mimeType, int quality, const std::string& path);

}  // namespace orv::img
