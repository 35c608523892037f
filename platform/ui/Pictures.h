#pragma once
// The control's own bitmaps (the toolbox picture 102, the rotate slider's
// thumb 205), kept as text drawings in resources/bitmaps. The Windows build
// writes them into the DLL's resources (hosts/tools/ResourceTool); on Linux
// the drawings are compiled into the library, which has no resources.
//
// The file format: a first line "orvanta-picture 1"; lines starting with '#'
// are comments; "size W H"; "colour C RRGGBB" for each character C used; then
// H rows of W characters.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imaging/Bitmap.h"

namespace orv::ui {

struct PictureImage {
    int Width = 0;
    int Height = 0;
    // 0xRRGGBB, rows top first.
    std::vector<std::uint32_t> Rgb;
};

// Reads a picture; false (out untouched, the reason in error) when the text
// is not one.
bool ParsePicture(std::string_view text, PictureImage& out, std::string* error = nullptr);

// A bitmap resource of the module that holds this code, as an opaque RGB24
// bitmap; null when the module has no bitmap of that id or it cannot be read.
std::unique_ptr<img::Bitmap> LoadModuleBitmap(int id);

// The same picture as a bitmap (RGB24, opaque); null when it is empty or
// cannot be allocated.
std::unique_ptr<img::Bitmap> PictureBitmap(const PictureImage& picture);

}  // namespace orv::ui
