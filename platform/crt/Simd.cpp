// The instruction sets of the running processor, for the kernels' entry points.
#include "platform/crt/Simd.h"

#include <atomic>

namespace orv::simd {

namespace {

Level Detected() {
    __builtin_cpu_init();
    // The compiler's checks include the system's saving of the wide registers.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx2"))
        return Level::Avx512;
    if (__builtin_cpu_supports("avx2")) return Level::Avx2;
    return Level::Base;
}

std::atomic<int>& Cap() {
    static std::atomic<int> cap{static_cast<int>(Level::Avx512)};
    return cap;
}

}  // namespace

Level Current() {
    static const Level detected = Detected();
    const int cap = Cap().load(std::memory_order_relaxed);
    return static_cast<int>(detected) < cap ? detected : static_cast<Level>(cap);
}

ScopedLevel::ScopedLevel(Level cap) : m_previous(static_cast<Level>(Cap().load())) {
    Cap().store(static_cast<int>(cap));
}

ScopedLevel::~ScopedLevel() { Cap().store(static_cast<int>(m_previous)); }

}  // namespace orv::simd
