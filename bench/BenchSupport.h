#pragma once
// What every benchmark of an edit shares: the photo (bench/Photo.h) and the
// timing of an edit beside a memcpy of the image's bytes in the same run.
#include <benchmark/benchmark.h>

#include <functional>

#include "bench/Photo.h"
#include "engine/ImageEngine.h"

namespace orv::bench {

// Times run() and a memcpy of bytes bytes alternately (manual time is run's
// alone; x_memcpy is the ratio of the two, memcpy_ms the copy); after() runs
// untimed after each round.
void TimeBesideMemcpy(benchmark::State& state, std::size_t bytes, const std::function<void()>& run,
                      const std::function<void()>& after = [] {});

// Times edit(e) and a memcpy of the image's bytes alternately (manual time is
// the edit's alone; x_memcpy is the ratio of the two, memcpy_ms the copy).
// Undo after every run keeps the input the same photo, and the history step
// reuses its ring slot.
void TimeAgainstMemcpy(benchmark::State& state, const std::function<void(CImageEngine&)>& edit);

}  // namespace orv::bench
