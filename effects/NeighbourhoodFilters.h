#pragma once
// Whole-image passes of the neighbourhood filters that other effect families
// reuse (Aquarelle: median then sharpen; GlowingEdge: the edge kernel).
#include <cstdint>

#include "effects/Kernel.h"

namespace orv::fx {

enum class Rank { Minimum, Maximum, Median };

// Per channel, the minimum, maximum or median (index N / 2 of the sorted
// window) over the (2 nVal + 1)^2 window of every pixel, border rule applied.
// nVal < 0 acts as 0. Writes every target pixel, opaque.
void RankFilter(const SourceImage& src, std::uint32_t* dst, int nVal, Rank rank);

// Every target pixel gets ApplyKernel with the n x n run (column by column).
void KernelPass(const SourceImage& src, std::uint32_t* dst, const std::int32_t* kernel, int n);

}  // namespace orv::fx
