// The clipboard members in a window: the CF_DIB block Copy and Cut write,
// the region they take at any zoom and beyond the image, Cut as one undoable
// step, Paste of every kind of DIB as the image stamp and of anything else as
// nothing, and a clipboard that cannot be opened.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/Codecs.h"
#include "tests/tracks/TrackWindow.h"
#include "tracks/RegionTracks.h"
#include "tracks/StampTrack.h"

namespace orv {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24;
}

// A packed DIB as a writer lays it out: the header (40, 108 or 124 bytes;
// the masks of BI_BITFIELDS follow a 40-byte one and lie inside the larger
// ones), the colour table, then the rows as given, each padded to 4 bytes.
struct Dib {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0, height = 0;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;    // red, green, blue (, alpha)
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::vector<std::vector<std::uint8_t>> rows;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b(headerSize, 0);
        auto put = [&](std::size_t at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, headerSize, 4);
        put(4, static_cast<std::uint32_t>(width), 4);
        put(8, static_cast<std::uint32_t>(height), 4);
        put(12, 1, 2);
        put(14, bpp, 2);
        put(16, compression, 4);
        put(32, colorsUsed, 4);
        for (std::size_t i = 0; i < masks.size(); ++i) {
            if (headerSize == 40) b.resize(b.size() + 4);
            put(headerSize == 40 ? b.size() - 4 : 40 + 4 * i, masks[i], 4);
        }
        for (const std::uint32_t c : palette) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c >> 16));
            b.push_back(0);
        }
        for (const auto& row : rows) {
            b.insert(b.end(), row.begin(), row.end());
            b.resize(b.size() + (4 - row.size() % 4) % 4, 0);
        }
        return b;
    }
};

class ClipboardMembers : public test::TrackWindow {
protected:
    void SetUp() override {
        test::TrackWindow::SetUp();
        Image(400, 300);
    }
    static std::uint32_t Pattern(int x, int y) {
        return 0x12000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
               static_cast<std::uint32_t>((x * 3 + y) & 0xFF);
    }
    void Image(int w, int h) {
        test::LoadPixels(control.Engine(), w, h, Pattern);
        control.Engine().CentreView();
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
    }
    ui::MemoryClipboard& Board() { return site.SiteClipboard(); }
    // The CF_DIB block on the clipboard; empty when there is none.
    std::vector<std::uint8_t> Block() {
        std::vector<std::uint8_t> dib;
        EXPECT_TRUE(Board().Open());
        Board().GetData(ui::CF_DIB, dib);
        Board().Close();
        return dib;
    }
    // The pixels of the block, opaque, row by row from the top.
    std::vector<std::uint32_t> BlockPixels(int& w, int& h) {
        const std::vector<std::uint8_t> dib = Block();
        auto image = img::DecodeDib(dib.data(), dib.size());
        w = image ? image->Width() : 0;
        h = image ? image->Height() : 0;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
        if (image) std::memcpy(px.data(), image->Bits(), px.size() * 4);
        return px;
    }
    CSelectionTrack& Selection() { return dynamic_cast<CSelectionTrack&>(*control.Track(18)); }
    CImageTrack& Stamp() { return dynamic_cast<CImageTrack&>(*control.Track(16)); }
    LONG PaintStatus() {
        LONG v = -1;
        EXPECT_EQ(c->get_PaintStatus(&v), S_OK);
        return v;
    }
    bool Available() {
        VARIANT_BOOL v = 1;
        EXPECT_EQ(c->get_IsClipboardAvailable(&v), S_OK);
        return v == VARIANT_TRUE;
    }
    bool CopyCutAvailable() {
        VARIANT_BOOL v = 1;
        EXPECT_EQ(c->get_CopyCutAvailable(&v), S_OK);
        return v == VARIANT_TRUE;
    }
    // The region of the image under window points (x1, y1)..(x2, y2), drawn with the selection tool.
    void Select(int x1, int y1, int x2, int y2) {
        Tool(18);
        Stroke(x1, y1, x2, y2);
        ASSERT_TRUE(Selection().Complete);
    }
};

