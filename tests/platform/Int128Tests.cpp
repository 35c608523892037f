// The 128-bit integers. The class implementation (what 32-bit targets use)
// is checked against the compiler's builtin wherever the compiler has one,
// operator by operator on tables of edge values and random values, and
// everywhere against worked values and the identities of the arithmetic.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/crt/Int128.h"

namespace orv {
namespace {

using crt::WideInt128;
using crt::WideUInt128;

// Where the compiler has a 128-bit type, orv::UInt128 and orv::Int128 are it.
constexpr bool HasBuiltin = !std::is_same_v<UInt128, WideUInt128>;

using Halves = std::pair<std::uint64_t, std::uint64_t>;  // high, low

Halves Of(WideUInt128 v) { return {v.High(), v.Low()}; }
Halves Of(WideInt128 v) { return {v.High(), v.Low()}; }
// Written only with operations both kinds have, so this compiles either way;
// it is used only where UInt128 is the builtin.
Halves OfNative(UInt128 v) { return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)}; }
Halves OfNative(Int128 v) { return OfNative(static_cast<UInt128>(v)); }
UInt128 Native(WideUInt128 v) { return (static_cast<UInt128>(v.High()) << 64) + v.Low(); }
Int128 Native(WideInt128 v) { return static_cast<Int128>(Native(static_cast<WideUInt128>(v))); }

std::string Hex(Halves v) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%016" PRIX64 "'%016" PRIX64, v.first, v.second);
    return text;
}

WideUInt128 U(std::uint64_t high, std::uint64_t low) { return WideUInt128::FromHalves(high, low); }
WideInt128 S(std::uint64_t high, std::uint64_t low) { return WideInt128::FromHalves(high, low); }

constexpr std::uint64_t Ones = ~std::uint64_t{0};
constexpr std::uint64_t Top = std::uint64_t{1} << 63;

// 0, 1, 2, 2^32 - 1, 2^63, 2^64 - 1, 2^64, 2^64 + 1, 2^96 - 1, 2^127 - 1,
// 2^127 (-2^127 signed), 2^127 + 1, 2^128 - 1 (-1 signed) and neighbours,
// then random values of every length from a fixed seed, so that quotients
// and divisors of every size meet.
std::vector<WideUInt128> Values() {
    std::vector<WideUInt128> v = {
        U(0, 0), U(0, 1), U(0, 2), U(0, 3), U(0, 0xFFFFFFFFu), U(0, 0x100000000u), U(0, Top - 1), U(0, Top),
        U(0, Top + 1), U(0, Ones - 1), U(0, Ones), U(1, 0), U(1, 1), U(0xFFFFFFFFu, Ones), U(Top - 1, Ones),
        U(Top, 0), U(Top, 1), U(Ones, 0), U(Ones, Ones - 1), U(Ones, Ones), U(Ones - 1, Ones),
        U(Ones, 0xFFFFFFFF00000000u), U(Top | 1, 0), U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u)};
    std::mt19937_64 random(0x5EED1234u);
    for (int k = 0; k < 48; ++k) {
        const std::uint64_t high = random(), low = random();  // in this order on every compiler
        v.push_back(U(high, low) >> static_cast<int>(random() % 128));
    }
    return v;
}

std::vector<std::uint64_t> Values64() {
    std::vector<std::uint64_t> v = {0, 1, 2, 0xFFFFFFFFu, 0x100000000u, 0x1FFFFFFFFu, Top - 1, Top, Ones - 1, Ones};
    std::mt19937_64 random(0xABCDEFu);
    for (int k = 0; k < 40; ++k) {
        const std::uint64_t bits = random();
        v.push_back(bits >> (random() % 64));
    }
    return v;
}

