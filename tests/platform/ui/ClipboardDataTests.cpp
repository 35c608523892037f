// Reading a format in place, and the packed DIB of an RGB24 bitmap with the
// clipboard's spare bytes after the rows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Clipboard.h"

namespace orv::ui {
namespace {

// A clipboard that can only copy its data out: ReadData falls back on GetData.
class CopyingClipboard final : public Clipboard {
public:
    bool Open() override { return !m_open && (m_open = true); }
    bool Close() override { return m_open && !(m_open = false); }
    bool IsOpen() const override { return m_open; }
    bool Empty() override { return m_open; }
    bool SetData(unsigned, std::vector<std::uint8_t>) override { return false; }
    bool GetData(unsigned format, std::vector<std::uint8_t>& data) const override {
        if (!m_open || format != CF_DIB) return false;
        data = {4, 5, 6};
        return true;
    }
    bool IsFormatAvailable(unsigned format) const override { return format == CF_DIB; }

private:
    bool m_open = false;
};

TEST(ClipboardData, ReadDataHandsOverTheBytesOnlyWhileOpen) {
    MemoryClipboard memory;
    CopyingClipboard copying;
    ASSERT_TRUE(memory.Put(CF_DIB, {4, 5, 6}));
    for (Clipboard* clip : {static_cast<Clipboard*>(&memory), static_cast<Clipboard*>(&copying)}) {
        int calls = 0;
        std::vector<std::uint8_t> seen;
        const auto read = [&](const std::uint8_t* data, std::size_t size) {
            ++calls;
            seen.assign(data, data + size);
        };
        EXPECT_FALSE(clip->ReadData(CF_DIB, read));  // not open
        ASSERT_TRUE(clip->Open());
        EXPECT_FALSE(clip->ReadData(CF_TEXT, read));
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(clip->ReadData(CF_DIB, read));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, (std::vector<std::uint8_t>{4, 5, 6}));
        clip->Close();
    }
}

TEST(ClipboardData, AnRgb24BitmapPacksAsItsArgbTwinWithSpareBytesAfterTheRows) {
    // 5 pixels: 15 bytes a row and one of padding.
    auto argb = img::Bitmap::Create(5, 3);
    auto rgb = img::Bitmap::Create(5, 3, img::PixelFormat::Rgb24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::uint32_t v = 0xFF000000u | static_cast<std::uint32_t>(x * 50) << 16 | static_cast<std::uint32_t>(y * 90) << 8 | 7;
            argb->SetPixel(x, y, v);
            rgb->SetPixel(x, y, v);
        }
    std::vector<std::uint8_t> expected = PackDib24(*argb);
    ASSERT_EQ(expected.size(), 40u + 3 * 16);
    const std::vector<std::uint8_t> packed = PackDib24(*rgb, 4);
    expected.resize(expected.size() + 4, 0);
    EXPECT_EQ(packed, expected);
}

}  // namespace
}  // namespace orv::ui
