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

enum class ImageFormat { Unknown, Bmp, Png, Jpeg, Gif, Tiff, Webp, Heif, Avif, Jxl };

// The format the bytes announce (magic numbers only; nothing is decoded).
ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size);

// Decoders allocate in proportion to the data they are given, never to what
// a header claims alone: a claim that the data present could not fill is
// refused before any bitmap is made. minSide: an image with a narrower side is
// refused from its header (LoadImage wants at least 2 x 2).
std::unique_ptr<Bitmap> DecodeImage(const std::uint8_t* data, std::size_t size, int minSide = 1);
// A file or a stream (a pipe, a FIFO, /dev/stdin), read in one pass up to
// MaxImageFileBytes. Sets LastFileError on failure ("no such file", the
// system's reason, "cannot decode", ...) and clears it on success.
std::unique_ptr<Bitmap> DecodeImageFile(const std::string& path, int minSide = 1);

// The most bytes an image file may have: no file of an image within the pixel
// limit needs more (16 bytes a pixel covers 16-bit RGBA samples with row
// padding), plus room for metadata.
std::size_t MaxImageFileBytes();

// The largest bitmap, in pixels, that a decoder of this thread has made since
// the last reset: what decoding has cost at most.
std::uint64_t DecoderPeakPixels();
void ResetDecoderPeakPixels();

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
// "image/jpeg" (4:4:4 chroma from 90 up) and "image/webp" (lossless at 100)
// only. False for an unknown type or when the encoder fails.
bool EncodeImage(const Bitmap& image, const std::string& mimeType, int quality, std::vector<std::uint8_t>& out);
// Encodes and replaces the file only when encoding and writing both succeeded;
// the previous file, if any, is untouched by a failure.
bool EncodeImageFile(const Bitmap& image, const std::string& mimeType, int quality, const std::string& path);

}  // namespace orv::img
