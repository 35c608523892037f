// The file, pixel-array and histogram members as a host sees them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/TestSupport.h"
#include "tests/platform/TempDir.h"

namespace orv {
namespace {


struct Arrays {
    static SafeArrayPtr Bytes(const std::vector<std::uint8_t>& b) {
        SafeArrayPtr a(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(b.size())));
        if (!b.empty()) std::memcpy(a.Get()->pvData, b.data(), b.size());
        return a;
    }
};

TEST(FileMembers, ImageArrayLayoutAndRoundTrip) {
    auto c = test::NewControl();
    // 3 x 2: bytes 0..3 the top-left pixel (B, G, R, A), 12..15 the left pixel of row 2.
    std::vector<std::uint8_t> bytes(24);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
    SafeArrayPtr in = Arrays::Bytes(bytes);
    SAFEARRAY* raw = in.Get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(c->LoadFromImageArray(&raw, 3, 2, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(test::PixelAt(test::Impl(c).Engine(), 0, 1), 0x968C8278u);  // bytes 12..15 = 120,130,140,150
    SafeArrayPtr out;
    ASSERT_EQ(c->GetImageArray(out.Out()), S_OK);
    ASSERT_TRUE(out);
    ASSERT_EQ(out.Count(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Data<std::uint8_t>(), out.Data<std::uint8_t>() + 24), bytes);
}

TEST(FileMembers, GetImageArrayLeavesTheHistoryAlone) {
    auto c = test::NewControl();
    c->NewImage(10, 10);
    CImageEngine& e = test::Impl(c).Engine();
    test::MarkEdit(e, 1);
    c->Undo();
    const int current = e.Current, count = e.Count, redo = e.RedoCount;
    SafeArrayPtr out;
    c->GetImageArray(out.Out());
    ASSERT_TRUE(out);
    VARIANT_BOOL b;
    c->get_RedoEnable(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(e.Current, current);
    EXPECT_EQ(e.Count, count);
    EXPECT_EQ(e.RedoCount, redo);
    c->Redo();
    EXPECT_EQ(test::PixelAt(e, 0, 0), 1u);  // the redo chain still holds the edit

    auto fresh = test::NewControl();
    fresh->NewImage(10, 10);
    fresh->GetImageArray(out.Out());
    fresh->get_Modified(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    auto empty = test::NewControl();
    empty->GetImageArray(out.Out());
    EXPECT_FALSE(out);
}

TEST(FileMembers, FailedLoadsKeepThePresentImage) {
    auto c = test::NewControl();
    c->NewImage(12, 9);
    CImageEngine& e = test::Impl(c).Engine();
    test::MarkEdit(e, 7);
    auto unchanged = [&] {
        LONG w = 0;
        c->get_ImageWidth(&w);
        EXPECT_EQ(w, 12);
        EXPECT_EQ(test::PixelAt(e, 0, 0), 7u);
        VARIANT_BOOL b;
        c->get_UndoEnable(&b);
        EXPECT_EQ(b, VARIANT_TRUE);
    };
    VARIANT_BOOL ok = VARIANT_TRUE;
    test::TempDir dir;
    Bstr missing(dir.File("no-such-file.png"));
    c->LoadImage(missing.Get(), &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    unchanged();

    c->LoadFromImageArray(nullptr, 4, 4, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SAFEARRAY* nullArray = nullptr;
    c->LoadFromImageArray(&nullArray, 4, 4, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SafeArrayPtr shortArray = Arrays::Bytes(std::vector<std::uint8_t>(4 * 4 * 4 - 1));
    SAFEARRAY* raw = shortArray.Get();
    c->LoadFromImageArray(&raw, 4, 4, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SafeArrayPtr tiny = Arrays::Bytes(std::vector<std::uint8_t>(4));
    raw = tiny.Get();
    c->LoadFromImageArray(&raw, 1, 1, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    unchanged();
}

TEST(FileMembers, SaveAndLoadThroughTheMembers) {
    test::TempDir dir;
    auto c = test::NewControl();
    VARIANT_BOOL ok = VARIANT_TRUE;
    Bstr path(dir.File("saved.png"));
    c->SaveImage(path.Get(), 4, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);  // no image
    c->put_BitmapBackColor(0x00336699u);
    c->NewImage(20, 10);
    test::MarkEdit(test::Impl(c).Engine(), 0xFF010203u);
    c->put_JpegQuality(150);
    LONG q = 0;
    c->get_JpegQuality(&q);
    EXPECT_EQ(q, 100);
    c->put_JpegQuality(-5);
    c->get_JpegQuality(&q);
    EXPECT_EQ(q, 0);
    c->SaveImage(path.Get(), 5, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_FALSE(std::filesystem::exists(dir.File("saved.png")));
    c->SaveImage(path.Get(), 4, &ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
    VARIANT_BOOL modified = VARIANT_TRUE;
    c->get_Modified(&modified);
    EXPECT_EQ(modified, VARIANT_FALSE);

    auto other = test::NewControl();
    other->LoadImage(path.Get(), &ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(test::AllPixels(test::Impl(other).Engine()), test::AllPixels(test::Impl(c).Engine()));
    VARIANT_BOOL b;
    other->get_UndoEnable(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    other->get_Modified(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
}

TEST(FileMembers, HistogramArrays) {
    auto c = test::NewControl();
    SafeArrayPtr h;
    for (auto get : {&ITavlen::GetRHistogram, &ITavlen::GetGHistogram, &ITavlen::GetBHistogram, &ITavlen::GetLHistogram}) {
        ((*c.Get()).*get)(h.Out());
        EXPECT_FALSE(h);  // no image
    }
    c->NewImage(10, 10);
    c->GetRHistogram(h.Out());
    ASSERT_TRUE(h);
    ASSERT_EQ(h.Count(), 256u);
    EXPECT_EQ(h.Data<LONG>()[255], 100);
    EXPECT_EQ(h.Data<LONG>()[0], 0);
    VARIANT_BOOL b;
    c->get_UndoEnable(&b);
    EXPECT_EQ(b, VARIANT_FALSE);  // reading changes no history
}

TEST(FileMembers, GeometryMembers) {
    auto c = test::NewControl();
    c->NewImage(30, 20);
    c->RotateFlip(1);
    LONG w = 0, h = 0;
    c->get_ImageWidth(&w);
    c->get_ImageHeight(&h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 30);
    c->ScaleImage(0.5, 0.5);
    c->get_ImageWidth(&w);
    EXPECT_EQ(w, 10);
    c->Undo();
    c->Undo();
    c->get_ImageWidth(&w);
    EXPECT_EQ(w, 30);
}

}  // namespace
}  // namespace orv
