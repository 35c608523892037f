// The text drawings of the control's bitmaps, and what makes a bitmap's
// content version move on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/imaging/Graphics.h"
#include "platform/ui/Pictures.h"

namespace orv {
namespace {

TEST(Pictures, ADrawingBecomesItsColours) {
    // The text mixes both line endings and puts a comment and an empty line between the parts, so
    // the parser must cope with each of them.
    const char* text =
        "orvanta-picture 1\r\n"
        "# a comment\n"
        "size 3 2\n"
        "colour . 000000\n"
        "colour X ff8001\n"
        "\n"
        "X.X\n"
        "..X\n";
    ui::PictureImage p;
    ASSERT_TRUE(ui::ParsePicture(text, p));
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.Height, 2);
    // Row by row, as 0xRRGGBB with a zero top byte: X.X and then ..X.
    EXPECT_EQ(p.Rgb, (std::vector<std::uint32_t>{0xFF8001, 0, 0xFF8001, 0, 0, 0xFF8001}));
    std::unique_ptr<img::Bitmap> b = ui::PictureBitmap(p);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Format(), img::PixelFormat::Rgb24);
    std::uint32_t v = 0;
    b->GetPixel(2, 1, &v);
    // The last X of the second row, now with the alpha of 255 that an RGB24 pixel reads back with.
    EXPECT_EQ(v, 0xFFFF8001u);
}

// Each text must fail with its exact message, so a refusal for another reason doesn't count. Sizes
// of 0 and 5000 give the same message as a missing size line, not the one for a size line that
// can't be read.
TEST(Pictures, WhatIsNotADrawingIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "not a picture file"},
        {"orvanta-cursor 1\nsize 1 1\n", "not a picture file"},
        {"orvanta-picture 1\ncolour . 000000\n.\n", "rows do not match the size"},
        {"orvanta-picture 1\nsize 2 1\ncolour . 000000\n.\n", "a row of the wrong width: ."},
        {"orvanta-picture 1\nsize 1 2\ncolour . 000000\n.\n", "rows do not match the size"},
        {"orvanta-picture 1\nsize 1 1\ncolour . 000000\nX\n", "no colour for 'X'"},
        {"orvanta-picture 1\nsize 1 1\ncolour . 00000G\n.\n", "bad colour line: colour . 00000G"},
        {"orvanta-picture 1\nsize 1 1\ncolour .. 000000\n.\n", "bad colour line: colour .. 000000"},
        {"orvanta-picture 1\nsize one 1\n", "bad size line: size one 1"},
        {"orvanta-picture 1\nsize 0 1\ncolour . 000000\n", "rows do not match the size"},
        {"orvanta-picture 1\nsize 5000 1\ncolour . 000000\n.\n", "rows do not match the size"},
    };
    for (const auto& [text, why] : cases) {
        ui::PictureImage p;
        // A marker that no case has as its width: ParsePicture may write to p only when it
        // succeeds.
        p.Width = 7;
        std::string error;
        EXPECT_FALSE(ui::ParsePicture(text, p, &error)) << text;
        EXPECT_EQ(error, why) << text;
        EXPECT_EQ(p.Width, 7) << "left untouched";
    }
}

TEST(ContentVersion, MovesOnWithEveryWayOfWritingAndOnlyThen) {
    std::unique_ptr<img::Bitmap> b = img::Bitmap::Create(8, 8);
    std::unique_ptr<img::Bitmap> other = img::Bitmap::Create(8, 8);
    std::uint64_t v = b->ContentVersion();
    // Two fresh bitmaps of equal size and content still differ, so a version also tells bitmaps
    // apart.
    EXPECT_NE(v, other->ContentVersion());
    EXPECT_EQ(b->ContentVersion(), v);

    // Reading changes nothing.
    std::uint32_t pixel = 0;
    b->GetPixel(1, 1, &pixel);
    // Bits() is called through a const reference because on a non-const bitmap it counts as a
    // write, as the table below expects.
    const img::Bitmap& readOnly = *b;
    EXPECT_NE(readOnly.Bits(), nullptr);
    img::BitmapData data{};
    ASSERT_EQ(b->LockBits(img::LockMode::Read, img::PixelFormat::Argb32, &data), img::Status::Ok);
    b->UnlockBits(&data);
    img::Graphics(other.get()).DrawImage(*b, img::Rect{0, 0, 4, 4});
    EXPECT_EQ(b->ContentVersion(), v);

    // The entries run in this order on the same bitmap, each starting from what the one before it
    // left.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"SetPixel", [&] { b->SetPixel(0, 0, 1); }},
        {"writable bits", [&] { b->Bits()[0] = 2; }},
        {"a lock for writing", [&] {
             // Nothing is written through the lock: taking it for writing and releasing it must be
             // enough to move the version.
             b->LockBits(img::LockMode::Write, img::PixelFormat::Rgb24, &data);
             b->UnlockBits(&data);
         }},
        {"a draw into it", [&] { img::Graphics(b.get()).FillRectangle(0xFF00FF00u, img::Rect{0, 0, 2, 2}); }},
        {"a turn", [&] { b->RotateFlip(1); }},
        {"a swap", [&] { img::Bitmap::SwapBits(*b, *other); }},
    };
    for (const auto& [what, write] : writes) {
        write();
        const std::uint64_t now = b->ContentVersion();
        // Only a difference is required, not a larger number.
        EXPECT_NE(now, v) << what;
        // Asking again gives the same value, so the version moves with the write and not with the
        // question.
        EXPECT_EQ(b->ContentVersion(), now) << what;
        // The next write is measured against the version just before it, not against the first
        // one.
        v = now;
    }
}

}  // namespace
}  // namespace orv
