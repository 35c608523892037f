// The control's clipboard over the system's: BMP files and packed DIBs, the
// opening rules, and what another program on the same display reads from it
// and puts on it.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/qt/QtClipboard.h"
#include "hosts/qt/tests/QtTestSupport.h"

namespace orv::qt {
namespace {

// Writes the low byte first, as BMP fields are stored: 40 becomes 28 00 00 00 in hex. The vector
// must already reach at + 3; nothing is grown here.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A packed DIB with a BITMAPINFOHEADER: the header, then extra bytes (masks
// or colour table), then the bits.
std::vector<std::uint8_t> Dib(int w, int h, int bpp, std::uint32_t compression, std::uint32_t used,
                              const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& bits) {
    // Fields not written below stay 0, among them the resolution. Tests that compare whole blocks
    // rely on that.
    std::vector<std::uint8_t> b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, static_cast<std::uint32_t>(w));
    // A positive height means the rows are stored bottom first.
    Put32(b, 8, static_cast<std::uint32_t>(h));
    b[12] = 1;
    // The low byte of a 16-bit field, which is enough for the depths used here, 4 to 24.
    b[14] = static_cast<std::uint8_t>(bpp);
    Put32(b, 16, compression);
    Put32(b, 20, static_cast<std::uint32_t>(bits.size()));
    // The number of colours in the table; 0 at 8 bits or fewer stands for the full table, 16
    // entries at 4 bits and 256 at 8.
    Put32(b, 32, used);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// 3 x 2, 24 bits: bottom row blue, green, red; top row white, black, grey.
std::vector<std::uint8_t> Dib24() {
    // Samples are stored blue, green, red, so FF 0 0 is blue. A row has 3 * 3 = 9 bytes and is
    // padded to a multiple of four, hence the three zeros that end each row: 2 * 12 = 24 bytes of
    // bits.
    return Dib(3, 2, 24, 0, 0, {},
               {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,
                0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0});
}

std::uint32_t Le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    // Starts at the highest byte and shifts it up. The cast matters where char is signed: a byte
    // such as 0x80 would otherwise be sign-extended and set all the higher bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// The picture of Dib24 written by hand, top row first, so that a reader which turns the rows over
// or swaps red and blue is noticed.
QImage Pixels24() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, 0xFFFFFFFF);
    image.setPixel(1, 0, 0xFF000000);
    image.setPixel(2, 0, 0xFF808080);
    image.setPixel(0, 1, 0xFF0000FF);
    image.setPixel(1, 1, 0xFF00FF00);
    image.setPixel(2, 1, 0xFFFF0000);
    return image;
}

// Colour only; within tolerance per channel (readers widen 5-bit samples
// to 8 bits differently).
void ExpectPixels(const QImage& got, const QImage& want, int tolerance = 0) {
    // Keeps the loops from reading outside a smaller image. A fatal failure leaves just this
    // helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
            EXPECT_LE(std::abs(qRed(g) - qRed(w)), tolerance) << x << "," << y;
            EXPECT_LE(std::abs(qGreen(g) - qGreen(w)), tolerance) << x << "," << y;
            EXPECT_LE(std::abs(qBlue(g) - qBlue(w)), tolerance) << x << "," << y;
        }
}

TEST(BmpFiles, APackedDibAndItsFileTurnIntoEachOther) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> dib;
        // Counted from the start of the DIB: 40 for the header alone, 40 + 2 * 4 = 48 with two
        // colours, 40 + 16 * 4 = 104 with the full 4-bit table, 40 + 3 * 4 = 52 with three masks.
        std::size_t bitsOffset;
    } cases[] = {
        {"24 bits", Dib24(), 40},
        {"8 bits, 2 colours used", Dib(2, 2, 8, 0, 2, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 1, 0, 0, 1, 0, 0, 0}), 48},
        {"4 bits, the whole table", Dib(1, 1, 4, 0, 0, std::vector<std::uint8_t>(64, 7), {0x30, 0, 0, 0}), 104},
        {"16 bits with masks", Dib(2, 1, 16, 3, 0, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0, 0xF8, 0x1F, 0}), 52},
    };
    for (const auto& row : cases) {
        std::size_t offset = 0;
        ASSERT_TRUE(PackedDibBitsOffset(row.dib.data(), row.dib.size(), &offset)) << row.name;
        EXPECT_EQ(offset, row.bitsOffset) << row.name;
        const QByteArray file = BmpFileFromDib(row.dib.data(), row.dib.size());
        // A BMP file is the packed DIB behind a 14-byte file header, so Dib24's 64 bytes give a
        // file of 78.
        ASSERT_EQ(static_cast<std::size_t>(file.size()), 14 + row.dib.size()) << row.name;
        EXPECT_EQ(file.left(2), QByteArray("BM")) << row.name;
        EXPECT_EQ(Le32(file, 2), 14 + row.dib.size()) << row.name;
        // The file's offset field counts from the start of the file, hence 14 more than in the
        // DIB: 54 for 24 bits.
        EXPECT_EQ(Le32(file, 10), 14 + row.bitsOffset) << row.name;
        EXPECT_EQ(std::memcmp(file.constData() + 14, row.dib.data(), row.dib.size()), 0) << row.name;
        EXPECT_EQ(DibFromBmpFile(file), row.dib) << row.name;
        // Qt's own reader takes the file as the same picture as ours.
        const QImage ours = ImageFromDib(row.dib.data(), row.dib.size());
        ASSERT_FALSE(ours.isNull()) << row.name;
        // The 16-bit row needs the tolerance: a full 5-bit sample of 31 becomes 248 when shifted
        // and 255 when its bits are repeated, 7 apart.
        ExpectPixels(QImage::fromData(file, "BMP").convertToFormat(QImage::Format_RGB32),
                     ours.convertToFormat(QImage::Format_RGB32), 7);
    }
    // The loop compares two readers with each other; this holds ours against known pixels,
    // exactly, as 8-bit samples need no widening.
    ExpectPixels(ImageFromDib(Dib24().data(), Dib24().size()), Pixels24());
}

