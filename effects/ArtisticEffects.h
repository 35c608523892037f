#pragma once
// Glow's pass, reachable on its own so that the way it pins down its
// normalising sum can be exercised directly.
#include <cstdint>

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void Aquarelle(CImageEngine& e, std::int32_t nVal);
void Glow(CImageEngine& e, std::int32_t level, std::int32_t radius, std::int32_t intensity);
void GlowingEdge(CImageEngine& e, std::int32_t level, std::int32_t radius, std::int32_t intensity);
void SoftFocus(CImageEngine& e, std::int32_t nVal, std::int32_t r1, std::int32_t r2, std::int32_t x, std::int32_t y);
void FocalBW(CImageEngine& e, std::int32_t r1, std::int32_t r2, std::int32_t x, std::int32_t y);


// Glow's normalising sum S = w(0) + ... + w(Radius), w(d) = 1 / (d f + 1),
// as the plain loop adds it up in double precision, term by term in order:
// either exactly (Lo == Hi) or an interval known to hold it. Radii far past
// the image make that loop the whole cost of the effect (2^31 terms), so
// beyond a million terms only the interval is worked out, from the integral
// of w with its Euler-Maclaurin corrections and the worst case of the
// rounding of every addition.
struct GlowSum {
    double Lo = 0;
    double Hi = 0;
    bool Exact() const { return Lo == Hi; }
};

GlowSum GlowFalloffSum(std::int32_t radius, std::int32_t intensity);

// The plain loop's sum, bit for bit; past the first terms it advances a
// block of terms at a time, on every core (about 0.5 s for 2^31 terms
// instead of 2.5 s).
double GlowFalloffSumInOrder(std::int32_t radius, std::int32_t intensity);

// The Glow pass (parameters already accepted) with its normalising sum known
// exactly or within sum. Every step from S to a pixel only ever rounds up
// when its input grows and down when it falls, so the glow computed from Hi
// and the glow computed from Lo bracket the one from the exact S: where the
// two agree on every byte, that is the result. Where they do not, the exact
// sum settles it.
void GlowPass(const std::uint32_t* src, std::uint32_t* dst, int w, int h, std::int32_t level, std::int32_t radius,
              std::int32_t intensity, const GlowSum& sum);

}  // namespace orv::fx
