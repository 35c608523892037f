#pragma once
// Vector code for the inner loops of effects and drawing: the compiler's own vector types
// (GCC vector extensions, the same on x86-64 and 32-bit x86), and one kernel
// body compiled for each instruction set the processor may have, chosen when
// the program runs.
//
// A kernel is written once as a template over its vector width (in bytes),
// marked ORV_SIMD_INLINE so that it is compiled into each entry point with
// that entry point's instructions:
//
//     template <int N> ORV_SIMD_INLINE void BoxRows(const Args& a, int y0, int y1) { ... simd::U16<N> ... }
//     ORV_SIMD_ENTRIES(BoxRows, (const Args& a, int y0, int y1), (a, y0, y1))
//
// which defines BoxRowsDispatch(a, y0, y1): the 64-byte body with AVX-512,
// the 32-byte one with AVX2, else the 16-byte one (SSE2, which both builds
// assume). Lambdas inside a body are separate functions that do not get the
// entry point's instructions: keep vector work out of them, or mark them
// ORV_SIMD_INLINE too.
//
// Vector results must equal the scalar reference bit for bit: integer
// arithmetic is exact, and float arithmetic follows the scalar order (the
// build never contracts a multiply and an add).
#include <cstddef>
#include <cstdint>
#include <cstring>

#define ORV_SIMD_INLINE inline __attribute__((always_inline))
#define ORV_SIMD_TARGET_AVX2 __attribute__((target("avx2")))
#define ORV_SIMD_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2")))

namespace orv::simd {

// Vector types of N bytes (16, 32 or 64 for kernels; 8 and 128 as halves
// and doubles of them). The compiler takes a vector size
// only from a type it can see whole, so each width is spelled out.
template <int N> struct Vectors;
#define ORV_SIMD_VECTORS(N)                                                   \
    template <> struct Vectors<N> {                                           \
        typedef std::uint8_t U8 __attribute__((vector_size(N)));              \
        typedef std::int8_t I8 __attribute__((vector_size(N)));               \
        typedef std::uint16_t U16 __attribute__((vector_size(N)));            \
        typedef std::int16_t I16 __attribute__((vector_size(N)));             \
        typedef std::uint32_t U32 __attribute__((vector_size(N)));            \
        typedef std::int32_t I32 __attribute__((vector_size(N)));             \
        typedef float F32 __attribute__((vector_size(N)));                    \
        typedef double F64 __attribute__((vector_size(N)));                   \
    };
ORV_SIMD_VECTORS(8)
ORV_SIMD_VECTORS(16)
ORV_SIMD_VECTORS(32)
ORV_SIMD_VECTORS(64)
ORV_SIMD_VECTORS(128)  // twice the widest: doubles for each 32-bit lane of a 64-byte vector
#undef ORV_SIMD_VECTORS
template <int N> using U8 = typename Vectors<N>::U8;
template <int N> using I8 = typename Vectors<N>::I8;
template <int N> using U16 = typename Vectors<N>::U16;
template <int N> using I16 = typename Vectors<N>::I16;
template <int N> using U32 = typename Vectors<N>::U32;
template <int N> using I32 = typename Vectors<N>::I32;
template <int N> using F32 = typename Vectors<N>::F32;
template <int N> using F64 = typename Vectors<N>::F64;

// The instruction sets a kernel has a body for, widest last.
enum class Level { Base = 0, Avx2 = 1, Avx512 = 2 };

// What the processor supports, capped by ScopedLevel.
Level Current();

// Caps the level for the life of the object (tests run every body on the
// same input; benchmarks compare them). Not for use while kernels run.
class ScopedLevel {
public:
    explicit ScopedLevel(Level cap);
    ~ScopedLevel();
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    Level m_previous;
};

// Unaligned loads and stores of a whole vector.
template <class V>
ORV_SIMD_INLINE V Load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
ORV_SIMD_INLINE void Store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// Lane-wise minimum and maximum (vector comparisons give all-ones masks).
template <class V>
ORV_SIMD_INLINE V Min(const V& a, const V& b) {
    return a < b ? a : b;
}
template <class V>
ORV_SIMD_INLINE V Max(const V& a, const V& b) {
    return a < b ? b : a;
}

// On single-precision vectors the compiler makes a compare and a blend of
// the ternaries above; minps(a, b) is exactly a < b ? a : b and maxps(b, a)
// exactly a < b ? b : a (NaNs and signed zeros included), one instruction.
// The wider ones are written as assembly: a builtin would tie these helpers,
// and every inline function that calls them, to one instruction set.
ORV_SIMD_INLINE F32<16> Min(const F32<16>& a, const F32<16>& b) { return __builtin_ia32_minps(a, b); }
ORV_SIMD_INLINE F32<16> Max(const F32<16>& a, const F32<16>& b) { return __builtin_ia32_maxps(b, a); }
template <class V>
ORV_SIMD_INLINE V VMinPs(const V& a, const V& b) {
    V r;
    asm("vminps %2, %1, %0" : "=v"(r) : "v"(a), "v"(b));
    return r;
}
template <class V>
ORV_SIMD_INLINE V VMaxPs(const V& a, const V& b) {
    V r;
    asm("vmaxps %2, %1, %0" : "=v"(r) : "v"(a), "v"(b));
    return r;
}
ORV_SIMD_INLINE F32<32> Min(const F32<32>& a, const F32<32>& b) { return VMinPs(a, b); }
ORV_SIMD_INLINE F32<32> Max(const F32<32>& a, const F32<32>& b) { return VMaxPs(b, a); }
ORV_SIMD_INLINE F32<64> Min(const F32<64>& a, const F32<64>& b) { return VMinPs(a, b); }
ORV_SIMD_INLINE F32<64> Max(const F32<64>& a, const F32<64>& b) { return VMaxPs(b, a); }

}  // namespace orv::simd

// Defines NAME##Dispatch PARAMS, calling NAME<64>, NAME<32> or NAME<16>.
#define ORV_SIMD_ENTRIES(NAME, PARAMS, ARGS)                                                     \
    ORV_SIMD_TARGET_AVX512 void NAME##Avx512 PARAMS { NAME<64> ARGS; }                           \
    ORV_SIMD_TARGET_AVX2 void NAME##Avx2 PARAMS { NAME<32> ARGS; }                               \
    void NAME##Base PARAMS { NAME<16> ARGS; }                                                    \
    void NAME##Dispatch PARAMS {                                                                 \
        switch (::orv::simd::Current()) {                                                        \
        case ::orv::simd::Level::Avx512: NAME##Avx512 ARGS; break;                               \
        case ::orv::simd::Level::Avx2: NAME##Avx2 ARGS; break;                                   \
        default: NAME##Base ARGS; break;                                                         \
        }                                                                                        \
    }