TEST_F(ClipboardMembers, CopyWritesA24BitBottomUpDibOfTheRegion) {
    // The image lies at window (1, 1): window (11, 21)..(31, 40) is image
    // (10, 20)..(30, 39), both corners inside: 21 x 20 pixels.
    Select(11, 21, 31, 40);
    const std::vector<std::uint32_t> before = test::AllPixels(control.Engine());
    const std::int32_t step = control.Engine().Current;
    const auto requests = control.UpdateRequests();
    ASSERT_EQ(c->Copy(), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests);
    EXPECT_EQ(test::AllPixels(control.Engine()), before);
    EXPECT_EQ(control.Engine().Current, step);
    EXPECT_TRUE(Selection().Complete);

    const std::vector<std::uint8_t> dib = Block();
    const std::size_t row = 64, size = row * 20;  // 63 bytes of pixels and one of padding
    ASSERT_EQ(dib.size(), 40 + size + 4);
    const std::uint32_t header[] = {40, 21, 20, 1 | 24u << 16, 0, static_cast<std::uint32_t>(size), 0, 0, 0, 0};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(Le32(dib, 4 * i), header[i]) << "header field at " << 4 * i;
    for (std::size_t r = 0; r < 20; ++r) {
        const int y = 20 + 19 - static_cast<int>(r);  // bottom row first
        for (int i = 0; i < 21; ++i) {
            const std::uint32_t p = Pattern(10 + i, y);
            const std::uint8_t* q = &dib[40 + r * row + static_cast<std::size_t>(i) * 3];
            ASSERT_EQ(std::uint32_t{q[0]} | std::uint32_t{q[1]} << 8 | std::uint32_t{q[2]} << 16, p & 0xFFFFFF)
                << "row " << r << " pixel " << i;
        }
        EXPECT_EQ(dib[40 + r * row + 63], 0) << "padding of row " << r;
    }
    for (std::size_t i = 40 + size; i < dib.size(); ++i) EXPECT_EQ(dib[i], 0);
    EXPECT_TRUE(Available());
}

TEST_F(ClipboardMembers, SelectAllThenCopyIsExactlyTheImageAtAnyZoom) {
    Image(60, 40);
    std::vector<std::uint32_t> image = test::AllPixels(control.Engine());
    for (std::uint32_t& p : image) p |= 0xFF000000u;
    for (int steps : {0, 7, -7, 3}) {
        ASSERT_EQ(c->ActialSize(), S_OK);
        for (int i = 0; i < steps; ++i) ASSERT_EQ(c->ZoomIn(), S_OK);
        for (int i = 0; i < -steps; ++i) ASSERT_EQ(c->ZoomOut(), S_OK);
        ASSERT_EQ(c->SelectAll(), S_OK);
        ASSERT_EQ(c->Copy(), S_OK);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> copied = BlockPixels(w, h);
        EXPECT_EQ(w, 60) << "zoom " << control.Engine().Zoom;
        EXPECT_EQ(h, 40) << "zoom " << control.Engine().Zoom;
        EXPECT_EQ(copied, image) << "zoom " << control.Engine().Zoom;
    }
}

TEST_F(ClipboardMembers, PointsBeyondTheImageRepeatTheLastColourReadColumnByColumn) {
    const auto P = [](int x, int y) { return Pattern(x, y) | 0xFF000000u; };
    const std::uint32_t black = 0xFF000000u;
    struct Case {
        const char* what;
        int x1, y1, x2, y2;  // image points of the selection's corners
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        // Columns -2 and -1 and the top of column 0 come before any read:
        // black. Column 1 starts above the image with the last colour of
        // column 0, not with anything of its own row.
        {"above and left", -2, -1, 1, 1,
         {black, black, black, P(0, 1),  //
          black, black, P(0, 0), P(1, 0),
          black, black, P(0, 1), P(1, 1)}},
        {"below and right", 58, 38, 60, 40,
         {P(58, 38), P(59, 38), P(59, 39),  //
          P(58, 39), P(59, 39), P(59, 39),
          P(58, 39), P(59, 39), P(59, 39)}},
    };
    Image(60, 40);
    const ViewRect frame = control.Engine().ImageViewRect();
    for (const Case& k : cases) {
        Tool(18);
        Selection().X1 = frame.Left + k.x1;
        Selection().Y1 = frame.Top + k.y1;
        Selection().X2 = frame.Left + k.x2;
        Selection().Y2 = frame.Top + k.y2;
        ASSERT_EQ(c->Copy(), S_OK);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> copied = BlockPixels(w, h);
        EXPECT_EQ(w, k.x2 - k.x1 + 1) << k.what;
        EXPECT_EQ(h, k.y2 - k.y1 + 1) << k.what;
        EXPECT_EQ(copied, k.pixels) << k.what;
    }
}