TEST(BmpFiles, BitsKeptApartFromTheTableAreMovedUpToIt) {
    const std::vector<std::uint8_t> dib = Dib(2, 2, 8, 0, 2, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 1, 0, 0, 1, 0, 0, 0});
    QByteArray file = BmpFileFromDib(dib.data(), dib.size());
    // Goes in at byte 62, behind the file header, the info header and two colours. The size field
    // at byte 2 keeps its old 70 although the file now has 76 bytes, and the DIB must come out all
    // the same.
    file.insert(14 + 48, QByteArray(6, '\x55'));  // a gap between the table and the bits
    const std::uint32_t offset = 14 + 48 + 6;
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<char>(offset >> (8 * i));
    EXPECT_EQ(DibFromBmpFile(file), dib);
    // An offset into the header means "right after the table".
    for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<char>(i == 0 ? 20 : 0);
    // With the bits taken to start at byte 62, the six gap bytes count as bits and stay in: 56 + 6
    // = 62 bytes.
    const std::vector<std::uint8_t> packed = DibFromBmpFile(file);
    EXPECT_EQ(packed.size(), dib.size() + 6);
}

TEST(BmpFiles, WhatIsNoBitmapIsRefused) {
    std::vector<std::uint8_t> dib = Dib24();
    QByteArray file = BmpFileFromDib(dib.data(), dib.size());
    QByteArray notBm = file;
    notBm[0] = 'X';
    EXPECT_TRUE(DibFromBmpFile(notBm).empty());
    // Twenty bytes hold the file header and just 6 of the 40 bytes of the info header.
    EXPECT_TRUE(DibFromBmpFile(file.left(20)).empty());
    std::vector<std::uint8_t> badHeader = dib;
    // A header size of 7 is smaller than the 40 bytes of a BITMAPINFOHEADER.
    Put32(badHeader, 0, 7);
    EXPECT_TRUE(BmpFileFromDib(badHeader.data(), badHeader.size()).isEmpty());
    // A colour table longer than the block.
    const std::vector<std::uint8_t> shortTable = Dib(2, 2, 8, 0, 0, {1, 2, 3, 0}, {});
    EXPECT_TRUE(BmpFileFromDib(shortTable.data(), shortTable.size()).isEmpty());
    EXPECT_TRUE(DibFromImage(QImage()).empty());
}

TEST(SystemClipboard, OneOpenerAtATime) {
    QtClipboard a, b;
    std::vector<std::uint8_t> data;
    // Reading, emptying, writing and closing are all refused while the clipboard is not open.
    EXPECT_FALSE(a.GetData(ui::CF_TEXT, data));
    EXPECT_FALSE(a.Empty());
    EXPECT_FALSE(a.SetData(ui::CF_TEXT, {'x'}));
    EXPECT_FALSE(a.Close());
    ASSERT_TRUE(a.Open());
    EXPECT_TRUE(a.IsOpen());
    // Opening does not nest: the holder itself is refused a second time, and so is another object,
    // since the two share one state.
    EXPECT_FALSE(a.Open());
    EXPECT_FALSE(b.Open());
    EXPECT_TRUE(a.Close());
    EXPECT_TRUE(b.Open());
    EXPECT_FALSE(a.Open());
    EXPECT_TRUE(b.Close());
}

