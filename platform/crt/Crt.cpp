#include "platform/crt/Crt.h"

#include <cstdlib>
#include <limits>

namespace orv::crt {

namespace {
std::uint32_t g_next = 1;
}

int Rand() {
    g_next = g_next * 1103515245u + 12345u;
    return static_cast<int>((g_next / 65536u) % 32768u);
}

void SeedRand(std::uint32_t seed) { g_next = seed; }

void RandStream::Skip(std::uint64_t count) {
    // k steps of x -> a x + c compose to x -> A x + C; square the step while
    // walking the bits of k (all arithmetic mod 2^32).
    std::uint32_t a = 1103515245u, c = 12345u;
    std::uint32_t accA = 1, accC = 0;
    while (count) {
        if (count & 1) {
            accA = accA * a;
            accC = accC * a + c;
        }
        c = c * a + c;
        a = a * a;
        count >>= 1;
    }
    m_next = accA * m_next + accC;
}

RandStream TakeRand(std::uint64_t count) {
    RandStream stream(g_next);
    RandStream end(g_next);
    end.Skip(count);
    g_next = end.State();
    return stream;
}

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t num = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
    const std::uint64_t den = c < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(c)) : static_cast<std::uint64_t>(c);
    const std::uint64_t q = (num + den / 2) / den;
    if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1u : 0u)) return -1;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(q)) : static_cast<std::int32_t>(q);
}

}  // namespace orv::crt
