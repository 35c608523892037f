#pragma once
// Arithmetic shared by every effect: fractions in double precision, truncation
// toward zero, clamping to a byte, and the pixel layout A << 24 | R << 16 | G << 8 | B.
#include <cstdint>

#include "platform/crt/Convert.h"
#include "platform/crt/Int128.h"

namespace orv::fx {

// Luma weights for red, green and blue (used in this order: 0.2125 R + 0.7154 G + 0.0721 B).
inline constexpr double LumaRed = 0.2125;
inline constexpr double LumaGreen = 0.7154;
inline constexpr double LumaBlue = 0.0721;

// The double nearest to 1/32767, so that Rand() * RandScale spans 0..1.
inline constexpr double RandScale = 3.0518509475997192e-05;

// Degrees to radians as the rotating effects use it (not the full-precision pi/180).
inline constexpr double DegreeToRadian = 0.0174532925;

// double -> 32-bit signed integer toward zero, saturating (TruncToInt32).
inline constexpr std::int32_t Trunc(double v) { return TruncToInt32(v); }

template <class T>
inline constexpr std::uint32_t Clamp255(T v) {
    return v < 0 ? 0u : (v > 255 ? 255u : static_cast<std::uint32_t>(v));
}

inline constexpr std::uint32_t Blue(std::uint32_t p) { return p & 0xFFu; }
inline constexpr std::uint32_t Green(std::uint32_t p) { return (p >> 8) & 0xFFu; }
inline constexpr std::uint32_t Red(std::uint32_t p) { return (p >> 16) & 0xFFu; }
inline constexpr std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }

// x / d for every 32-bit x by one multiplication (d >= 2): with
// m = ceil(2^64 / d) the high half of m * x is the quotient.
class ReciprocalDivider {
public:
    explicit ReciprocalDivider(std::uint32_t d) : m_m(~std::uint64_t{0} / d + 1) {}
    std::uint32_t operator()(std::uint32_t x) const { return static_cast<std::uint32_t>(MulHigh64(m_m, x)); }

private:
    std::uint64_t m_m;
};

// An opaque pixel from three channel values 0..255.
inline constexpr std::uint32_t Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace orv::fx
