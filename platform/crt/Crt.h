#pragma once
// Runtime-library services that the control's arithmetic depends on bit for bit.
#include <cstdint>

namespace orv::crt {

// The process-wide 15-bit generator (values 0..32767). Noise, Diffuse and the
// spray tool share its state, so their results depend on the order of calls.
// The control never seeds it; the first value after start-up comes from seed 1.
int Rand();

// Puts the generator back into a known state. Only tests and hosts call this.
void SeedRand(std::uint32_t seed);

// a * b / c with a 64-bit intermediate, rounded to nearest with halves away
// from zero. Returns -1 when c is 0 or the result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace orv::crt