TEST(Int128, UnsignedArithmeticMatchesTheBuiltin) {
    if (!HasBuiltin) GTEST_SKIP() << "no builtin 128-bit integer on this compiler";
    const std::vector<WideUInt128> values = Values();
    for (const WideUInt128 a : values) {
        EXPECT_EQ(Of(-a), OfNative(-Native(a))) << Hex(Of(a));
        for (const WideUInt128 b : values) {
            SCOPED_TRACE(Hex(Of(a)) + " and " + Hex(Of(b)));
            const UInt128 na = Native(a), nb = Native(b);
            EXPECT_EQ(Of(a + b), OfNative(na + nb));
            EXPECT_EQ(Of(a - b), OfNative(na - nb));
            EXPECT_EQ(Of(a * b), OfNative(na * nb));
            EXPECT_EQ(a == b, na == nb);
            EXPECT_EQ(a != b, na != nb);
            EXPECT_EQ(a < b, na < nb);
            EXPECT_EQ(a <= b, na <= nb);
            EXPECT_EQ(a > b, na > nb);
            EXPECT_EQ(a >= b, na >= nb);
            WideUInt128 sum = a, difference = a, product = a;
            EXPECT_EQ(Of(sum += b), OfNative(na + nb));
            EXPECT_EQ(Of(difference -= b), OfNative(na - nb));
            EXPECT_EQ(Of(product *= b), OfNative(na * nb));
            if (b == 0) continue;
            EXPECT_EQ(Of(a / b), OfNative(na / nb));
            EXPECT_EQ(Of(a % b), OfNative(na % nb));
            WideUInt128 quotient = a, remainder = a;
            EXPECT_EQ(Of(quotient /= b), OfNative(na / nb));
            EXPECT_EQ(Of(remainder %= b), OfNative(na % nb));
        }
    }
}

TEST(Int128, SignedArithmeticMatchesTheBuiltin) {
    if (!HasBuiltin) GTEST_SKIP() << "no builtin 128-bit integer on this compiler";
    const WideInt128 lowest = S(Top, 0);
    std::vector<WideInt128> values;
    for (const WideUInt128 v : Values()) values.push_back(static_cast<WideInt128>(v));  // negatives too
    // The builtin's signed +, - and * overflow into undefined behaviour, so
    // the expected values come from its unsigned arithmetic, which wraps the
    // same two's complement bits.
    auto bits = [](WideInt128 v) { return Native(static_cast<WideUInt128>(v)); };
    for (const WideInt128 a : values) {
        EXPECT_EQ(Of(-a), OfNative(-bits(a))) << Hex(Of(a));
        for (const WideInt128 b : values) {
            SCOPED_TRACE(Hex(Of(a)) + " and " + Hex(Of(b)));
            const Int128 na = Native(a), nb = Native(b);
            EXPECT_EQ(Of(a + b), OfNative(bits(a) + bits(b)));
            EXPECT_EQ(Of(a - b), OfNative(bits(a) - bits(b)));
            EXPECT_EQ(Of(a * b), OfNative(bits(a) * bits(b)));
            EXPECT_EQ(a == b, na == nb);
            EXPECT_EQ(a != b, na != nb);
            EXPECT_EQ(a < b, na < nb);
            EXPECT_EQ(a <= b, na <= nb);
            EXPECT_EQ(a > b, na > nb);
            EXPECT_EQ(a >= b, na >= nb);
            WideInt128 sum = a, difference = a, product = a;
            EXPECT_EQ(Of(sum += b), OfNative(bits(a) + bits(b)));
            EXPECT_EQ(Of(difference -= b), OfNative(bits(a) - bits(b)));
            EXPECT_EQ(Of(product *= b), OfNative(bits(a) * bits(b)));
            if (b == 0 || (a == lowest && b == -1)) continue;  // undefined for the builtin
            EXPECT_EQ(Of(a / b), OfNative(na / nb));
            EXPECT_EQ(Of(a % b), OfNative(na % nb));
            WideInt128 quotient = a, remainder = a;
            EXPECT_EQ(Of(quotient /= b), OfNative(na / nb));
            EXPECT_EQ(Of(remainder %= b), OfNative(na % nb));
        }
    }
}

