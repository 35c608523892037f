#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/CodecFormats.h"

namespace orv::img {
namespace {

// The decoders' row conversions at every instruction set, for widths around
// every vector step and a long row, against the byte order written out.
TEST(CodecRows, RgbAndRgbaRowsBecomeArgb32AtEveryLevel) {
    std::mt19937 gen(5);
    for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512}) {
        simd::ScopedLevel cap(level);
        for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 64, 1001}) {
            for (const int channels : {3, 4}) {
                std::vector<std::uint8_t> in(static_cast<std::size_t>(width) * channels);
                for (auto& b : in) b = static_cast<std::uint8_t>(gen());
                // One guard pixel past the row must stay untouched.
                std::vector<std::uint8_t> out(static_cast<std::size_t>(width + 1) * 4, 0xA5);
                if (channels == 3)
                    codec::RgbRowToArgb(in.data(), out.data(), width);
                else
                    codec::RgbaRowToArgb(in.data(), out.data(), width);
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* s = in.data() + static_cast<std::size_t>(x) * channels;
                    const std::uint8_t want[4] = {s[2], s[1], s[0], channels == 4 ? s[3] : std::uint8_t{255}};
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(out[static_cast<std::size_t>(x) * 4 + c], want[c])
                            << "level " << static_cast<int>(level) << " width " << width << " channels " << channels
                            << " pixel " << x;
                }
                for (int c = 0; c < 4; ++c) EXPECT_EQ(out[static_cast<std::size_t>(width) * 4 + c], 0xA5);
            }
        }
    }
}

}  // namespace
}  // namespace orv::img