TEST_F(ClipboardMembers, CutClearsTheRegionAsOneStepThatUndoRestores) {
    ASSERT_EQ(c->put_BitmapBackColor(0x0000FF), S_OK);  // red
    const std::vector<std::uint32_t> before = test::AllPixels(control.Engine());
    Select(11, 21, 31, 40);
    const auto requests = control.UpdateRequests();
    ASSERT_EQ(c->Cut(), S_OK);
    EXPECT_EQ(control.UpdateRequests(), requests);  // shown at the next refresh
    const std::vector<std::uint32_t> after = test::AllPixels(control.Engine());
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 39;
            ASSERT_EQ(after[static_cast<std::size_t>(y) * 400 + x], inside ? 0xFFFF0000u : before[static_cast<std::size_t>(y) * 400 + x])
                << x << ", " << y;
        }
    // The clipboard holds the pixels as they were; the selection is gone.
    int w = 0, h = 0;
    const std::vector<std::uint32_t> cut = BlockPixels(w, h);
    ASSERT_EQ(w, 21);
    ASSERT_EQ(h, 20);
    EXPECT_EQ(cut[0], Pattern(10, 20) | 0xFF000000u);
    EXPECT_EQ(cut[20 * 21 - 1], Pattern(30, 39) | 0xFF000000u);
    EXPECT_EQ(Selection().X1, -1);
    EXPECT_FALSE(CopyCutAvailable());
    ASSERT_TRUE(control.Engine().UndoEnable());
    ASSERT_EQ(c->Undo(), S_OK);
    EXPECT_EQ(test::AllPixels(control.Engine()), before);

    // The whole image.
    ASSERT_EQ(c->SelectAll(), S_OK);
    ASSERT_EQ(c->Cut(), S_OK);
    for (const std::uint32_t p : test::AllPixels(control.Engine())) ASSERT_EQ(p, 0xFFFF0000u);
    BlockPixels(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
}

TEST_F(ClipboardMembers, AClipboardThatCannotBeOpenedChangesNothing) {
    ASSERT_TRUE(Board().Put(ui::CF_TEXT, {'x'}));
    Select(11, 21, 31, 40);
    const std::vector<std::uint32_t> before = test::AllPixels(control.Engine());
    const std::int32_t step = control.Engine().Current;
    Board().Lock();
    ASSERT_EQ(c->Copy(), S_OK);
    // Cut keeps the pixels it could not hand over.
    ASSERT_EQ(c->Cut(), S_OK);
    EXPECT_EQ(test::AllPixels(control.Engine()), before);
    EXPECT_EQ(control.Engine().Current, step);
    EXPECT_TRUE(CopyCutAvailable());
    Board().Unlock();
    EXPECT_FALSE(Available());
    EXPECT_TRUE(Board().IsFormatAvailable(ui::CF_TEXT));

    // A DIB that cannot be taken because the clipboard is held.
    ASSERT_EQ(c->Copy(), S_OK);
    ASSERT_TRUE(Available());
    Tool(11);
    Board().Lock();
    ASSERT_EQ(c->Paste(), S_OK);
    Board().Unlock();
    EXPECT_EQ(PaintStatus(), 11);
    EXPECT_EQ(Stamp().Stamp(), nullptr);

    // A control without a window site has no clipboard at all.
    auto plain = test::NewControl();
    ASSERT_EQ(plain->NewImage(8, 8), S_OK);
    ASSERT_EQ(plain->SelectAll(), S_OK);
    ASSERT_EQ(plain->Cut(), S_OK);
    ASSERT_EQ(plain->Paste(), S_OK);
    VARIANT_BOOL available = VARIANT_TRUE;
    ASSERT_EQ(plain->get_IsClipboardAvailable(&available), S_OK);
    EXPECT_EQ(available, VARIANT_FALSE);
    EXPECT_FALSE(test::Impl(plain).Engine().UndoEnable());
}

