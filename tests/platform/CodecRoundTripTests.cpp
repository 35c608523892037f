// The codecs and the file access through our own API only, so that both
// backends answer the same questions: what an encoder writes its decoder
// reads back, a header that claims more than its data refuses, and a file is
// replaced whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imaging/Codecs.h"
#include "platform/imaging/Files.h"
#include "tests/platform/TempDir.h"

namespace orv {
namespace {

std::unique_ptr<img::Bitmap> Image(int w, int h, const std::vector<std::uint32_t>& pixels) {
    auto image = img::Bitmap::Create(w, h);
    std::memcpy(image->Bits(), pixels.data(), pixels.size() * 4);
    return image;
}

std::vector<std::uint32_t> Pixels(const img::Bitmap& image) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(image.Width()) * image.Height());
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * image.Width()], image.Bits() + static_cast<std::size_t>(y) * image.Stride(),
                    static_cast<std::size_t>(image.Width()) * 4);
    return out;
}

// 32 x 16, opaque: two flat halves, each covering whole JPEG blocks, in
// colours that a web palette holds exactly (a GIF encoder that quantises to
// one keeps them).
std::vector<std::uint32_t> Halves() {
    std::vector<std::uint32_t> p(32 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) p[static_cast<std::size_t>(y * 32 + x)] = x < 16 ? 0xFF336699u : 0xFFCC9933u;
    return p;
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

TEST(CodecRoundTrip, EveryEncoderReadsBack) {
    struct Case {
        const char* mime;
        int tolerance;  // per channel; 0 for the lossless formats
        int seam;       // columns beside the edge between the halves left out
    };
    // JPEG smooths the colour edge (its chroma is sampled in 2 x 2 pixels).
    static const Case cases[] = {{"image/bmp", 0, 0}, {"image/png", 0, 0}, {"image/tiff", 0, 0}, {"image/gif", 0, 0},
                                 {"image/jpeg", 8, 4}};
    const auto image = Image(32, 16, Halves());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(img::EncodeImage(*image, c.mime, 90, bytes));
        auto back = img::DecodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Width(), 32);
        ASSERT_EQ(back->Height(), 16);
        const std::vector<std::uint32_t> want = Halves(), got = Pixels(*back);
        int worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const int x = static_cast<int>(i % 32);
            if (x >= 16 - c.seam && x < 16 + c.seam) continue;
            worst = std::max(worst, ChannelDistance(want[i], got[i]));
        }
        EXPECT_LE(worst, c.tolerance);
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(img::EncodeImage(*image, "image/x-unknown", 90, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(CodecRoundTrip, AlphaSurvivesTheLosslessFormats) {
    // Straight (not premultiplied) colours at every kind of alpha.
    const std::vector<std::uint32_t> pixels{0xFF102030u, 0x80FF0000u, 0x4000FF00u, 0x010000FFu,
                                            0xC0808080u, 0xFFFFFFFFu, 0x7F123456u, 0xFE000000u};
    const auto image = Image(4, 2, pixels);
    for (const char* mime : {"image/bmp", "image/png", "image/tiff"}) {
        SCOPED_TRACE(mime);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(img::EncodeImage(*image, mime, 0, bytes));
        auto back = img::DecodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(Pixels(*back), pixels);
    }
}

TEST(CodecRoundTrip, GifKeepsFewColoursExactlyAndApproximatesMany) {
    // Few colours, two of them fully transparent: those share the transparent
    // entry and read back as transparent black.
    const std::vector<std::uint32_t> few{0xFF102030u, 0x00000000u, 0x00FFFFFFu, 0xFF0000FFu,
                                         0xFFFF0000u, 0xFF102030u, 0xFFFFFFFFu, 0xFF000000u};
    const auto image = Image(4, 2, few);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(img::EncodeImage(*image, "image/gif", 0, bytes));
    auto back = img::DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    std::vector<std::uint32_t> want = few;
    want[1] = want[2] = 0;
    EXPECT_EQ(Pixels(*back), want);

    // A gradient of 4096 colours: each block of 4 x 4 pixels keeps its mean
    // colour closely, however the palette was chosen.
    std::vector<std::uint32_t> ramp(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp[static_cast<std::size_t>(y * 64 + x)] = 0xFF000080u | static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 4) << 8;
    const auto rich = Image(64, 64, ramp);
    ASSERT_TRUE(img::EncodeImage(*rich, "image/gif", 0, bytes));
    back = img::DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    const std::vector<std::uint32_t> got = Pixels(*back);
    int worst = 0;
    for (int by = 0; by < 64; by += 4)
        for (int bx = 0; bx < 64; bx += 4)
            for (int shift = 0; shift < 32; shift += 8) {
                int sumWant = 0, sumGot = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        sumWant += static_cast<int>(ramp[static_cast<std::size_t>(y * 64 + x)] >> shift & 0xFF);
                        sumGot += static_cast<int>(got[static_cast<std::size_t>(y * 64 + x)] >> shift & 0xFF);
                    }
                worst = std::max(worst, std::abs(sumWant - sumGot) / 16);
            }
    EXPECT_LE(worst, 12);
}

TEST(CodecRoundTrip, RgbImagesEncodeOpaque) {
    auto image = img::Bitmap::Create(5, 3, img::PixelFormat::Rgb24);
    ASSERT_TRUE(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image->SetPixel(x, y, x == y ? 0xFF336699u : 0xFFFFFFFFu);
    for (const char* mime : {"image/bmp", "image/png", "image/tiff"}) {
        SCOPED_TRACE(mime);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(img::EncodeImage(*image, mime, 0, bytes));
        auto back = img::DecodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Width(), 5);
        std::uint32_t v = 0;
        back->GetPixel(2, 2, &v);
        EXPECT_EQ(v, 0xFF336699u);
        back->GetPixel(3, 2, &v);
        EXPECT_EQ(v, 0xFFFFFFFFu);
    }
}

TEST(CodecRoundTrip, JpegQualityDecidesTheSize) {
    // Noise leaves nothing for a coarse quantiser to keep.
    std::vector<std::uint32_t> noise(64 * 64);
    std::uint32_t seed = 12345;
    for (auto& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000u | (seed >> 8);
    }
    const auto image = Image(64, 64, noise);
    std::vector<std::uint8_t> low, high, below, zero;
    ASSERT_TRUE(img::EncodeImage(*image, "image/jpeg", 10, low));
    ASSERT_TRUE(img::EncodeImage(*image, "image/jpeg", 95, high));
    EXPECT_LT(low.size() * 2, high.size());
    // Out of range is the nearest end of it.
    ASSERT_TRUE(img::EncodeImage(*image, "image/jpeg", -20, below));
    ASSERT_TRUE(img::EncodeImage(*image, "image/jpeg", 0, zero));
    EXPECT_EQ(below, zero);
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A PNG whose header says w x h, with the header's checksum made right.
std::vector<std::uint8_t> PngClaiming(std::uint32_t w, std::uint32_t h) {
    const auto image = Image(32, 16, Halves());
    std::vector<std::uint8_t> b;
    img::EncodeImage(*image, "image/png", 0, b);
    PutBe(b, 16, w, 4);
    PutBe(b, 20, h, 4);
    PutBe(b, 29, Crc32(b.data() + 12, 17), 4);
    return b;
}

// A JPEG whose frame header says w x h.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t w, std::uint16_t h) {
    const auto image = Image(32, 16, Halves());
    std::vector<std::uint8_t> b;
    img::EncodeImage(*image, "image/jpeg", 90, b);
    for (std::size_t pos = 2; pos + 9 < b.size();) {
        const std::uint8_t marker = b[pos + 1];
        if (marker == 0xC0 || marker == 0xC2) {
            PutBe(b, pos + 5, h, 2);
            PutBe(b, pos + 7, w, 2);
            return b;
        }
        pos += 2 + (std::size_t{b[pos + 2]} << 8 | b[pos + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return b;
}

// A GIF of one w x h frame on a screen of that size, its pixels six of colour
// 1 in a few bytes of LZW data.
std::vector<std::uint8_t> GifClaiming(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> b{'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    le16(w);
    le16(h);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C});  // two global colours
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    // Codes of 3 bits (two colours, minimum code size 2), least significant
    // bit first: each pixel after a clear code (4), so the table never grows;
    // then the end code (5).
    std::vector<int> codes;
    for (int i = 0; i < 6; ++i) codes.insert(codes.end(), {4, 1});
    codes.push_back(5);
    std::vector<std::uint8_t> lzw((codes.size() * 3 + 7) / 8);
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (int bit = 0; bit < 3; ++bit)
            if (codes[i] >> bit & 1) lzw[(i * 3 + static_cast<std::size_t>(bit)) / 8] |= static_cast<std::uint8_t>(1 << ((i * 3 + static_cast<std::size_t>(bit)) % 8));
    b.insert(b.end(), {0, 2, static_cast<std::uint8_t>(lzw.size())});
    b.insert(b.end(), lzw.begin(), lzw.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// An uncompressed 8-bit grey TIFF in either byte order whose directory says
// w x h, with one strip of eight pixels of grey 0x80.
std::vector<std::uint8_t> TiffClaiming(std::uint32_t w, std::uint32_t h, bool bigEndian) {
    std::vector<std::uint8_t> b;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
    };
    b.insert(b.end(), {bigEndian ? std::uint8_t{'M'} : std::uint8_t{'I'}, bigEndian ? std::uint8_t{'M'} : std::uint8_t{'I'}});
    put(42, 2);
    put(16, 4);                           // the directory follows the pixels
    b.insert(b.end(), 8, std::uint8_t{0x80});
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    const Entry entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                             {273, 4, 8}, {277, 3, 1}, {278, 4, h}, {279, 4, 8}};
    put(static_cast<std::uint32_t>(std::size(entries)), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        put(e.value, e.type == 3 ? 2 : 4);  // a short lies in the first half of the field
        if (e.type == 3) put(0, 2);
    }
    put(0, 4);  // no further page
    return b;
}

TEST(CodecRoundTrip, ClaimsBeyondTheDataAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"png of 10000 x 10000", PngClaiming(10000, 10000), "truncated"},
        {"png beyond the pixel limit", PngClaiming(30000, 30000), "image too large"},
        {"jpeg of 12000 x 12000", JpegClaiming(12000, 12000), "truncated"},
        {"gif of 4000 x 4000", GifClaiming(4000, 4000), "truncated"},
        {"little-endian tiff of 300 x 300", TiffClaiming(300, 300, false), "truncated"},
        {"big-endian tiff of 300 x 300", TiffClaiming(300, 300, true), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ClearLastFileError();
        img::ResetDecoderPeakPixels();
        EXPECT_FALSE(img::DecodeImage(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(img::LastFileError(), c.reason);
        EXPECT_EQ(img::DecoderPeakPixels(), 0u);  // refused before any bitmap was made
    }
    // The same files at sizes their data can fill decode; minSide refuses
    // from the header.
    const std::vector<std::uint8_t> gif = GifClaiming(3, 2);
    auto small = img::DecodeImage(gif.data(), gif.size());
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Width(), 3);
    EXPECT_EQ(Pixels(*small), std::vector<std::uint32_t>(6, 0xFFFFFFFFu));
    img::ClearLastFileError();
    EXPECT_FALSE(img::DecodeImage(gif.data(), gif.size(), 4));
    EXPECT_EQ(img::LastFileError(), "image too small");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian tiff" : "little-endian tiff");
        const std::vector<std::uint8_t> tiff = TiffClaiming(4, 2, bigEndian);
        auto grey = img::DecodeImage(tiff.data(), tiff.size());
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->Width(), 4);
        EXPECT_EQ(Pixels(*grey), std::vector<std::uint32_t>(8, 0xFF808080u));
    }
}

TEST(CodecRoundTrip, TruncatedFilesAreRefused) {
    std::vector<std::uint32_t> noise(48 * 48);
    std::uint32_t seed = 99;
    for (auto& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000u | (seed >> 8);
    }
    const auto image = Image(48, 48, noise);
    for (const char* mime : {"image/png", "image/bmp", "image/jpeg", "image/gif", "image/tiff"}) {
        SCOPED_TRACE(mime);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(img::EncodeImage(*image, mime, 90, bytes));
        for (const std::size_t keep : {bytes.size() / 2, bytes.size() - 20, std::size_t{40}}) {
            SCOPED_TRACE(keep);
            EXPECT_FALSE(img::DecodeImage(bytes.data(), keep));
        }
        EXPECT_TRUE(img::DecodeImage(bytes.data(), bytes.size()));
    }
}

TEST(CodecRoundTrip, FilesAreReplacedWholeOrNotAtAll) {
    test::TempDir dir;
    const std::string path = dir.File("picture.png");
    const std::vector<std::uint8_t> first{1, 2, 3}, second(100000, 7);
    ASSERT_TRUE(img::ReplaceFileContents(path, first.data(), first.size()));
    EXPECT_EQ(test::ReadBytes(path), first);
    ASSERT_TRUE(img::ReplaceFileContents(path, second.data(), second.size()));
    EXPECT_EQ(test::ReadBytes(path), second);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"picture.png"});  // no temporary left behind

    // Failures leave the old file as it was and nothing beside it.
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const std::string zeroName = std::string("picture") + '\0' + ".png";
    const Case cases[] = {
        {"a folder", dir.Path(), "Is a directory"},
        {"a missing folder", dir.File("missing/picture.png"), "no such file"},
        {"a NUL in the name", dir.File(zeroName), "file name holds a NUL character"},
        {"no name", "", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ClearLastFileError();
        EXPECT_FALSE(img::ReplaceFileContents(c.path, first.data(), first.size()));
        EXPECT_EQ(img::LastFileError(), c.reason);
        EXPECT_EQ(test::ReadBytes(path), second);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"picture.png"});
    }

    // An encoder failure writes nothing.
    const auto image = Image(32, 16, Halves());
    EXPECT_FALSE(img::EncodeImageFile(*image, "image/x-unknown", 0, path));
    EXPECT_EQ(test::ReadBytes(path), second);
    ASSERT_TRUE(img::EncodeImageFile(*image, "image/png", 0, path));
    auto back = img::DecodeImageFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(*back), Halves());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"picture.png"});
}

