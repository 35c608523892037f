// ApplyRotation: one history step holding the image turned through the
// rotated preview's transform for the image's own rectangle.
#include <gtest/gtest.h>

#include "engine/Rotation.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

std::uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((x * 37) & 0xFF) << 16 |
           static_cast<std::uint32_t>((y * 53) & 0xFF) << 8 | static_cast<std::uint32_t>((x * y) & 0xFF);
}

TEST(ApplyRotation, OneStepThatUndoRestores) {
    CImageEngine e;
    test::LoadPixels(e, 61, 40, Pattern);
    const std::vector<std::uint32_t> before = test::AllPixels(e);
    e.RotateAngle = 30.0f;
    ASSERT_TRUE(e.ApplyRotation());
    EXPECT_EQ(e.Count, 2);
    EXPECT_EQ(e.CurrentWidth(), 61);
    EXPECT_EQ(e.CurrentHeight(), 40);
    EXPECT_NE(test::AllPixels(e), before);
    EXPECT_TRUE(e.Modified);
    e.Undo();
    EXPECT_EQ(test::AllPixels(e), before);
}

TEST(ApplyRotation, NoImageNoStep) {
    CImageEngine e;
    EXPECT_FALSE(e.ApplyRotation());
    EXPECT_EQ(e.Count, 0);
}

TEST(ApplyRotation, AtAngleZeroTheImageIsDrawnOntoItselfUnchanged) {
    CImageEngine e;
    test::LoadPixels(e, 33, 20, [](int x, int y) { return Pattern(x, y) & (x % 3 ? 0xFFFFFFFFu : 0x80FFFFFFu); });
    const std::vector<std::uint32_t> before = test::AllPixels(e);
    e.RotateAngle = 0.0f;
    ASSERT_TRUE(e.ApplyRotation());
    EXPECT_EQ(e.Count, 2);
    EXPECT_TRUE(e.UndoEnable());
    // Opaque pixels stay; half-transparent ones are the pixel laid over itself.
    const std::vector<std::uint32_t> after = test::AllPixels(e);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], img::BlendSourceOver(before[i], before[i])) << i;
}

// Turned and enlarged, the image leaves no pixel of its old frame uncovered:
// drawn over nothing through the same transform, every pixel comes out opaque.
// (Sides of even length: for an odd side the turn's centre, which is whole,
// lies half a pixel from the centre of the enlargement, and a clockwise turn
// leaves a pixel or more at the top-right corner uncovered.)
TEST(ApplyRotation, TheTurnedImageCoversTheWholeFrame) {
    for (const auto& [w, h] : {std::pair{80, 50}, {50, 80}, {64, 64}, {334, 18}, {4, 300}}) {
        std::unique_ptr<img::Bitmap> source = img::Bitmap::Create(w, h);
        img::Graphics(source.get()).Clear(0xFF336699u);
        for (const float angle : {-45.0f, -30.0f, -7.0f, -1.0f, 1.0f, 12.0f, 30.0f, 45.0f}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(angle));
            std::unique_ptr<img::Bitmap> target = img::Bitmap::Create(w, h);
            img::Graphics g(target.get());
            g.SetClip(img::Rect{0, 0, w, h});
            g.SetTransform(RotatedPreviewTransform(ViewRect{0, 0, w, h}, angle));
            g.DrawImage(*source, img::Rect{0, 0, w, h});
            int uncovered = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t v = 0;
                    target->GetPixel(x, y, &v);
                    if (v != 0xFF336699u) ++uncovered;
                }
            EXPECT_EQ(uncovered, 0);
        }
    }
}

TEST(ApplyRotation, TheSameOnOneCoreAsOnAll) {
    std::vector<std::uint32_t> results[2];
    for (int run = 0; run < 2; ++run) {
        const img::ScopedMaxThreads threads(run == 0 ? 1 : 0);
        CImageEngine e;
        test::LoadPixels(e, 517, 389, Pattern);
        e.RotateAngle = 23.0f;
        ASSERT_TRUE(e.ApplyRotation());
        results[run] = test::AllPixels(e);
    }
    EXPECT_EQ(results[0], results[1]);
}

// The turn stretches the image over its rectangle through the preview's
// transform, as the view draws the preview in the image's rectangle.
TEST(ApplyRotation, IsThePreviewsTransformForTheImagesRectangle) {
    CImageEngine e;
    test::LoadPixels(e, 90, 64, Pattern);
    std::unique_ptr<img::Bitmap> expected = img::Bitmap::Create(90, 64);
    std::memcpy(expected->Bits(), e.CurrentImage()->Bits(), expected->ByteSize());
    {
        std::unique_ptr<img::Bitmap> copy = img::Bitmap::Create(90, 64);
        std::memcpy(copy->Bits(), expected->Bits(), copy->ByteSize());
        img::Graphics g(expected.get());
        g.SetClip(img::Rect{0, 0, 90, 64});
        g.SetTransform(RotatedPreviewTransform(ViewRect{0, 0, 90, 64}, -12.0f));
        g.DrawImage(*copy, img::Rect{0, 0, 90, 64});
    }
    e.RotateAngle = -12.0f;
    ASSERT_TRUE(e.ApplyRotation());
    EXPECT_EQ(std::memcmp(e.CurrentImage()->Bits(), expected->Bits(), expected->ByteSize()), 0);
}

}  // namespace
}  // namespace orv