TEST(Int128, ShiftsMatchTheBuiltinForEveryCount) {
    if (!HasBuiltin) GTEST_SKIP() << "no builtin 128-bit integer on this compiler";
    for (const WideUInt128 a : Values()) {
        const auto s = static_cast<WideInt128>(a);
        for (int n = 0; n < 128; ++n) {
            SCOPED_TRACE(Hex(Of(a)) + " by " + std::to_string(n));
            EXPECT_EQ(Of(a << n), OfNative(Native(a) << n));
            EXPECT_EQ(Of(a >> n), OfNative(Native(a) >> n));
            EXPECT_EQ(Of(s << n), OfNative(Native(a) << n));  // the same bits as unsigned
            EXPECT_EQ(Of(s >> n), OfNative(Native(s) >> n));  // arithmetic
            WideUInt128 left = a, right = a;
            WideInt128 signedLeft = s, signedRight = s;
            EXPECT_EQ(Of(left <<= n), Of(a << n));
            EXPECT_EQ(Of(right >>= n), Of(a >> n));
            EXPECT_EQ(Of(signedLeft <<= n), Of(s << n));
            EXPECT_EQ(Of(signedRight >>= n), Of(s >> n));
        }
    }
}

TEST(Int128, ConversionsMatchTheBuiltin) {
    if (!HasBuiltin) GTEST_SKIP() << "no builtin 128-bit integer on this compiler";
    for (const std::uint64_t v : Values64()) {
        const auto s = static_cast<std::int64_t>(v);  // negative for the upper half
        SCOPED_TRACE(v);
        EXPECT_EQ(Of(WideUInt128(v)), OfNative(static_cast<UInt128>(v)));
        EXPECT_EQ(Of(WideUInt128(s)), OfNative(static_cast<UInt128>(s)));  // sign-extended
        EXPECT_EQ(Of(WideInt128(v)), OfNative(static_cast<Int128>(v)));
        EXPECT_EQ(Of(WideInt128(s)), OfNative(static_cast<Int128>(s)));
        EXPECT_EQ(Of(WideUInt128(static_cast<std::int32_t>(v))), OfNative(static_cast<UInt128>(static_cast<std::int32_t>(v))));
        EXPECT_EQ(Of(WideInt128(static_cast<std::uint32_t>(v))), OfNative(static_cast<Int128>(static_cast<std::uint32_t>(v))));
    }
    for (const WideUInt128 a : Values()) {
        const auto s = static_cast<WideInt128>(a);
        SCOPED_TRACE(Hex(Of(a)));
        EXPECT_EQ(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(Native(a)));
        EXPECT_EQ(static_cast<std::int64_t>(a), static_cast<std::int64_t>(Native(a)));
        EXPECT_EQ(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(Native(a)));
        EXPECT_EQ(static_cast<std::uint64_t>(s), static_cast<std::uint64_t>(Native(s)));
        EXPECT_EQ(static_cast<std::int64_t>(s), static_cast<std::int64_t>(Native(s)));
        EXPECT_EQ(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(Native(s)));
        EXPECT_EQ(static_cast<bool>(a), static_cast<bool>(Native(a)));
        EXPECT_EQ(static_cast<bool>(s), static_cast<bool>(Native(s)));
        EXPECT_EQ(static_cast<double>(a), static_cast<double>(Native(a)));
        EXPECT_EQ(static_cast<double>(s), static_cast<double>(Native(s)));
        EXPECT_EQ(Of(static_cast<WideUInt128>(s)), Of(a));
    }
}

TEST(Int128, WideMultiplyAndMulHigh64MatchTheBuiltin) {
    if (!HasBuiltin) GTEST_SKIP() << "no builtin 128-bit integer on this compiler";
    const std::vector<std::uint64_t> values = Values64();
    for (const std::uint64_t a : values)
        for (const std::uint64_t b : values) {
            SCOPED_TRACE(std::to_string(a) + " x " + std::to_string(b));
            const UInt128 product = static_cast<UInt128>(a) * b;
            EXPECT_EQ(Of(crt::WideMultiply(a, b)), OfNative(product));
            EXPECT_EQ(MulHigh64(a, b), static_cast<std::uint64_t>(product >> 64));
        }
}

