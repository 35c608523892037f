#pragma once
// 128-bit integers for the exact sums of the effects.
//
// orv::UInt128 and orv::Int128 are the compiler's own 128-bit types where it
// has them (GCC and Clang on 64-bit targets), so that code and its speed stay
// what the compiler makes of them. Elsewhere (32-bit x86) they are the two
// small classes below, which behave like the builtins bit for bit: wrapping
// arithmetic modulo 2^128, two's complement for the signed one, division
// truncated toward zero, the arithmetic right shift for the signed one,
// correctly rounded conversion to double. The classes are always defined, so
// they are tested against the builtins where those exist.
//
// As with the builtins, a division by zero and a shift by 128 or more are
// errors of the caller. Unlike the builtins, the classes convert implicitly
// only from the standard integer types; conversions out of them, and between
// the signed and the unsigned one, are explicit, so code that compiles with
// the classes writes its casts the same way for both.
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace orv {
namespace crt {

class WideUInt128;

// The full 128-bit product of two 64-bit integers, from four 32 x 32 -> 64
// products (what a 32-bit target multiplies natively).
constexpr WideUInt128 WideMultiply(std::uint64_t a, std::uint64_t b) noexcept;

class WideUInt128 {
public:
    constexpr WideUInt128() noexcept = default;
    // Any standard integer, implicitly and as into the builtin: sign-extended.
    template <std::integral T>
    constexpr WideUInt128(T v) noexcept
        : m_lo(static_cast<std::uint64_t>(v)), m_hi(Extension(v)) {}

    static constexpr WideUInt128 FromHalves(std::uint64_t high, std::uint64_t low) noexcept { return {high, low, 0}; }
    constexpr std::uint64_t High() const noexcept { return m_hi; }
    constexpr std::uint64_t Low() const noexcept { return m_lo; }

    // Truncation to the low bits, as for the builtin; to bool, "not zero".
    template <std::integral T>
    explicit constexpr operator T() const noexcept {
        if constexpr (std::is_same_v<T, bool>)
            return (m_lo | m_hi) != 0;
        else
            return static_cast<T>(m_lo);
    }
    // Correctly rounded (to nearest, ties to even).
    explicit constexpr operator double() const noexcept {
        if (m_hi == 0) return static_cast<double>(m_lo);
        // The top 64 bits with every bit below them folded into the lowest
        // one: that 64-bit value rounds to the same 53 bits as the whole
        // (the folded bit only tells "above the halfway point" from "on it").
        const int shift = 64 - std::countl_zero(m_hi);  // 1..64
        const std::uint64_t dropped = shift == 64 ? m_lo : m_lo & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t top = (*this >> shift).m_lo | (dropped != 0 ? 1 : 0);
        return static_cast<double>(top) * (static_cast<double>(std::uint64_t{1} << (shift - 1)) * 2.0);
    }

    friend constexpr bool operator==(WideUInt128, WideUInt128) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(WideUInt128 a, WideUInt128 b) noexcept {
        if (a.m_hi != b.m_hi) return a.m_hi <=> b.m_hi;
        return a.m_lo <=> b.m_lo;
    }

    friend constexpr WideUInt128 operator+(WideUInt128 a, WideUInt128 b) noexcept {
        const std::uint64_t lo = a.m_lo + b.m_lo;
        return {a.m_hi + b.m_hi + (lo < a.m_lo ? 1 : 0), lo, 0};
    }
    friend constexpr WideUInt128 operator-(WideUInt128 a, WideUInt128 b) noexcept {
        return {a.m_hi - b.m_hi - (a.m_lo < b.m_lo ? 1 : 0), a.m_lo - b.m_lo, 0};
    }
    friend constexpr WideUInt128 operator-(WideUInt128 a) noexcept { return WideUInt128{} - a; }
    friend constexpr WideUInt128 operator*(WideUInt128 a, WideUInt128 b) noexcept {
        WideUInt128 p = WideMultiply(a.m_lo, b.m_lo);
        p.m_hi += a.m_hi * b.m_lo + a.m_lo * b.m_hi;
        return p;
    }
    friend constexpr WideUInt128 operator/(WideUInt128 a, WideUInt128 b) noexcept {
        WideUInt128 remainder;
        return DivMod(a, b, remainder);
    }
    friend constexpr WideUInt128 operator%(WideUInt128 a, WideUInt128 b) noexcept {
        WideUInt128 remainder;
        DivMod(a, b, remainder);
        return remainder;
    }
    // Shifts by 0..127.
    friend constexpr WideUInt128 operator<<(WideUInt128 a, int n) noexcept {
        if (n == 0) return a;
        if (n >= 64) return {a.m_lo << (n - 64), 0, 0};
        return {a.m_hi << n | a.m_lo >> (64 - n), a.m_lo << n, 0};
    }
    friend constexpr WideUInt128 operator>>(WideUInt128 a, int n) noexcept {
        if (n == 0) return a;
        if (n >= 64) return {0, a.m_hi >> (n - 64), 0};
        return {a.m_hi >> n, a.m_lo >> n | a.m_hi << (64 - n), 0};
    }

    constexpr WideUInt128& operator+=(WideUInt128 b) noexcept { return *this = *this + b; }
    constexpr WideUInt128& operator-=(WideUInt128 b) noexcept { return *this = *this - b; }
    constexpr WideUInt128& operator*=(WideUInt128 b) noexcept { return *this = *this * b; }
    constexpr WideUInt128& operator/=(WideUInt128 b) noexcept { return *this = *this / b; }
    constexpr WideUInt128& operator%=(WideUInt128 b) noexcept { return *this = *this % b; }
    constexpr WideUInt128& operator<<=(int n) noexcept { return *this = *this << n; }
    constexpr WideUInt128& operator>>=(int n) noexcept { return *this = *this >> n; }

    // The quotient a / b (b != 0), the remainder into remainder.
    static constexpr WideUInt128 DivMod(WideUInt128 a, WideUInt128 b, WideUInt128& remainder) noexcept {
        if (b.m_hi == 0) {
            if (a.m_hi == 0) {
                remainder = a.m_lo % b.m_lo;
                return a.m_lo / b.m_lo;
            }
            // Long division by one 64-bit digit: the high digit first, then
            // its remainder with the low digit.
            const std::uint64_t high = a.m_hi / b.m_lo;
            std::uint64_t r = 0;
            const std::uint64_t low = DivideDigits(a.m_hi % b.m_lo, a.m_lo, b.m_lo, r);
            remainder = r;
            return {high, low, 0};
        }
        if (a < b) {
            remainder = a;
            return 0;
        }
        // b has 65..128 bits, so the quotient fits 64 bits. Divide a / 2 by
        // the top 64 bits of b (b shifted left until its top bit is set):
        // scaled back, that estimate is the quotient or one above it once it
        // is lowered by one (0 stays 0), so one comparison settles it.
        const int s = std::countl_zero(b.m_hi);
        const std::uint64_t top = (b << s).m_hi;
        const WideUInt128 half = a >> 1;
        std::uint64_t unused = 0;
        std::uint64_t q = DivideDigits(half.m_hi, half.m_lo, top, unused) >> (63 - s);
        if (q != 0) --q;
        WideUInt128 r = a - WideMultiply(q, b.m_lo) - WideUInt128{q * b.m_hi, 0, 0};
        if (r >= b) {
            ++q;
            r -= b;
        }
        remainder = r;
        return q;
    }

private:
    constexpr WideUInt128(std::uint64_t high, std::uint64_t low, int) noexcept : m_lo(low), m_hi(high) {}

    template <std::integral T>
    static constexpr std::uint64_t Extension(T v) noexcept {
        if constexpr (std::is_signed_v<T>)
            return v < 0 ? ~std::uint64_t{0} : 0;
        else
            return 0;
    }

    // (high 2^64 + low) / d for high < d, so that the quotient fits 64 bits:
    // schoolbook division in 32-bit digits with d normalised (top bit set),
    // each quotient digit estimated from the top two digits of the running
    // remainder by the top digit of d and corrected at most twice.
    static constexpr std::uint64_t DivideDigits(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                                std::uint64_t& remainder) noexcept {
        constexpr std::uint64_t Base = std::uint64_t{1} << 32, Digit = Base - 1;
        const int s = std::countl_zero(d);
        d <<= s;
        const std::uint64_t d1 = d >> 32, d0 = d & Digit;
        const std::uint64_t u32 = s == 0 ? high : high << s | low >> (64 - s);
        const std::uint64_t u10 = low << s;
        const std::uint64_t u1 = u10 >> 32, u0 = u10 & Digit;
        auto digit = [&](std::uint64_t top, std::uint64_t next) {
            std::uint64_t q = top / d1, rest = top - q * d1;
            while (q >= Base || q * d0 > (rest << 32 | next)) {
                --q;
                rest += d1;
                if (rest >= Base) break;
            }
            return q;
        };
        const std::uint64_t q1 = digit(u32, u1);
        const std::uint64_t u21 = (u32 << 32 | u1) - q1 * d;  // the remainder so far, below d
        const std::uint64_t q0 = digit(u21, u0);
        remainder = ((u21 << 32 | u0) - q0 * d) >> s;
        return q1 << 32 | q0;
    }

    std::uint64_t m_lo = 0;
    std::uint64_t m_hi = 0;
};

constexpr WideUInt128 WideMultiply(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t Digit = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & Digit, a1 = a >> 32, b0 = b & Digit, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & Digit) + (p10 & Digit);  // below 3 x 2^32
    return WideUInt128::FromHalves(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & Digit));
}