struct PasteCase {
    const char* name;
    Dib dib;
    int w, h;
    std::vector<std::uint32_t> pixels;  // ARGB32 colours, rows from the top
};

std::vector<std::uint8_t> Rgb(std::initializer_list<std::uint32_t> colours) {
    std::vector<std::uint8_t> row;
    for (const std::uint32_t c : colours) {
        row.push_back(static_cast<std::uint8_t>(c));
        row.push_back(static_cast<std::uint8_t>(c >> 8));
        row.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return row;
}

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> values, int bytes) {
    std::vector<std::uint8_t> row;
    for (const std::uint32_t v : values)
        for (int i = 0; i < bytes; ++i) row.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return row;
}

std::vector<PasteCase> PasteCases() {
    constexpr std::uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, K = 0xFF000000u, W = 0xFFFFFFFFu;
    std::vector<PasteCase> cases;
    {
        Dib d;
        d.width = 3, d.height = 2;
        d.rows = {Rgb({B, G, R}), Rgb({0x123456, W, K})};  // bottom row first
        cases.push_back({"24 bits, bottom-up", d, 3, 2, {0xFF123456u, W, K, B, G, R}});
        d.height = -2;
        cases.push_back({"24 bits, top-down", d, 3, 2, {B, G, R, 0xFF123456u, W, K}});
    }
    {
        Dib d;
        d.width = 2, d.height = 1, d.bpp = 32;
        d.rows = {Words({0x80112233u, 0x00445566u}, 4)};  // the fourth byte gives way to the style
        cases.push_back({"32 bits with alpha bytes", d, 2, 1, {0xFF112233u, 0xFF445566u}});
    }
    {
        Dib d;
        d.width = 3, d.height = 2, d.bpp = 8, d.colorsUsed = 3;
        d.palette = {0xFF0000, 0x00FF00, 0xABCDEF};
        d.rows = {{2, 1, 0}, {0, 0, 2}};
        cases.push_back({"8 bits, three colours", d, 3, 2, {R, R, 0xFFABCDEFu, 0xFFABCDEFu, G, R}});
        d.colorsUsed = 0;  // 0: all 256
        d.palette.resize(256, 0x777777);
        d.rows = {{255, 1, 0}, {2, 0, 255}};
        cases.push_back({"8 bits, 256 colours", d, 3, 2, {0xFFABCDEFu, R, 0xFF777777u, 0xFF777777u, G, R}});
    }
    {
        Dib d;
        d.width = 3, d.height = 1, d.bpp = 4;
        d.palette.assign(16, 0x000000);
        d.palette[5] = 0x0000FF;
        d.palette[10] = 0xFFFFFF;
        d.rows = {{0x5A, 0x50}};
        cases.push_back({"4 bits", d, 3, 1, {B, W, B}});
        d.bpp = 1;
        d.width = 10;
        d.palette = {0x00FF00, 0xFF0000};
        d.rows = {{0xA0, 0xC0}};  // 1010 0000 11
        cases.push_back({"1 bit", d, 10, 1, {R, G, R, G, G, G, G, G, R, R}});
    }
    {
        Dib d;
        d.width = 2, d.height = 1, d.bpp = 16;
        d.rows = {Words({0x7C00, 0x001F}, 2)};  // 5-5-5 without masks
        cases.push_back({"16 bits, 5-5-5", d, 2, 1, {R, B}});
        d.compression = 3;
        d.masks = {0xF800, 0x07E0, 0x001F};
        d.rows = {Words({0x07E0, 0xF800}, 2)};
        cases.push_back({"16 bits, masks after the header", d, 2, 1, {G, R}});
        d.headerSize = 124;
        cases.push_back({"16 bits, masks in a V5 header", d, 2, 1, {G, R}});
    }
    {
        Dib d;
        d.headerSize = 108;
        d.width = 2, d.height = -2, d.bpp = 32, d.compression = 3;
        d.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // red in the low byte
        d.rows = {Words({0xFF0000FFu, 0xFFFF0000u}, 4), Words({0x8000FF00u, 0x00FFFFFFu}, 4)};
        cases.push_back({"32 bits, V4 masks, top-down", d, 2, 2, {R, B, G, W}});
    }
    return cases;
}