// ------------------------------------------------ worked values, every build

TEST(Int128, WorkedProductsQuotientsAndRemainders) {
    const struct {
        WideUInt128 a, b, product, quotient, remainder;
    } rows[] = {
        {U(0, Ones), U(0, Ones), U(Ones - 1, 1), U(0, 1), U(0, 0)},
        {U(Top, 0), U(0, 3), U(Top, 0), U(0x2AAAAAAAAAAAAAAAu, 0xAAAAAAAAAAAAAAAAu), U(0, 2)},
        {U(Ones, Ones), U(1, 1), U(Ones - 1, Ones), U(0, Ones), U(0, 0)},
        {U(Ones, Ones), U(Top, 1), U(Top - 1, Ones), U(0, 1), U(Top - 1, Ones - 1)},
        {U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u), U(1, 1), U(Ones, 0xFEDCBA9876543210u),
         U(0, 0x0123456789ABCDEFu), U(0, 0xFDB97530ECA86421u)},
        {U(Ones, Ones), U(Ones - 1, Ones), U(1, 1), U(0, 1), U(1, 0)},
        {U(Ones - 1, Ones), U(0xFFFFFFFFu, 0xFFFFFFFFu), U(0xFFFFFFFE00000001u, 0xFFFFFFFF00000001u),
         U(0, 0x100000000u), U(0xFFFFFFFEu, 0xFFFFFFFFu)},
        {U(Top, 0), U(Top - 1, Ones), U(Top, 0), U(0, 1), U(0, 1)},
        {U(0, Ones), U(0, 0xFFFFFFFFu), U(0xFFFFFFFEu, 0xFFFFFFFF00000001u), U(0, 0x100000001u), U(0, 0)},
        {U(0xFFFFFFFFu, 0xFFFFFFFF00000000u), U(0, 0xFFFFFFFF00000001u), U(0, 0xFFFFFFFF00000000u),
         U(0, 0x100000000u), U(0, 0xFFFFFFFE00000000u)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(Of(row.a)) + " and " + Hex(Of(row.b)));
        EXPECT_EQ(Of(row.a * row.b), Of(row.product));
        EXPECT_EQ(Of(row.b * row.a), Of(row.product));
        EXPECT_EQ(Of(row.a / row.b), Of(row.quotient));
        EXPECT_EQ(Of(row.a % row.b), Of(row.remainder));
    }
    EXPECT_EQ(Of(U(Ones, Ones) + 1), Of(U(0, 0)));  // wraps, carrying through the low half
    EXPECT_EQ(Of(U(0, Ones) + 1), Of(U(1, 0)));
    EXPECT_EQ(Of(U(1, 0) - 1), Of(U(0, Ones)));
    EXPECT_EQ(Of(U(0, 0) - 1), Of(U(Ones, Ones)));
    EXPECT_EQ(Of(-U(0, 1)), Of(U(Ones, Ones)));
    EXPECT_LT(U(0, Ones), U(1, 0));
    EXPECT_GT(U(Top, 0), U(Top - 1, Ones));
}

// Whatever the values, a = (a / b) b + a % b with the remainder below the
// divisor (for the signed one: of the dividend's sign, and smaller than the
// divisor in magnitude, which makes the quotient the truncated one).
TEST(Int128, QuotientAndRemainderGiveTheDividendBack) {
    const std::vector<WideUInt128> values = Values();
    for (const WideUInt128 a : values)
        for (const WideUInt128 b : values) {
            if (b == 0) continue;
            SCOPED_TRACE(Hex(Of(a)) + " and " + Hex(Of(b)));
            const WideUInt128 q = a / b, r = a % b;
            EXPECT_LT(r, b);
            EXPECT_EQ(Of(q * b + r), Of(a));
            EXPECT_LE(q, a);
            EXPECT_LE(q * b, a);  // no wrap-around hid a wrong quotient
            const auto sa = static_cast<WideInt128>(a), sb = static_cast<WideInt128>(b);
            if (sa == S(Top, 0) && sb == -1) continue;
            const WideInt128 sq = sa / sb, sr = sa % sb;
            EXPECT_EQ(Of(sq * sb + sr), Of(sa));
            EXPECT_TRUE(sr == 0 || (sr < 0) == (sa < 0));
            const WideUInt128 magnitude = sb < 0 ? -b : b, remainderMagnitude = static_cast<WideUInt128>(sr < 0 ? -sr : sr);
            EXPECT_LT(remainderMagnitude, magnitude);
        }
}

