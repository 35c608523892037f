// The vector helpers whose instruction must give exactly what the portable
// expression gives: single-precision minimum and maximum at every vector
// width, NaNs and signed zeros included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/crt/Simd.h"

namespace orv::simd {
namespace {

constexpr int Count = 64;

// Min and Max of a and b, Count floats, a vector at a time.
template <int N>
ORV_SIMD_INLINE void MinMaxLanes(const float* a, const float* b, float* lo, float* hi) {
    using F = F32<N>;
    for (int i = 0; i < Count; i += N / 4) {
        const F x = Load<F>(a + i), y = Load<F>(b + i);
        Store(lo + i, Min(x, y));
        Store(hi + i, Max(x, y));
    }
}
ORV_SIMD_ENTRIES(MinMaxLanes, (const float* a, const float* b, float* lo, float* hi), (a, b, lo, hi))

std::uint32_t Bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

TEST(Simd, FloatMinAndMaxAreTheTernariesAtEveryWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 255.0f, nan, inf, -inf, 1e-40f};
    constexpr int V = sizeof values / sizeof values[0];
    float a[Count], b[Count];
    for (int i = 0; i < Count; ++i) {
        a[i] = values[i % V];
        b[i] = values[(i / V + i) % V];  // every pair comes up
    }
    for (const Level level : {Level::Base, Level::Avx2, Level::Avx512}) {
        const ScopedLevel cap(level);
        float lo[Count], hi[Count];
        MinMaxLanesDispatch(a, b, lo, hi);
        for (int i = 0; i < Count; ++i) {
            const float wantLo = a[i] < b[i] ? a[i] : b[i], wantHi = a[i] < b[i] ? b[i] : a[i];
            EXPECT_EQ(Bits(lo[i]), Bits(wantLo)) << "min of " << a[i] << " and " << b[i] << " at level "
                                                 << static_cast<int>(Current());
            EXPECT_EQ(Bits(hi[i]), Bits(wantHi)) << "max of " << a[i] << " and " << b[i] << " at level "
                                                 << static_cast<int>(Current());
        }
    }
}

}  // namespace
}  // namespace orv::simd