TEST_F(ClipboardMembers, PasteTakesAnyDibAsTheStampAtTheImageOrigin) {
    for (const PasteCase& k : PasteCases()) {
        Tool(11);
        ASSERT_TRUE(Board().Put(ui::CF_DIB, k.dib.Bytes())) << k.name;
        ASSERT_TRUE(Available());
        const auto requests = control.UpdateRequests();
        ASSERT_EQ(c->Paste(), S_OK);
        EXPECT_EQ(PaintStatus(), 16) << k.name;
        EXPECT_EQ(control.UpdateRequests(), requests + 1) << k.name;
        const img::Bitmap* stamp = Stamp().Stamp();
        ASSERT_NE(stamp, nullptr) << k.name;
        ASSERT_EQ(stamp->Width(), k.w) << k.name;
        ASSERT_EQ(stamp->Height(), k.h) << k.name;
        std::vector<std::uint32_t> got(k.pixels.size());
        std::memcpy(got.data(), stamp->Bits(), got.size() * 4);
        EXPECT_EQ(got, k.pixels) << k.name;
        EXPECT_EQ(Stamp().Box(), (img::Rect{1, 1, k.w + 3, k.h + 3})) << k.name;
    }
    // The picture changes on Accept only, by the stamp 2 pixels inside its box.
    EXPECT_EQ(test::PixelAt(control.Engine(), 2, 2), Pattern(2, 2));
    ASSERT_EQ(c->Accept(), S_OK);
    EXPECT_EQ(test::PixelAt(control.Engine(), 2, 2), 0xFFFF0000u);
    EXPECT_EQ(test::PixelAt(control.Engine(), 3, 2), 0xFF0000FFu);
    EXPECT_EQ(test::PixelAt(control.Engine(), 1, 1), Pattern(1, 1));
}