TEST(Int128, WorkedSignedQuotientsTruncateTowardZero) {
    const struct {
        WideInt128 a, b, quotient, remainder;
    } rows[] = {
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {-7, -2, 3, -1},
        {7, 2, 3, 1},
        {S(Top, 0), 3, S(0xD555555555555555u, 0x5555555555555556u), -2},  // -2^127 / 3
        {S(Top, 0), S(1, 0), S(Ones, Top), 0},  // -2^127 / 2^64 = -2^63
        {-1, S(Top - 1, Ones), 0, -1},
        {S(Top - 1, Ones), -1, S(Top, 1), 0},
        {S(Ones, 0), S(0, 0x100000000u), S(Ones, 0xFFFFFFFF00000000u), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(Of(row.a)) + " and " + Hex(Of(row.b)));
        EXPECT_EQ(Of(row.a / row.b), Of(row.quotient));
        EXPECT_EQ(Of(row.a % row.b), Of(row.remainder));
    }
    EXPECT_LT(S(Top, 0), S(Top - 1, Ones));  // -2^127 < 2^127 - 1
    EXPECT_LT(WideInt128(-1), WideInt128(0));
    EXPECT_GT(WideInt128(1), S(Ones, Ones));
    EXPECT_EQ(Of(-S(Top, 0)), Of(S(Top, 0)));  // wraps
    EXPECT_EQ(Of(WideInt128(-3) * WideInt128(5)), Of(WideInt128(-15)));
    EXPECT_EQ(Of(WideInt128(std::numeric_limits<std::int64_t>::min()) - 1), Of(S(Ones, Top - 1)));
}

TEST(Int128, WorkedShifts) {
    EXPECT_EQ(Of(U(0, 1) << 127), Of(U(Top, 0)));
    EXPECT_EQ(Of(U(0, Ones) << 1), Of(U(1, Ones - 1)));
    EXPECT_EQ(Of(U(0, 0x0123456789ABCDEFu) << 64), Of(U(0x0123456789ABCDEFu, 0)));
    EXPECT_EQ(Of(U(0x0123456789ABCDEFu, 0) << 4), Of(U(0x123456789ABCDEF0u, 0)));
    EXPECT_EQ(Of(U(Top, 0) >> 127), Of(U(0, 1)));
    EXPECT_EQ(Of(U(1, 0) >> 1), Of(U(0, Top)));
    EXPECT_EQ(Of(U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u) >> 68), Of(U(0, 0x0123456789ABCDEu)));
    EXPECT_EQ(Of(U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u) >> 0), Of(U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u)));
    // The signed right shift brings in the sign bit.
    EXPECT_EQ(Of(S(Top, 0) >> 127), Of(S(Ones, Ones)));
    EXPECT_EQ(Of(S(Top, 0) >> 64), Of(S(Ones, Top)));
    EXPECT_EQ(Of(S(Top, 0) >> 1), Of(S(0xC000000000000000u, 0)));
    EXPECT_EQ(Of(S(Ones, 0) >> 4), Of(S(Ones, 0xF000000000000000u)));
    EXPECT_EQ(Of(S(Top - 1, Ones) >> 126), Of(S(0, 1)));
    EXPECT_EQ(Of(WideInt128(-5) << 2), Of(WideInt128(-20)));
}

