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

// A private copy of the generator that yields exactly the values the shared
// one would: work that draws many values can take its share at once and draw
// in parallel, each block jumping to its own place in the sequence.
class RandStream {
public:
    explicit RandStream(std::uint32_t state) : m_next(state) {}
    int operator()() {
        m_next = m_next * 1103515245u + 12345u;
        return static_cast<int>((m_next / 65536u) % 32768u);
    }
    // Skips `count` values in O(log count).
    void Skip(std::uint64_t count);
    std::uint32_t State() const { return m_next; }
private:
    std::uint32_t m_next;
};

// Hands out the next `count` values of the shared generator as a stream that
// starts where the generator stands, and moves the generator past them.
RandStream TakeRand(std::uint64_t count);

// a * b / c with a 64-bit intermediate, rounded to nearest with halves away
// from zero. Returns -1 when c is 0 or the result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace orv::crt