TEST_F(ClipboardMembers, PasteOfAnythingButAWholeDibDoesNothing) {
    Dib good;
    good.width = 2, good.height = 2, good.bpp = 8, good.colorsUsed = 2;
    good.palette = {0xFF0000, 0x00FF00};
    good.rows = {{0, 1}, {1, 0}};
    const std::vector<std::uint8_t> dib = good.Bytes();
    auto damaged = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        std::vector<std::uint8_t> b = dib;
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    Dib masks;  // BI_BITFIELDS after a 40-byte header, the block ending inside the masks
    masks.width = 1, masks.height = 1, masks.bpp = 16, masks.compression = 3;
    masks.masks = {0xF800, 0x07E0, 0x001F};
    masks.rows = {{0, 0}};
    std::vector<std::uint8_t> shortMasks = masks.Bytes();
    shortMasks.resize(48);
    Dib large;  // 40 x 40: refused below a pixel limit of 1000
    large.width = 40, large.height = 40;
    large.rows.assign(40, std::vector<std::uint8_t>(120, 0x55));
    struct Case {
        const char* what;
        unsigned format;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"text", ui::CF_TEXT, {'h', 'e', 'l', 'l', 'o'}},
        {"an empty block", ui::CF_DIB, {}},
        {"three bytes", ui::CF_DIB, {40, 0, 0}},
        {"header size 39", ui::CF_DIB, damaged(0, 39)},
        {"header size 20", ui::CF_DIB, damaged(0, 20)},
        {"a header larger than the block", ui::CF_DIB, damaged(0, 1000)},
        {"a colour table larger than the block", ui::CF_DIB, damaged(32, 0x10000000)},
        {"7 bits per pixel", ui::CF_DIB, damaged(14, 7, 2)},
        {"0 bits per pixel", ui::CF_DIB, damaged(14, 0, 2)},
        {"width 0", ui::CF_DIB, damaged(4, 0)},
        {"a negative width", ui::CF_DIB, damaged(4, 0xFFFFFFFEu)},
        {"height 0", ui::CF_DIB, damaged(8, 0)},
        {"the most negative height", ui::CF_DIB, damaged(8, 0x80000000u)},
        {"a height the rows do not fill", ui::CF_DIB, damaged(8, 3)},
        {"a width the rows do not fill", ui::CF_DIB, damaged(4, 0x7FFFFFFF)},
        {"rows cut short", ui::CF_DIB, std::vector<std::uint8_t>(dib.begin(), dib.end() - 6)},
        {"masks cut short", ui::CF_DIB, shortMasks},
        {"bit fields of 8 bits", ui::CF_DIB, damaged(16, 3)},
        {"embedded JPEG", ui::CF_DIB, damaged(16, 4)},
        {"embedded PNG", ui::CF_DIB, damaged(16, 5)},
        {"run-length codes top-down", ui::CF_DIB, [&] {
             std::vector<std::uint8_t> b = damaged(16, 1);
             b[8] = 0xFE, b[9] = b[10] = b[11] = 0xFF;  // height -2
             return b;
         }()},
        {"more pixels than a bitmap may have", ui::CF_DIB, large.Bytes()},
    };
    struct SmallLimit {
        std::uint64_t saved = img::Bitmap::PixelLimit();
        SmallLimit() { img::Bitmap::SetPixelLimit(1000); }
        ~SmallLimit() { img::Bitmap::SetPixelLimit(saved); }
    };
    std::optional<SmallLimit> limit(std::in_place);
    for (const Case& k : cases) {
        Tool(11);
        ASSERT_TRUE(Board().Put(k.format, k.bytes)) << k.what;
        const auto requests = control.UpdateRequests();
        ASSERT_EQ(c->Paste(), S_OK) << k.what;
        EXPECT_EQ(PaintStatus(), 11) << k.what;
        EXPECT_EQ(Stamp().Stamp(), nullptr) << k.what;
        EXPECT_EQ(control.UpdateRequests(), requests) << k.what;
    }
    limit.reset();
    // The same paste of the whole DIB works.
    ASSERT_TRUE(Board().Put(ui::CF_DIB, dib));
    ASSERT_EQ(c->Paste(), S_OK);
    EXPECT_EQ(PaintStatus(), 16);
    ASSERT_NE(Stamp().Stamp(), nullptr);
    // An empty clipboard and no image: nothing either.
    ASSERT_TRUE(Board().Clear());
    Tool(11);
    ASSERT_EQ(c->Paste(), S_OK);
    EXPECT_EQ(PaintStatus(), 11);
    ASSERT_TRUE(Board().Put(ui::CF_DIB, dib));
    ASSERT_EQ(c->Empty(), S_OK);
    ASSERT_EQ(c->Paste(), S_OK);
    EXPECT_EQ(PaintStatus(), 11);
}

TEST_F(ClipboardMembers, WhatTheMenuCommandsAsk) {
    EXPECT_FALSE(Available());
    ASSERT_TRUE(Board().Put(ui::CF_TEXT, {'t'}));
    EXPECT_FALSE(Available());
    EXPECT_FALSE(CopyCutAvailable());
    Tool(18);
    EXPECT_FALSE(CopyCutAvailable());  // no selection yet
    Down(50, 50);
    EXPECT_TRUE(CopyCutAvailable());   // one is being drawn
    Up(50, 50);                        // too small: discarded
    EXPECT_FALSE(CopyCutAvailable());
    ASSERT_EQ(c->SelectAll(), S_OK);
    EXPECT_TRUE(CopyCutAvailable());
    control.SetPaintStatusForTests(11);
    EXPECT_FALSE(CopyCutAvailable());  // the selection is there, its tool is not
    control.SetPaintStatusForTests(18);
    ASSERT_EQ(c->Copy(), S_OK);
    EXPECT_TRUE(Available());
    VARIANT_BOOL* none = nullptr;
    EXPECT_EQ(c->get_IsClipboardAvailable(none), E_POINTER);
    EXPECT_EQ(c->get_CopyCutAvailable(none), E_POINTER);

    // Without an image: Copy, Cut and SelectAll do nothing.
    ASSERT_TRUE(Board().Clear());
    ASSERT_EQ(c->Empty(), S_OK);
    ASSERT_EQ(c->Copy(), S_OK);
    ASSERT_EQ(c->Cut(), S_OK);
    EXPECT_FALSE(Available());
}

}  // namespace
}  // namespace orv