TEST(SystemClipboard, ADibGoesOnAsABmpFileAndComesBackAsItWas) {
    QtClipboard clipboard;
    const std::vector<std::uint8_t> dib = Dib24();
    ASSERT_TRUE(clipboard.Put(ui::CF_DIB, dib));
    EXPECT_TRUE(clipboard.IsFormatAvailable(ui::CF_DIB));
    EXPECT_FALSE(clipboard.IsFormatAvailable(ui::CF_TEXT));
    const QMimeData* offer = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->data(QStringLiteral("image/bmp")), BmpFileFromDib(dib.data(), dib.size()));
    ExpectPixels(QGuiApplication::clipboard()->image(), Pixels24());
    ASSERT_TRUE(clipboard.Open());
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(clipboard.GetData(ui::CF_DIB, back));
    // A refused read must leave the vector alone: the comparison below still expects the DIB in
    // it.
    EXPECT_FALSE(clipboard.GetData(ui::CF_TEXT, back));
    clipboard.Close();
    EXPECT_EQ(back, dib);

    // Text replaces the picture.
    const std::string text = "Grüße";
    // The text goes in as UTF-8 bytes without a closing zero; the two special letters take two
    // bytes each.
    ASSERT_TRUE(clipboard.Put(ui::CF_TEXT, std::vector<std::uint8_t>(text.begin(), text.end())));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(text.c_str()));
    EXPECT_FALSE(clipboard.IsFormatAvailable(ui::CF_DIB));
    ASSERT_TRUE(clipboard.Clear());
    EXPECT_FALSE(clipboard.IsFormatAvailable(ui::CF_TEXT));
}

TEST(SystemClipboard, AnyImageOnTheClipboardReadsAsADib) {
    QGuiApplication::clipboard()->setImage(Pixels24());
    QtClipboard clipboard;
    EXPECT_TRUE(clipboard.IsFormatAvailable(ui::CF_DIB));
    ASSERT_TRUE(clipboard.Open());
    std::vector<std::uint8_t> dib;
    EXPECT_TRUE(clipboard.GetData(ui::CF_DIB, dib));
    clipboard.Close();
    // Equal byte for byte, so the DIB made from an image must also be 24 bits deep, bottom row
    // first, with zero padding and a zero resolution.
    EXPECT_EQ(dib, Dib24());
}

// ---------------------------------------------------------------- another program

TEST(SystemClipboard, AnotherProgramReadsWhatWasPut) {
    QtClipboard clipboard;
    const std::vector<std::uint8_t> dib = Dib24();
    ASSERT_TRUE(clipboard.Put(ui::CF_DIB, dib));
    // The second process asks this one for the data, so the test passes through the real system
    // clipboard and not through Qt's copy in this process.
    EXPECT_EQ(test::ReadClipboardElsewhere(QStringLiteral("image/bmp")), BmpFileFromDib(dib.data(), dib.size()));
    // Just a DIB was put, yet a PNG of it must be on offer too. An empty result can also mean that
    // the helper failed or ran out of time.
    const QByteArray png = test::ReadClipboardElsewhere(QStringLiteral("image/png"));
    ASSERT_FALSE(png.isEmpty());
    ExpectPixels(QImage::fromData(png, "PNG"), Pixels24());
}

TEST(SystemClipboard, WhatAnotherProgramPutsIsRead) {
    // Shared by the three blocks below. The helper of each block ends with it, so one offer is
    // gone before the next is made.
    QtClipboard clipboard;
    {
        // A PNG only: read as a 24-bit DIB of its pixels.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Pixels24().save(&buffer, "PNG");
        test::ClipboardElsewhere other(QStringLiteral("image/png"), png);
        ASSERT_TRUE(other.Ready());
        EXPECT_TRUE(clipboard.IsFormatAvailable(ui::CF_DIB));
        ASSERT_TRUE(clipboard.Open());
        std::vector<std::uint8_t> dib;
        EXPECT_TRUE(clipboard.GetData(ui::CF_DIB, dib));
        clipboard.Close();
        EXPECT_EQ(dib, Dib24());
    }
    {
        // A BMP file: its DIB as it was.
        const std::vector<std::uint8_t> eight = Dib(2, 2, 8, 0, 2, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 1, 0, 0, 1, 0, 0, 0});
        test::ClipboardElsewhere other(QStringLiteral("image/bmp"), BmpFileFromDib(eight.data(), eight.size()));
        ASSERT_TRUE(other.Ready());
        ASSERT_TRUE(clipboard.Open());
        std::vector<std::uint8_t> dib;
        EXPECT_TRUE(clipboard.GetData(ui::CF_DIB, dib));
        clipboard.Close();
        // The depth and colour table survive, which a way through decoded pixels, as for the PNG
        // above, would turn into 24 bits.
        EXPECT_EQ(dib, eight);
    }
    {
        const QByteArray text("Grüße aus der Ferne");
        test::ClipboardElsewhere other(QStringLiteral("text/plain"), text);
        ASSERT_TRUE(other.Ready());
        EXPECT_FALSE(clipboard.IsFormatAvailable(ui::CF_DIB));
        ASSERT_TRUE(clipboard.Open());
        std::vector<std::uint8_t> read;
        EXPECT_TRUE(clipboard.GetData(ui::CF_TEXT, read));
        clipboard.Close();
        EXPECT_EQ(std::string(read.begin(), read.end()), text.toStdString());
    }
}

}  // namespace
}  // namespace orv::qt