// The signed 128-bit integer, in two's complement over the unsigned one.
class WideInt128 {
public:
    constexpr WideInt128() noexcept = default;
    template <std::integral T>
    constexpr WideInt128(T v) noexcept : m_bits(v) {}
    // The same 128 bits, read as two's complement (and back, below).
    explicit constexpr WideInt128(WideUInt128 bits) noexcept : m_bits(bits) {}
    explicit constexpr operator WideUInt128() const noexcept { return m_bits; }

    static constexpr WideInt128 FromHalves(std::uint64_t high, std::uint64_t low) noexcept {
        return WideInt128(WideUInt128::FromHalves(high, low));
    }
    constexpr std::uint64_t High() const noexcept { return m_bits.High(); }
    constexpr std::uint64_t Low() const noexcept { return m_bits.Low(); }

    template <std::integral T>
    explicit constexpr operator T() const noexcept {
        return static_cast<T>(m_bits);
    }
    explicit constexpr operator double() const noexcept {
        return Negative() ? -static_cast<double>(-m_bits) : static_cast<double>(m_bits);
    }

    friend constexpr bool operator==(WideInt128, WideInt128) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(WideInt128 a, WideInt128 b) noexcept {
        if (a.High() != b.High()) return static_cast<std::int64_t>(a.High()) <=> static_cast<std::int64_t>(b.High());
        return a.Low() <=> b.Low();
    }

