#include <gtest/gtest.h>

#include "platform/com/ComTypes.h"
#include "platform/crt/Crt.h"

namespace orv {
namespace {

TEST(Crt, RandFollowsTheIsoRecurrenceFromSeedOne) {
    crt::SeedRand(1);
    // next = next * 1103515245 + 12345; value = (next / 65536) % 32768
    EXPECT_EQ(crt::Rand(), 16838);
    EXPECT_EQ(crt::Rand(), 5758);
    EXPECT_EQ(crt::Rand(), 10113);
    crt::SeedRand(1);
    int maxSeen = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = crt::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        maxSeen = std::max(maxSeen, v);
    }
    EXPECT_GT(maxSeen, 32700);
}

TEST(Crt, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t a, b, c, expected;
    };
    for (const Case& k : {Case{8, 5, 100, 0}, Case{10, 5, 100, 1}, Case{9, 5, 100, 0}, Case{-10, 5, 100, -1},
                          Case{10, -5, 100, -1}, Case{7, 1, 2, 4}, Case{-7, 1, 2, -4}, Case{2, 1, 3, 1},
                          Case{1, 1, 3, 0}, Case{0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, Case{0x40000000, 4, 1, -1},
                          Case{5, 5, 0, -1}})
        EXPECT_EQ(crt::MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST(Com, BstrIsLengthPrefixedUtf16) {
    BSTR s = SysAllocString(u"Grüße");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(Utf8FromBstr(s), "Grüße");
    SysFreeString(s);
    BSTR withZero = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(withZero), 3u);
    SysFreeString(withZero);
    EXPECT_EQ(SysStringLen(nullptr), 0u);  // null is the empty string
    EXPECT_EQ(Utf8FromBstr(nullptr), "");
    Bstr emoji("a\xF0\x9F\x98\x80");  // a surrogate pair survives the round trip
    EXPECT_EQ(SysStringLen(emoji.Get()), 3u);
    EXPECT_EQ(emoji.Utf8(), "a\xF0\x9F\x98\x80");
}

TEST(Com, SafeArrayVectors) {
    SafeArrayPtr a(SafeArrayCreateVector(VT_I4, 0, 256));
    ASSERT_TRUE(a);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(SafeArrayGetLBound(a.Get(), 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a.Get(), 1, &hi), S_OK);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    EXPECT_EQ(SafeArrayGetUBound(a.Get(), 2, &hi), DISP_E_BADINDEX);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a.Get(), &data), S_OK);
    EXPECT_EQ(static_cast<LONG*>(data)[255], 0);
    SafeArrayUnaccessData(a.Get());
    VARTYPE vt = 0;
    SafeArrayGetVartype(a.Get(), &vt);
    EXPECT_EQ(vt, VT_I4);
    SafeArrayPtr empty(SafeArrayCreateVector(VT_UI1, 0, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(SafeArrayGetUBound(empty.Get(), 1, &hi), S_OK);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 4), nullptr);
}

TEST(Com, VariantClearFreesWhatItOwns) {
    Variant v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"owned");
    VariantClear(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, 10);
    // The destructor clears; the sanitizer build reports a leak if it does not.
}

// A class id as the registry writes it reads back to the same GUID, in
// either case of digits; anything else of the same length or close to it is refused.
TEST(Com, GuidTextReadsBack) {
    const GUID g = {0x6C1E0A54, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};
    GUID read{};
    ASSERT_TRUE(GuidFromString(GuidToString(g), &read));
    EXPECT_EQ(read, g);
    ASSERT_TRUE(GuidFromString("{6c1e0a54-3b7d-4e29-9a1f-520d8b4417c3}", &read));
    EXPECT_EQ(read, g);
    const GUID high = {0xFFFFFFFF, 0xFFFF, 0x0001, {0x80, 0, 0, 0, 0, 0, 0, 0xFE}};
    ASSERT_TRUE(GuidFromString(GuidToString(high), &read));
    EXPECT_EQ(read, high);
    for (const char* bad : {"6C1E0A54-3B7D-4E29-9A1F-520D8B4417C3", "{6C1E0A54-3B7D-4E29-9A1F-520D8B4417C}",
                            "{6C1E0A54-3B7D-4E29-9A1F-520D8B4417C3} ", "{6C1E0A54-3B7D-4E29-9A1F520D8B4417C3A}",
                            "{6C1E0A54-3B7D-4E29-9A1F-520D8B4417G3}", "{6C1E0A5403B7D-4E29-9A1F-520D8B4417C3}", ""}) {
        EXPECT_FALSE(GuidFromString(bad, &read)) << bad;
    }
    EXPECT_FALSE(GuidFromString(GuidToString(g), nullptr));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(Crt, StreamsJumpToTheSameValuesAsTheSharedGenerator) {
    crt::SeedRand(12345);
    std::vector<int> shared(1000);
    for (int& v : shared) v = crt::Rand();
    const int after = crt::Rand();

    crt::SeedRand(12345);
    crt::RandStream whole = crt::TakeRand(1000);
    EXPECT_EQ(crt::Rand(), after);  // the shared generator moved past the share
    for (std::uint64_t skip : {0u, 1u, 2u, 3u, 7u, 64u, 999u}) {
        crt::RandStream s = whole;
        s.Skip(skip);
        EXPECT_EQ(s(), shared[skip]) << skip;
    }
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(whole(), shared[static_cast<std::size_t>(k)]);
}

}  // namespace
}  // namespace orv
