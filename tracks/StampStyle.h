#pragma once
// The styling of an image stamp: its colours stay as loaded, and the alpha of
// every pixel is computed afresh from the settings (a uniform opacity, a
// linear or radial fade between two opacities, or a circular vignette), with
// an optional key colour that becomes fully transparent. The previous alpha
// is never read, so restyling with any settings can be repeated.
#include <cstdint>

namespace orv {

struct StampStyle {
    // 0 uniform, 1 top to bottom, 2 left to right, 3 radial from the top-left
    // corner, 4 radial from (width, 0), 5 radial from the centre, 6 a circular
    // vignette with transparent corners.
    std::int32_t Style = 0;
    // Despite their names, opacities: 255 opaque, 0 invisible. The fades run
    // from the first to the second.
    std::uint8_t Transparency1 = 255;
    std::uint8_t Transparency2 = 10;
    bool UseMaskColor = false;
    // ARGB32; only its red, green and blue are compared.
    std::uint32_t MaskColor = 0xFFFFFFFFu;
};

// The styles a host may choose.
constexpr bool StampStyleValid(std::int32_t style) { return style >= 0 && style <= 6; }

// Rewrites the alpha byte of every pixel of an ARGB32 buffer of width x
// height (rows top first, no gaps) from the settings.
void ApplyStampStyle(const StampStyle& style, std::uint32_t* pixels, int width, int height);

}  // namespace orv
