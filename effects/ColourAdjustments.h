#pragma once
// Colour adjustments: point effects that write every pixel opaque.
#include <cstdint>

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void Desaturate(CImageEngine& e);
void Saturate(CImageEngine& e, std::int32_t nValue);
void Contrast(CImageEngine& e, std::int32_t nValue);
void Brightness(CImageEngine& e, std::int32_t nRed, std::int32_t nGreen, std::int32_t nBlue);
void Temperature(CImageEngine& e, std::int32_t nVal);
void Lightness(CImageEngine& e, std::int32_t nRedVal, std::int32_t nGreenVal, std::int32_t nBlueVal);
void Noise(CImageEngine& e, std::int32_t nType, std::int32_t nVal);
void Invert(CImageEngine& e);
void Monochrome(CImageEngine& e, std::int32_t nLevel, std::uint32_t color1, std::uint32_t color2);
void Hue(CImageEngine& e, std::int32_t r, std::int32_t g, std::int32_t b);
void Sepia(CImageEngine& e);
void Gamma(CImageEngine& e, double level);

}  // namespace orv::fx
