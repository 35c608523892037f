// The pen, brush and font members of the control: what each put accepts,
// what it changes and when it refreshes the view.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/Codecs.h"
#include "tests/TestSupport.h"
#include "tests/platform/TempDir.h"
#include "tests/tracks/TextureFiles.h"

namespace orv {
namespace {

// Calls a string getter through a member pointer. The getter hands over a BSTR that the caller
// must free, so the text is copied to UTF-8 first. EXPECT is used because gtest's ASSERT macros
// cannot stand in a function that returns a value.
std::string GetString(HRESULT (ORV_STDCALL ITavlen::*get)(BSTR*), ITavlen* c) {
    BSTR s = nullptr;
    EXPECT_EQ((c->*get)(&s), S_OK);
    std::string out = Utf8FromBstr(s);
    SysFreeString(s);
    return out;
}

// The same for plain values; T follows from the getter, for example LONG, BYTE or OLE_COLOR. v
// starts at zero, so a getter that fails without writing still gives a defined result.
template <class T>
T Get(HRESULT (ORV_STDCALL ITavlen::*get)(T*), ITavlen* c) {
    T v{};
    EXPECT_EQ((c->*get)(&v), S_OK);
    return v;
}

// Counts the refresh requests each put makes. No window is needed, since requests are counted even
// when nothing is rendered.
TEST(ToolMembers, EachPutRefreshesByItsOwnRule) {
    struct Row {
        const char* what;
        // The current tool's code: 0 stands for no tool and 14 for the text tool, as the row names
        // show.
        std::int32_t paintStatus;
        std::function<HRESULT(ITavlen*)> put;
        std::uint64_t refreshes;
    };
    // Pen members, brush colours, brush transparency, the texture name and the font index refresh
    // with no tool active. The brush style and its kinds need some tool, font size and font styles
    // need the text tool, and SetupFontByName does not refresh even then. Only an ignored pen
    // width suppresses its refresh: brush style -1, hatch 53, gradient 4 and font size 7 are
    // refused as values too, yet still count one.
    const Row rows[] = {
        {"PenWidth 3", 0, [](ITavlen* c) { return c->put_PenWidth(3); }, 1},
        {"PenWidth 0 (ignored)", 0, [](ITavlen* c) { return c->put_PenWidth(0); }, 0},
        {"PenWidth 9 (ignored)", 5, [](ITavlen* c) { return c->put_PenWidth(9); }, 0},
        {"PenStyle 5", 0, [](ITavlen* c) { return c->put_PenStyle(5); }, 1},
        {"PenColor", 0, [](ITavlen* c) { return c->put_PenColor(0x00FF00); }, 1},
        {"PenTransparency", 0, [](ITavlen* c) { return c->put_PenTransparency(0); }, 1},
        {"BrushStyle without a tool", 0, [](ITavlen* c) { return c->put_BrushStyle(2); }, 0},
        {"BrushStyle with a tool", 1, [](ITavlen* c) { return c->put_BrushStyle(2); }, 1},
        {"BrushStyle -1 with a tool", 11, [](ITavlen* c) { return c->put_BrushStyle(-1); }, 1},
        {"BrushStyle -1 without a tool", 0, [](ITavlen* c) { return c->put_BrushStyle(-1); }, 0},
        {"BrushHatchStyle 53 with a tool", 8, [](ITavlen* c) { return c->put_BrushHatchStyle(53); }, 1},
        {"BrushHatchStyle without a tool", 0, [](ITavlen* c) { return c->put_BrushHatchStyle(3); }, 0},
        {"BrushGradientStyle 4 with a tool", 1, [](ITavlen* c) { return c->put_BrushGradientStyle(4); }, 1},
        {"BrushGradientStyle without a tool", 0, [](ITavlen* c) { return c->put_BrushGradientStyle(1); }, 0},
        {"BrushTextureStyle with a tool", 21, [](ITavlen* c) { return c->put_BrushTextureStyle(2); }, 1},
        {"BrushTextureStyle without a tool", 0, [](ITavlen* c) { return c->put_BrushTextureStyle(2); }, 0},
        {"BrushColor1", 0, [](ITavlen* c) { return c->put_BrushColor1(0x123456); }, 1},
        {"BrushColor2", 0, [](ITavlen* c) { return c->put_BrushColor2(0x123456); }, 1},
        {"BrushTransparency", 0, [](ITavlen* c) { return c->put_BrushTransparency(7); }, 1},
        {"TextureFileName", 0, [](ITavlen* c) { Bstr n("ab"); return c->put_TextureFileName(n.Get()); }, 1},
        {"FontIndex", 0, [](ITavlen* c) { return c->put_FontIndex(-3); }, 1},
        {"SetupFontByName", 14, [](ITavlen* c) { Bstr n("Liberation Sans"); VARIANT_BOOL r; return c->SetupFontByName(n.Get(), &r); }, 0},
        {"FontSize with the text tool", 14, [](ITavlen* c) { return c->put_FontSize(30); }, 1},
        {"FontSize 7 with the text tool", 14, [](ITavlen* c) { return c->put_FontSize(7); }, 1},
        {"FontSize with another tool", 1, [](ITavlen* c) { return c->put_FontSize(30); }, 0},
        {"FontStyleBold with the text tool", 14, [](ITavlen* c) { return c->put_FontStyleBold(VARIANT_TRUE); }, 1},
        {"FontStyleItalic without the text tool", 0, [](ITavlen* c) { return c->put_FontStyleItalic(VARIANT_TRUE); }, 0},
        {"FontStyleUnderline with the text tool", 14, [](ITavlen* c) { return c->put_FontStyleUnderline(VARIANT_TRUE); }, 1},
        {"FontStyleStrikeout with another tool", 13, [](ITavlen* c) { return c->put_FontStyleStrikeout(VARIANT_TRUE); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new control for each row keeps the settings and the count of one put out of the next.
        auto c = test::NewControl();
        test::Impl(c).SetPaintStatusForTests(row.paintStatus);
        // Read after the tool is set, so the difference below belongs to the put alone.
        const std::uint64_t before = test::Impl(c).UpdateRequests();
        EXPECT_EQ(row.put(c.Get()), S_OK);
        EXPECT_EQ(test::Impl(c).UpdateRequests() - before, row.refreshes);
    }
}

TEST(ToolMembers, PenWidthOutsideOneToEightChangesNothingNotEvenThePen) {
    auto c = test::NewControl();
    PenSettings& pen = test::Impl(c).Pen();
    // Kept to compare identity: a refused width must leave the very same pen object in place, not
    // an equal one built anew.
    const img::Pen* built = pen.Pen.get();
    ASSERT_NE(built, nullptr);
    for (LONG w : {0, 9, -1}) {
        c->put_PenWidth(w);
        EXPECT_EQ(Get(&ITavlen::get_PenWidth, c.Get()), 1);
        EXPECT_EQ(pen.Pen.get(), built);
    }
    for (LONG w : {1, 8}) {
        c->put_PenWidth(w);
        EXPECT_EQ(Get(&ITavlen::get_PenWidth, c.Get()), w);
        // The pen is fetched again through the settings, because an accepted width may replace the
        // object that built points to.
        ASSERT_NE(pen.Pen, nullptr);
        EXPECT_EQ(pen.Pen->Width(), static_cast<float>(w));
    }
}

TEST(ToolMembers, PenStyleFiveRemovesThePenAndZeroBringsItBack) {
    auto c = test::NewControl();
    PenSettings& pen = test::Impl(c).Pen();
    c->put_PenStyle(5);
    EXPECT_EQ(Get(&ITavlen::get_PenStyle, c.Get()), 5);
    // Style 5 is stored like any other style, but it is expressed as a null pen, so code that uses
    // the pen must accept null.
    EXPECT_EQ(pen.Pen, nullptr);
    c->put_PenStyle(0);
    ASSERT_NE(pen.Pen, nullptr);
    c->put_PenWidth(3);
    c->put_PenStyle(1);
    ASSERT_NE(pen.Pen, nullptr);
    // The pattern alternates drawn and blank lengths, here 12 drawn and 3 blank, for style 1 on a
    // pen of width 3.
    EXPECT_EQ(pen.Pen->DashPattern(), (std::vector<float>{12, 3}));
}

// The ARGB colour the pen really draws with, as opposed to what the getters report. The cast is
// unchecked and holds only while pens are filled with a solid brush. A missing pen is reported as
// a failure and gives 0 instead of a null access.
std::uint32_t PenFill(CTavlen& c) {
    const img::Pen* p = c.Pen().Pen.get();
    EXPECT_NE(p, nullptr);
    return p ? static_cast<const img::SolidBrush&>(p->Fill()).Color() : 0;
}

TEST(ToolMembers, PenColourAndTransparencyEachKeepTheOther) {
    auto c = test::NewControl();
    EXPECT_EQ(Get(&ITavlen::get_PenColor, c.Get()), 0x0000FFu);
    c->put_PenTransparency(100);
    c->put_PenColor(0x80FF0000u);  // blue; the top byte is no alpha
    // PenTransparency is the alpha itself, 255 being opaque: 100 is 0x64, and OLE blue FF0000
    // becomes 0000FF below it.
    EXPECT_EQ(PenFill(test::Impl(c)), 0x640000FFu);
    EXPECT_EQ(Get(&ITavlen::get_PenColor, c.Get()), 0xFF0000u);
    EXPECT_EQ(Get(&ITavlen::get_PenTransparency, c.Get()), 100);
    c->put_PenTransparency(0);
    // Alpha 0 leaves a pen that still carries its colour, unlike style 5, which has no pen at all.
    EXPECT_EQ(PenFill(test::Impl(c)), 0x000000FFu);
}

TEST(ToolMembers, BrushStylesAndTheRangesOfTheirKinds) {
    auto c = test::NewControl();
    BrushSettings& brush = test::Impl(c).Brush();
    ASSERT_NE(brush.CurrentBrush(), nullptr);
    EXPECT_EQ(brush.CurrentBrush()->Kind(), img::BrushKind::Solid);
    c->put_BrushStyle(4);
    EXPECT_EQ(Get(&ITavlen::get_BrushStyle, c.Get()), 4);
    EXPECT_EQ(brush.CurrentBrush(), nullptr);  // outlines only
    // A refused style keeps the previous one, even when that one has no brush.
    c->put_BrushStyle(-1);
    EXPECT_EQ(Get(&ITavlen::get_BrushStyle, c.Get()), 4);
    c->put_BrushStyle(2);
    ASSERT_NE(brush.CurrentBrush(), nullptr);
    EXPECT_EQ(brush.CurrentBrush()->Kind(), img::BrushKind::Hatch);

    // A put and get pair of one brush kind, with its default value and the highest value it
    // accepts.
    struct Range {
        HRESULT (ORV_STDCALL ITavlen::*put)(LONG);
        HRESULT (ORV_STDCALL ITavlen::*get)(LONG*);
        LONG start, last;
    };
    // All three kinds are set while brush style 2 is in force. Setting the gradient or texture
    // kind must not change the brush in use, since the cast after the loop relies on it still
    // being a hatch.
    for (const Range& r : {Range{&ITavlen::put_BrushHatchStyle, &ITavlen::get_BrushHatchStyle, 4, 52},
                           Range{&ITavlen::put_BrushGradientStyle, &ITavlen::get_BrushGradientStyle, 0, 3},
                           Range{&ITavlen::put_BrushTextureStyle, &ITavlen::get_BrushTextureStyle, 0, 3}}) {
        (c.Get()->*r.put)(r.last + 1);
        (c.Get()->*r.put)(-1);
        // Both refused values, one past the end and -1, leave the default standing; they are not
        // clamped to the nearest limit. For the hatch, 53 and -1 both leave 4.
        EXPECT_EQ(Get(r.get, c.Get()), r.start);
        (c.Get()->*r.put)(r.last);
        // The upper limit itself is accepted, so the range is inclusive.
        EXPECT_EQ(Get(r.get, c.Get()), r.last);
    }
    // The hatch in use follows its style at once.
    EXPECT_EQ(static_cast<const img::HatchBrush*>(brush.CurrentBrush())->Style(), 52);
}

TEST(ToolMembers, BothBrushColoursShareTheBrushTransparency) {
    auto c = test::NewControl();
    BrushSettings& brush = test::Impl(c).Brush();
    EXPECT_EQ(Get(&ITavlen::get_BrushColor1, c.Get()), 0x2A2AA5u);
    EXPECT_EQ(Get(&ITavlen::get_BrushColor2, c.Get()), 0x008000u);
    c->put_BrushTransparency(100);
    // 100 is 0x64 and replaces the alpha of both colours, while their red, green and blue stay.
    EXPECT_EQ(brush.Color1, 0x64A52A2Au);
    EXPECT_EQ(brush.Color2, 0x64008000u);
    c->put_BrushColor2(0xFF332211u);
    // The top byte FF of the OLE colour is dropped, 33 is blue and 11 is red, and the shared alpha
    // 0x64 is put in front.
    EXPECT_EQ(brush.Color2, 0x64112233u);
    c->put_BrushColor1(0x00665544u);
    EXPECT_EQ(brush.Color1, 0x64445566u);
    EXPECT_EQ(Get(&ITavlen::get_BrushTransparency, c.Get()), 100);
    EXPECT_EQ(Get(&ITavlen::get_BrushColor2, c.Get()), 0x332211u);
    // The solid brush in use takes on the new first colour without the brush style being set
    // again.
    EXPECT_EQ(static_cast<const img::SolidBrush*>(brush.CurrentBrush())->Color(), 0x64445566u);
}

// A 2 x 2 texture with transparent pixels.
std::string WriteTexture(const test::TempDir& dir) {
    // The four texels have alpha 00, 80, FF and 00, so a load that kept the file's alpha would
    // differ from one that replaces it.
    return test::WriteTexture(dir, "texture.png", {0x00102030u, 0x80405060u, 0xFF708090u, 0x00A0B0C0u}, 2, 2);
}

using test::Texels;

TEST(ToolMembers, TextureFileNameAndTheAlphaOfItsTexels) {
    test::TempDir dir;
    auto c = test::NewControl();
    BrushSettings& brush = test::Impl(c).Brush();
    EXPECT_EQ(GetString(&ITavlen::get_TextureFileName, c.Get()), "No texture");

    // Two characters never open: no fill, but the name is kept.
    Bstr shortName("ab");
    // The put itself reports no error for a name that cannot be opened; the failure shows only as
    // a null brush once style 3 asks for the texture.
    c->put_TextureFileName(shortName.Get());
    c->put_BrushStyle(3);
    EXPECT_EQ(brush.CurrentBrush(), nullptr);
    EXPECT_EQ(GetString(&ITavlen::get_TextureFileName, c.Get()), "ab");

    // A texture with transparent regions at BrushTransparency 255 is opaque.
    const std::string path = WriteTexture(dir);
    Bstr name(path);
    c->put_TextureFileName(name.Get());
    EXPECT_EQ(GetString(&ITavlen::get_TextureFileName, c.Get()), path);
    // The file's alpha is replaced, not scaled: 0x00102030 becomes 0xFF102030, where a
    // multiplication would have left it transparent.
    EXPECT_EQ(Texels(brush.CurrentBrush()),
              (std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}));
    // A new transparency reloads the texture at that alpha.
    c->put_BrushTransparency(30);
    // 30 is 0x1E, and each texel gets exactly that alpha, the formerly opaque 0xFF708090 as well
    // as the half transparent 0x80405060.
    EXPECT_EQ(Texels(brush.CurrentBrush()),
              (std::vector<std::uint32_t>{0x1E102030u, 0x1E405060u, 0x1E708090u, 0x1EA0B0C0u}));
    // Names beyond the 8-bit range open too (they reach the system as UTF-8).
    const std::string wide = dir.File("\u7EB9\u7406.png");
    // Our names are UTF-8 on every system (a plain narrow path would take
    // the Windows code page).
    std::filesystem::copy_file(path, std::filesystem::path(std::u8string(wide.begin(), wide.end())));
    Bstr wideName(wide);
    c->put_TextureFileName(wideName.Get());
    EXPECT_EQ(GetString(&ITavlen::get_TextureFileName, c.Get()), wide);
    EXPECT_EQ(Texels(brush.CurrentBrush()).size(), 4u);
    // A name that does not open releases the texture.
    Bstr missing(dir.File("missing.png"));
    c->put_TextureFileName(missing.Get());
    // The previous texture had opened, so null shows that it is not kept in use when its successor
    // fails.
    EXPECT_EQ(brush.CurrentBrush(), nullptr);
}

TEST(ToolMembers, WhatTheImageGetsFromTheControlsPenAndBrush) {
    test::TempDir dir;
    auto c = test::NewControl();
    CTavlen& impl = test::Impl(c);
    CImageEngine& e = impl.Engine();
    c->NewImage(20, 16);
    // An invisible pen leaves the fill as it is and the ground beyond it.
    c->put_PenTransparency(0);
    // The rectangle is left, top, width, height: the fill covers columns 4 to 11, and column 12 is
    // touched by the outline alone.
    ASSERT_TRUE(e.ImageDrawRectangle({4, 5, 8, 6}, impl.Pen().Pen.get(), impl.Brush().CurrentBrush()));
    EXPECT_EQ(test::PixelAt(e, 4, 5), 0xFFA52A2Au);
    EXPECT_EQ(test::PixelAt(e, 8, 8), 0xFFA52A2Au);
    EXPECT_EQ(test::PixelAt(e, 12, 8), 0xFFFFFFFFu);  // outline only: nothing drawn
    c->put_PenTransparency(255);
    // Pen and brush are fetched again for each draw, because a put may have replaced the objects
    // behind them.
    ASSERT_TRUE(e.ImageDrawRectangle({4, 5, 8, 6}, impl.Pen().Pen.get(), impl.Brush().CurrentBrush()));
    EXPECT_EQ(test::PixelAt(e, 12, 8), 0xFFFF0000u);

    // A texture with transparent regions covers the image completely.
    Bstr name(WriteTexture(dir));
    c->put_TextureFileName(name.Get());
    c->put_BrushStyle(3);
    c->put_PenStyle(5);
    // With no pen, the textured brush alone has to reach every pixel of the 20 x 16 image.
    ASSERT_TRUE(e.ImageDrawRectangle({0, 0, 20, 16}, impl.Pen().Pen.get(), impl.Brush().CurrentBrush()));
    const std::uint32_t tile[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    // The 2 x 2 tile repeats from the image's origin: pixel (3, 1) takes entry 1 * 2 + 1 = 3,
    // which is 0xFFA0B0C0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(test::PixelAt(e, x, y), tile[(y % 2) * 2 + x % 2]) << x << "," << y;
}

TEST(FontMembers, DefaultsAndTheListFromTheSystem) {
    auto c = test::NewControl();
    EXPECT_EQ(Get(&ITavlen::get_FontCount, c.Get()), static_cast<LONG>(img::InstalledFontFamilies().size()));
    const std::string name = GetString(&ITavlen::get_FontName, c.Get());
    // The default depends on the fonts the system has installed, so either name is accepted.
    EXPECT_TRUE(name == "Arial" || name == "Liberation Sans") << name;
    const LONG index = Get(&ITavlen::get_FontIndex, c.Get());
    // This has to stop the test: a negative index cast to size_t would read far outside the list.
    ASSERT_GE(index, 0);
    EXPECT_EQ(img::InstalledFontFamilies()[static_cast<std::size_t>(index)], name);
    EXPECT_EQ(Get(&ITavlen::get_FontSize, c.Get()), 20);
}

TEST(FontMembers, SetupFontByNameIsExactAndCaseSensitive) {
    auto c = test::NewControl();
    const auto& families = img::InstalledFontFamilies();
    // A second family is needed so that the font selected below differs from the one the control
    // starts with.
    ASSERT_GE(families.size(), 2u);
    const LONG start = Get(&ITavlen::get_FontIndex, c.Get());
    const LONG other = start == 0 ? 1 : 0;
    const std::string otherName = families[static_cast<std::size_t>(other)];
    std::string upper = otherName;
    // toupper is undefined for negative values, which a plain char can hold in a UTF-8 name, hence
    // the cast to unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A family name without lower-case letters would equal its upper-case form and be found, so
    // the case check needs a name that changes.
    ASSERT_NE(upper, otherName);

    struct Case {
        std::string name;
        VARIANT_BOOL found;
        LONG index;
    };
    // The cases share one control, so the names that must not be found come first, while the index
    // is still at its start; the match comes last and moves it.
    for (const Case& k : {Case{upper, VARIANT_FALSE, start}, Case{"", VARIANT_FALSE, start},
                          Case{otherName + "x", VARIANT_FALSE, start}, Case{otherName, VARIANT_TRUE, other}}) {
        SCOPED_TRACE(k.name);
        Bstr n(k.name);
        // 12 is neither VARIANT_TRUE nor VARIANT_FALSE, so the check fails if the call leaves the
        // result unwritten.
        VARIANT_BOOL result = 12;
        EXPECT_EQ(c->SetupFontByName(n.Get(), &result), S_OK);
        EXPECT_EQ(result, k.found);
        EXPECT_EQ(Get(&ITavlen::get_FontIndex, c.Get()), k.index);
    }
    EXPECT_EQ(GetString(&ITavlen::get_FontName, c.Get()), otherName);
}

TEST(FontMembers, AnIndexOutsideTheListNamesNoFont) {
    auto c = test::NewControl();
    const LONG count = Get(&ITavlen::get_FontCount, c.Get());
    // -1 and count lie just outside the valid indexes 0 to count - 1. The control stores such an
    // index as given, so whatever turns it into a font must check it: the name comes back empty
    // and MakeFont returns null.
    for (LONG index : {-1, count, 1 << 30}) {
        c->put_FontIndex(index);
        EXPECT_EQ(Get(&ITavlen::get_FontIndex, c.Get()), index);
        EXPECT_EQ(GetString(&ITavlen::get_FontName, c.Get()), "");
        EXPECT_EQ(test::Impl(c).Fonts().MakeFont(), nullptr);
    }
    // An invalid index does no lasting harm: the next valid one names a font again.
    c->put_FontIndex(count - 1);
    EXPECT_EQ(GetString(&ITavlen::get_FontName, c.Get()), img::InstalledFontFamilies().back());
}

TEST(FontMembers, SizeRangeAndStyleBits) {
    auto c = test::NewControl();
    // 7 and 129 are the nearest values outside the accepted 8 to 128, while 0 and 255 are the ends
    // of a BYTE. Each leaves the default of 20.
    for (BYTE size : {7, 129, 0, 255}) {
        c->put_FontSize(size);
        // BYTE is a character type, so without the cast a failure would print a character in place
        // of the number.
        EXPECT_EQ(Get(&ITavlen::get_FontSize, c.Get()), 20) << int(size);
    }
    for (BYTE size : {8, 128}) {
        c->put_FontSize(size);
        EXPECT_EQ(Get(&ITavlen::get_FontSize, c.Get()), size);
    }

    FontSettings& fonts = test::Impl(c).Fonts();
    c->put_FontStyleBold(VARIANT_TRUE);
    c->put_FontStyleItalic(1);  // any non-zero value is true
    // The styles are bits of one value: bold 1 and italic 2 give 3, and clearing bold below leaves
    // 2.
    EXPECT_EQ(fonts.Style, 3);
    c->put_FontStyleBold(VARIANT_FALSE);
    EXPECT_EQ(fonts.Style, 2);
    c->put_FontStyleUnderline(VARIANT_TRUE);
    c->put_FontStyleStrikeout(VARIANT_TRUE);
    // Underline adds 4 and strikeout 8 to the italic 2 that is still set: 2 + 4 + 8 = 14.
    EXPECT_EQ(fonts.Style, 14);
    EXPECT_EQ(Get(&ITavlen::get_FontStyleBold, c.Get()), VARIANT_FALSE);
    // Italic was set with 1 but reads back as VARIANT_TRUE, which is -1: the getter reports the
    // bit, not the value passed in.
    EXPECT_EQ(Get(&ITavlen::get_FontStyleItalic, c.Get()), VARIANT_TRUE);
    EXPECT_EQ(Get(&ITavlen::get_FontStyleUnderline, c.Get()), VARIANT_TRUE);
    EXPECT_EQ(Get(&ITavlen::get_FontStyleStrikeout, c.Get()), VARIANT_TRUE);
    c->put_FontStyleItalic(VARIANT_FALSE);
    c->put_FontStyleStrikeout(VARIANT_FALSE);
    // Taking italic 2 and strikeout 8 from 14 leaves 4, so clearing one style does not disturb the
    // underline.
    EXPECT_EQ(fonts.Style, 4);
}

}  // namespace
}  // namespace orv