TEST(CodecRoundTrip, ReadsTakeTheWholeFileOrFail) {
    test::TempDir dir;
    const std::string path = dir.File("data.bin");
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    test::WriteBytes(path, bytes);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(img::ReadFileBytes(path, out));
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(img::ReadFileBytes(path, out, bytes.size()));
    EXPECT_EQ(out, bytes);
    EXPECT_TRUE(img::FileOpensForReading(path));

    img::ClearLastFileError();
    EXPECT_FALSE(img::ReadFileBytes(path, out, bytes.size() - 1));
    EXPECT_EQ(img::LastFileError(), "too large");
    EXPECT_TRUE(out.empty());

    // The first bytes are seen before the rest, and can stop the read.
    static std::vector<std::uint8_t> seen;
    const img::FirstBytesCheck refuse = [](const std::uint8_t* data, std::size_t size) {
        seen.assign(data, data + size);
        img::SetLastFileError("refused");
        return false;
    };
    EXPECT_FALSE(img::ReadFileBytes(path, out, SIZE_MAX, 5, refuse));
    EXPECT_EQ(seen, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 5));
    EXPECT_EQ(img::LastFileError(), "refused");
    EXPECT_TRUE(out.empty());

    const std::string empty = dir.File("empty.bin");
    test::WriteBytes(empty, {});
    seen.assign(3, 0);
    EXPECT_FALSE(img::ReadFileBytes(empty, out, SIZE_MAX, 5, refuse));
    EXPECT_TRUE(seen.empty());  // asked about no bytes at all
    ASSERT_TRUE(img::ReadFileBytes(empty, out));
    EXPECT_TRUE(out.empty());

    EXPECT_FALSE(img::ReadFileBytes(dir.Path(), out));
    EXPECT_EQ(img::LastFileError(), "Is a directory");
    EXPECT_FALSE(img::FileOpensForReading(dir.Path()));
    EXPECT_FALSE(img::ReadFileBytes(dir.File("missing.bin"), out));
    EXPECT_EQ(img::LastFileError(), "no such file");
    EXPECT_FALSE(img::FileOpensForReading(dir.File("missing.bin")));
}

}  // namespace
}  // namespace orv
