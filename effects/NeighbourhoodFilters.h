#pragma once
// The neighbourhood filters, and their whole-image passes that other effect
// families reuse (Aquarelle: median then sharpen; GlowingEdge: the edge kernel).
#include <cstdint>

#include "effects/Kernel.h"

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void Emboss(CImageEngine& e, std::int32_t nValue, std::int32_t direction);
void Blur(CImageEngine& e, std::int32_t nVal);
void Average(CImageEngine& e, std::int32_t nAverage, std::int32_t nVal);
void GaussianBlur(CImageEngine& e, std::int32_t nVal, std::int32_t b);
void SmartBlur(CImageEngine& e, std::int32_t nVal, std::int32_t level);
void SharpenEdge(CImageEngine& e, std::int32_t level);
void Sharpen(CImageEngine& e);
void Laplas(CImageEngine& e);
void Sobel(CImageEngine& e, std::int32_t nType);
void UserEffect(CImageEngine& e, const std::int32_t* kernel, std::int32_t n);
void Minimal(CImageEngine& e, std::int32_t nVal);
void Maximal(CImageEngine& e, std::int32_t nVal);
void Median(CImageEngine& e, std::int32_t nVal);

enum class Rank { Minimum, Maximum, Median };

// Per channel, the minimum, maximum or median (index N / 2 of the sorted
// window) over the (2 nVal + 1)^2 window of every pixel, border rule applied.
// nVal < 0 acts as 0. Writes every target pixel, opaque.
void RankFilter(const SourceImage& src, std::uint32_t* dst, int nVal, Rank rank);

// Every target pixel gets ApplyKernel with the n x n run (column by column).
void KernelPass(const SourceImage& src, std::uint32_t* dst, const std::int32_t* kernel, int n);

}  // namespace orv::fx
