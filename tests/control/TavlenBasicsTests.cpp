/*
 * Exercises the control through its ITavlen interface: colour conversion, reference counts, image
 * history, colour properties, the update flag and zoom. State that the interface does not expose
 * is read from the implementation behind it, through test::Impl, whose engine holds colours as
 * ARGB. Each control test builds its own control and gives it no window, so results come from
 * getters and engine pixels, not from a rendered view.
 */
#include <gtest/gtest.h>

#include "tests/TestSupport.h"

namespace orv {
namespace {

TEST(OleColor, Conversions) {
    struct Case {
        OLE_COLOR in;
        std::uint32_t stored;
        OLE_COLOR out;
    };
    for (const Case& c : {Case{0x00FF0000u, 0xFF0000FFu, 0x00FF0000u},   // OLE blue
                          Case{0x80000005u, 0xFF050000u, 0x00000005u},   // system-colour index: top byte ignored
                          Case{0x00123456u, 0xFF563412u, 0x00123456u}, Case{0u, 0xFF000000u, 0u}}) {
        // Red and blue change places and alpha becomes FF: 0x00123456 holds blue 12, green 34, red
        // 56 and is stored as 0xFF563412.
        EXPECT_EQ(ArgbFromOleColor(c.in), c.stored);
        EXPECT_EQ(OleColorFromArgb(c.stored), c.out);
    }
    EXPECT_EQ(OleColorFromArgb(0x12345678u), 0x00785634u);  // alpha dropped on output
}

TEST(Tavlen, QueryInterfaceAndReferenceCounts) {
    ITavlen* raw = CTavlen::Create();
    ASSERT_NE(raw, nullptr);
    void* p = nullptr;
    EXPECT_EQ(raw->QueryInterface(IID_IDispatch, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(raw));
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(raw->QueryInterface(IID_ITavlen, &p), S_OK);
    EXPECT_EQ(raw->QueryInterface(CLSID_Tavlen, &p), E_NOINTERFACE);
    // p still held the pointer from the last successful query, so null here shows that a refused
    // query clears it.
    EXPECT_EQ(p, nullptr);
    // Create gives one reference and the three successful queries add one each, four in all; the
    // refused query adds none.
    EXPECT_EQ(raw->Release(), 3u);
    EXPECT_EQ(raw->Release(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(raw->Release(), 0u);
}

TEST(Tavlen, HistoryMembers) {
    auto c = test::NewControl();
    VARIANT_BOOL b = 0;
    LONG n = -1;
    c->get_IsEmpty(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->get_ImageWidth(&n);
    EXPECT_EQ(n, 0);
    // A width of 3 is refused although the height is 100, and the history stays empty.
    c->NewImage(3, 100);
    c->get_IsEmpty(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->put_BitmapBackColor(0x000000FFu);  // red
    c->NewImage(30, 20);
    c->get_ImageWidth(&n);
    EXPECT_EQ(n, 30);
    c->get_ImageHeight(&n);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(test::PixelAt(test::Impl(c).Engine(), 29, 19), 0xFFFF0000u);
    c->put_BitmapBackColor(0x00FF0000u);  // the present image keeps its colour
    EXPECT_EQ(test::PixelAt(test::Impl(c).Engine(), 0, 0), 0xFFFF0000u);
    c->get_Modified(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    test::MarkEdit(test::Impl(c).Engine(), 1);
    c->get_Modified(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->get_UndoEnable(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->Undo();
    c->get_RedoEnable(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->get_UndoEnable(&b);
    // The image itself is no undo step: with its single edit undone, nothing is left to undo.
    EXPECT_EQ(b, VARIANT_FALSE);
    c->Redo();
    EXPECT_EQ(test::PixelAt(test::Impl(c).Engine(), 0, 0), 1u);
    c->Empty();
    c->get_IsEmpty(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    c->get_ImageHeight(&n);
    EXPECT_EQ(n, 0);
}

TEST(Tavlen, ColourPropertiesRoundTrip) {
    auto c = test::NewControl();
    OLE_COLOR v = 0;
    c->get_BackColor1(&v);
    EXPECT_EQ(v, 0x8B0000u);
    c->get_FrameColor(&v);
    EXPECT_EQ(v, 0xD3D3D3u);
    c->get_BitmapBackColor(&v);
    EXPECT_EQ(v, 0xFFFFFFu);
    c->put_BackColor1(0x80000005u);
    c->get_BackColor1(&v);
    EXPECT_EQ(v, 0x5u);
    c->put_FrameColor(0x01020304u);
    c->get_FrameColor(&v);
    EXPECT_EQ(v, 0x020304u);
    // Blue 02, green 03 and red 04 are stored in reverse order, and the top byte 01 gives way to
    // alpha FF.
    EXPECT_EQ(test::Impl(c).Engine().FrameColor, 0xFF040302u);
}

TEST(Tavlen, BeginUpdateIsAFlagNotACounter) {
    auto c = test::NewControl();
    c->BeginUpdate();
    c->BeginUpdate();
    c->NewImage(10, 10);
    c->EndUpdate();
    // Without a window nothing renders, but the flag is down again: a later
    // BeginUpdate/EndUpdate pair is not needed to bring refreshes back.
    EXPECT_EQ(test::Impl(c).RenderCount(), 0u);
    VARIANT_BOOL b;
    c->get_IsEmpty(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(Tavlen, ZoomMembers) {
    auto c = test::NewControl();
    DOUBLE z = 0;
    c->get_Zoom(&z);
    EXPECT_EQ(z, 1.0);
    c->ZoomIn();
    c->get_Zoom(&z);
    EXPECT_DOUBLE_EQ(z, 1.1);
    c->ZoomOut();
    c->ZoomOut();
    c->ActialSize();
    c->get_Zoom(&z);
    // One step in and two out leave a zoom below 1, so an exact 1.0 can only come from the reset.
    EXPECT_EQ(z, 1.0);
    c->NewImage(100, 100);
    c->ZoomToFit();  // no window yet: nothing to fit into
    c->get_Zoom(&z);
    EXPECT_EQ(z, 1.0);
    test::Impl(c).Engine().SetViewSize(208, 308);
    c->ZoomToFit();
    c->get_Zoom(&z);
    // The result matches 8 pixels kept free: (208 - 8) / 100 = 2, while the height alone would
    // allow (308 - 8) / 100 = 3. The smaller ratio wins.
    EXPECT_DOUBLE_EQ(z, 2.0);
}

}  // namespace
}  // namespace orv