TEST(Int128, WorkedConversions) {
    EXPECT_EQ(Of(WideUInt128(-1)), Of(U(Ones, Ones)));  // sign-extended, as into the builtin
    EXPECT_EQ(Of(WideUInt128(std::int32_t{-2})), Of(U(Ones, Ones - 1)));
    EXPECT_EQ(Of(WideUInt128(Ones)), Of(U(0, Ones)));
    EXPECT_EQ(Of(WideInt128(Ones)), Of(S(0, Ones)));
    EXPECT_EQ(Of(WideInt128(std::numeric_limits<std::int64_t>::min())), Of(S(Ones, Top)));
    EXPECT_EQ(static_cast<std::int64_t>(U(5, Ones)), -1);
    EXPECT_EQ(static_cast<std::uint64_t>(S(Ones, 42)), 42u);
    EXPECT_EQ(static_cast<std::uint32_t>(S(Ones, 0x1234567890u)), 0x34567890u);
    EXPECT_EQ(static_cast<std::int64_t>(WideInt128(-12345)), -12345);
    EXPECT_TRUE(static_cast<bool>(U(1, 0)));
    EXPECT_FALSE(static_cast<bool>(U(0, 0)));
    EXPECT_TRUE(static_cast<bool>(S(Top, 0)));
    EXPECT_EQ(Of(static_cast<WideInt128>(U(Top, 0)) / 2), Of(S(0xC000000000000000u, 0)));  // -2^127 / 2
}

// Correct rounding, to nearest and ties to even, wherever the value has more
// than 53 significant bits; adding the two halves as doubles would round twice.
TEST(Int128, ConversionToDoubleRoundsOnceToNearestEven) {
    const struct {
        WideUInt128 value;
        double expected;
    } rows[] = {
        {U(0, 0), 0.0},
        {U(0, Ones), 0x1p64},
        {U(1, 0), 0x1p64},
        {U(1, 1), 0x1p64},
        {U(Ones, Ones), 0x1p128},
        {U(Top - 1, Ones), 0x1p127},
        {U(0x20000000000001u, 0), 0x1p117},                        // 2^117 + 2^64: a tie, to even
        {U(0x20000000000001u, 1), 0x1.0000000000001p117},          // just above the tie
        {U(0x20000000000003u, 0), 0x1.0000000000002p117},          // a tie, to even (up)
        {U(0x20000000000002u, Ones), 0x1.0000000000001p117},       // just below the tie
        {U(0x0123456789ABCDEFu, 0xFEDCBA9876543210u), 0x1.23456789abcdfp120},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(Of(row.value)));
        EXPECT_EQ(static_cast<double>(row.value), row.expected);
        if (row.value < U(Top, 0)) {
            EXPECT_EQ(static_cast<double>(-static_cast<WideInt128>(row.value)), -row.expected);
        }
    }
    EXPECT_EQ(static_cast<double>(S(Top, 0)), -0x1p127);
    EXPECT_EQ(static_cast<double>(WideInt128(-3)), -3.0);
}

TEST(Int128, WorkedHighHalvesOfProducts) {
    const struct {
        std::uint64_t a, b, high;
    } rows[] = {
        {Ones, Ones, Ones - 1},
        {Top, 2, 1},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 32, 1},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {0x0123456789ABCDEFu, 0xFEDCBA9876543210u, 0x0121FA00AD77D742u},
        // x / d as the high half of x ceil(2^64 / d): 255 x 1000 + 254 over 255.
        {0x0101010101010102u, 255 * 1000 + 254, 1000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MulHigh64(row.a, row.b), row.high) << row.a << " x " << row.b;
        EXPECT_EQ(MulHigh64(row.b, row.a), row.high) << row.b << " x " << row.a;
        EXPECT_EQ(crt::WideMultiply(row.a, row.b).High(), row.high);
        EXPECT_EQ(crt::WideMultiply(row.a, row.b).Low(), row.a * row.b);
    }
}

// The operations are usable in constant expressions.
static_assert(WideUInt128::FromHalves(Top, 0) / 3 % 7 == WideUInt128::FromHalves(0x2AAAAAAAAAAAAAAAu, 0xAAAAAAAAAAAAAAAAu) % 7);
static_assert(MulHigh64(~std::uint64_t{0}, 2) == 1);

}  // namespace
}  // namespace orv