    friend constexpr WideInt128 operator+(WideInt128 a, WideInt128 b) noexcept { return WideInt128(a.m_bits + b.m_bits); }
    friend constexpr WideInt128 operator-(WideInt128 a, WideInt128 b) noexcept { return WideInt128(a.m_bits - b.m_bits); }
    friend constexpr WideInt128 operator-(WideInt128 a) noexcept { return WideInt128(-a.m_bits); }
    friend constexpr WideInt128 operator*(WideInt128 a, WideInt128 b) noexcept { return WideInt128(a.m_bits * b.m_bits); }
    // Truncated toward zero; the remainder takes the sign of the dividend.
    friend constexpr WideInt128 operator/(WideInt128 a, WideInt128 b) noexcept {
        const WideInt128 q(a.Magnitude() / b.Magnitude());
        return a.Negative() != b.Negative() ? -q : q;
    }
    friend constexpr WideInt128 operator%(WideInt128 a, WideInt128 b) noexcept {
        const WideInt128 r(a.Magnitude() % b.Magnitude());
        return a.Negative() ? -r : r;
    }
    friend constexpr WideInt128 operator<<(WideInt128 a, int n) noexcept { return WideInt128(a.m_bits << n); }
    // Arithmetic: the sign bit fills in from the left.
    friend constexpr WideInt128 operator>>(WideInt128 a, int n) noexcept {
        if (n == 0) return a;
        const auto high = static_cast<std::int64_t>(a.High());
        if (n >= 64) return FromHalves(static_cast<std::uint64_t>(high >> 63), static_cast<std::uint64_t>(high >> (n - 64)));
        return FromHalves(static_cast<std::uint64_t>(high >> n), a.Low() >> n | a.High() << (64 - n));
    }

    constexpr WideInt128& operator+=(WideInt128 b) noexcept { return *this = *this + b; }
    constexpr WideInt128& operator-=(WideInt128 b) noexcept { return *this = *this - b; }
    constexpr WideInt128& operator*=(WideInt128 b) noexcept { return *this = *this * b; }
    constexpr WideInt128& operator/=(WideInt128 b) noexcept { return *this = *this / b; }
    constexpr WideInt128& operator%=(WideInt128 b) noexcept { return *this = *this % b; }
    constexpr WideInt128& operator<<=(int n) noexcept { return *this = *this << n; }
    constexpr WideInt128& operator>>=(int n) noexcept { return *this = *this >> n; }

private:
    constexpr bool Negative() const noexcept { return (High() >> 63) != 0; }
    // |value| as unsigned; -2^127 gives 2^127.
    constexpr WideUInt128 Magnitude() const noexcept { return Negative() ? -m_bits : m_bits; }

    WideUInt128 m_bits;
};

}  // namespace crt

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 UInt128;
__extension__ typedef __int128 Int128;

// The high 64 bits of the 128-bit product a x b.
constexpr std::uint64_t MulHigh64(std::uint64_t a, std::uint64_t b) noexcept {
    return static_cast<std::uint64_t>((static_cast<UInt128>(a) * b) >> 64);
}
#else
using UInt128 = crt::WideUInt128;
using Int128 = crt::WideInt128;

constexpr std::uint64_t MulHigh64(std::uint64_t a, std::uint64_t b) noexcept { return crt::WideMultiply(a, b).High(); }
#endif

}  // namespace orv
