#pragma once
// What the point effects (colour adjustments, automatic corrections) share:
// the image as one flat run of pixels cut into blocks that the cores share,
// per-channel lookup tables, and per-block reductions for the statistics
// passes. A point effect's result never depends on which core saw which
// block, so every helper here gives the same bytes with one thread or many.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "effects/EffectMath.h"
#include "platform/imaging/Parallel.h"

namespace orv::fx {

// Locked images have no gaps between rows, so w x h pixels are one run.
inline std::size_t PixelCount(int width, int height) {
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// Calls body(first, count) on disjoint blocks that cover the run 0..total-1,
// spread over the cores. Blocks of 8192 pixels (32 KiB) keep the scheduling
// cost small against the pixel work; small images stay on the calling thread.
template <class Body>
void ForEachBlock(std::size_t total, const Body& body) {
    if (total == 0) return;
    // The block count has to fit an int; only absurd sizes grow the blocks.
    const std::size_t block = std::max<std::size_t>(8192, total / (std::size_t{1} << 30) + 1);
    const std::size_t blocks = (total + block - 1) / block;
    img::ParallelRows(static_cast<int>(blocks), [&](int b0, int b1) {
        const std::size_t first = static_cast<std::size_t>(b0) * block;
        const std::size_t last = std::min(total, static_cast<std::size_t>(b1) * block);
        body(first, last - first);
    }, 8);
}

// Writes f(p) for every pixel p of the source run into the target run.
template <class F>
void MapPixels(const std::uint32_t* source, std::uint32_t* target, std::size_t count, const F& f) {
    ForEachBlock(count, [&](std::size_t first, std::size_t n) {
        const std::uint32_t* p = source + first;
        std::uint32_t* q = target + first;
        for (std::size_t i = 0; i < n; ++i) q[i] = f(p[i]);
    });
}

// Gathers a statistic of the run: each block fills a fresh Partial through
// gather(partial, pixels, n), and merge(total, partial) folds it into the
// result under a lock. Only order-free merges (sums, minima, maxima) belong here.
template <class Partial, class Gather, class Merge>
Partial ReducePixels(const std::uint32_t* pixels, std::size_t count, const Partial& start, const Gather& gather,
                     const Merge& merge) {
    Partial total = start;
    std::mutex lock;
    ForEachBlock(count, [&](std::size_t first, std::size_t n) {
        Partial part = start;
        gather(part, pixels + first, n);
        std::lock_guard<std::mutex> guard(lock);
        merge(total, part);
    });
    return total;
}

// Three 256-entry tables, one per channel, whose entries are already shifted
// into their place in the pixel: a lookup per channel and two ORs per pixel.
struct ChannelTables {
    std::array<std::uint32_t, 256> R{}, G{}, B{};

    // v* are results 0..255 for the input value i.
    void Set(int i, std::uint32_t vr, std::uint32_t vg, std::uint32_t vb) {
        R[i] = vr << 16;
        G[i] = vg << 8;
        B[i] = vb;
    }
    std::uint32_t Apply(std::uint32_t p) const { return 0xFF000000u | R[Red(p)] | G[Green(p)] | B[Blue(p)]; }
};

// Per-channel histograms of a run: Counts[c][v] is the number of pixels whose
// channel c (0 red, 1 green, 2 blue) is v.
struct ChannelHistograms {
    std::array<std::array<std::int64_t, 256>, 3> Counts{};
};

inline ChannelHistograms CountChannels(const std::uint32_t* pixels, std::size_t count) {
    return ReducePixels(
        pixels, count, ChannelHistograms{},
        [](ChannelHistograms& h, const std::uint32_t* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                ++h.Counts[0][Red(p[i])];
                ++h.Counts[1][Green(p[i])];
                ++h.Counts[2][Blue(p[i])];
            }
        },
        [](ChannelHistograms& total, const ChannelHistograms& part) {
            for (int c = 0; c < 3; ++c)
                for (int v = 0; v < 256; ++v) total.Counts[c][v] += part.Counts[c][v];
        });
}

}  // namespace orv::fx
