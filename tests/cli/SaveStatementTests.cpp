// The file statements of the scripting host: .save chooses SaveImage's type
// from the extension and a quality for one save, .open stops on a file that
// does not load. (Linux only: the JPEG quality and the WebP encoder are the
// Linux backend's; Wine's GDI+ writes one fixed JPEG quality and no WebP.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/cli/Script.h"
#include "platform/imaging/Codecs.h"
#include "tests/TestSupport.h"
#include "tests/platform/TempDir.h"

namespace orv::cli {
namespace {

// Runs the .save and .open statements through a ScriptRunner on a real control, then checks the
// exit code, the message text, the bytes written to a temporary folder and the control's own
// properties. Each test builds a Host, and most load the same generated picture first, since a
// save needs an image. The runner takes the control and the output file when it is built, so both
// are declared before it.
struct Host {
    Host() : control(test::NewControl()), out(std::tmpfile()), runner(control.Get(), out) {}
    ~Host() { std::fclose(out); }
    Outcome Run(const std::string& s) { return runner.Run(s); }
    ComPtr<ITavlen> control;
    std::FILE* out;
    ScriptRunner runner;
};

// A 40 x 30 picture with some detail, so that qualities differ in size.
void LoadPicture(Host& h) {
    // Builds one statement holding 1200 pixels of four values each, row by row. Pixel 41, for
    // example, has x = 1 and y = 1 and adds 37, 53, 1 and 255.
    std::string array = "[";
    for (int i = 0; i < 40 * 30; ++i) {
        const int x = i % 40, y = i / 40;
        for (int v : {(x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255}) array += std::to_string(v) + ",";
    }
    // Every value was followed by a comma, so the last comma becomes the closing bracket.
    array.back() = ']';
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(h.Run("LoadFromImageArray " + array + ", 40, 30").Code, ExitOk);
}

TEST(SaveStatement, BadArgumentsAndUnknownTypesWriteNothing) {
    test::TempDir dir;
    Host h;
    LoadPicture(h);
    struct Case {
        std::string statement;
        int code;
    };
    // The picture is already loaded, so these errors come from the statements themselves and not
    // from a lack of an image.
    const Case cases[] = {
        {".save", ExitError},
        {".save " + dir.File("card.png") + " 50", ExitError},   // PNG takes no quality
        {".save " + dir.File("card.jpg") + " 101", ExitError},
        {".save " + dir.File("card.jpg") + " -1", ExitError},
        {".save " + dir.File("card.jpg") + " 5 6", ExitError},
        {".save " + dir.File("card"), ExitError},
        {".save " + dir.File(".png"), ExitError},               // a hidden file's name, no extension
        {".save " + dir.File("card.xcf"), ExitError},
        {".save " + dir.File("card.png.txt"), ExitError},
        {".open", ExitError},
        {".open a.png b.png", ExitError},
    };
    for (const Case& c : cases) EXPECT_EQ(h.Run(c.statement).Code, c.code) << c.statement;
    // The good names next to a bad quality, such as card.jpg with 101, must not leave even an
    // empty file behind.
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(SaveStatement, FailuresStopWithTheReason) {
    test::TempDir dir;
    // This host never loads a picture, so a well-formed .save has nothing to write and ends in
    // ExitFailed instead of ExitError.
    Host empty;
    Outcome o = empty.Run(".save " + dir.File("card.png"));
    EXPECT_EQ(o.Code, ExitFailed);
    EXPECT_NE(o.Message.find("no image"), std::string::npos) << o.Message;

    Host h;
    LoadPicture(h);
    o = h.Run(".save " + dir.File("no/such/folder/card.png"));
    EXPECT_EQ(o.Code, ExitFailed);
    EXPECT_NE(o.Message.find("card.png"), std::string::npos) << o.Message;
    // The extension says PNG but the content is two letters, so the failure comes from decoding
    // and not from the name.
    test::WriteBytes(dir.File("notes.png"), {'h', 'i'});
    o = h.Run(".open " + dir.File("notes.png"));
    EXPECT_EQ(o.Code, ExitFailed);
    EXPECT_NE(o.Message.find("cannot decode"), std::string::npos) << o.Message;
    o = h.Run(".open " + dir.File("missing.png"));
    EXPECT_EQ(o.Code, ExitFailed);
    EXPECT_NE(o.Message.find("no such file"), std::string::npos) << o.Message;
}

TEST(SaveStatement, JpegQualityHoldsForOneSave) {
    test::TempDir dir;
    Host h;
    LoadPicture(h);
    ASSERT_EQ(h.Run(".save " + dir.File("q10.jpg") + " 10").Code, ExitOk);
    ASSERT_EQ(h.Run(".save " + dir.File("q95.JPEG") + " 95").Code, ExitOk);
    ASSERT_EQ(h.Run(".save " + dir.File("q90.jpg") + " 90").Code, ExitOk);
    ASSERT_EQ(h.Run(".save " + dir.File("default.jpg")).Code, ExitOk);
    LONG quality = 0;
    ASSERT_EQ(h.control->get_JpegQuality(&quality), S_OK);
    EXPECT_EQ(quality, 90);
    // Both files hold the same picture, so the difference in size comes from the quality alone.
    // The capitals in .JPEG also show that the extension's case does not matter.
    EXPECT_LT(test::ReadBytes(dir.File("q10.jpg")).size(), test::ReadBytes(dir.File("q95.JPEG")).size());
    // Without a quality the save is SaveImage at JpegQuality.
    EXPECT_EQ(test::ReadBytes(dir.File("default.jpg")), test::ReadBytes(dir.File("q90.jpg")));
}

TEST(SaveStatement, EachExtensionWritesItsFormat) {
    test::TempDir dir;
    Host h;
    LoadPicture(h);
    struct Case {
        const char* name;
        img::ImageFormat format;
    };
    // The names mix case and cover both spellings of JPEG and TIFF.
    for (const Case c : {Case{"a.bmp", img::ImageFormat::Bmp}, Case{"a.Jpg", img::ImageFormat::Jpeg},
                         Case{"a.jpeg", img::ImageFormat::Jpeg}, Case{"a.gif", img::ImageFormat::Gif},
                         Case{"a.tif", img::ImageFormat::Tiff}, Case{"a.TIFF", img::ImageFormat::Tiff},
                         Case{"a.png", img::ImageFormat::Png}, Case{"a.webp", img::ImageFormat::Webp}}) {
        // The previous round ended with .open, which left that round's decoded file in the
        // control; each round starts again from the generated picture.
        ASSERT_EQ(h.Run("NewImage 8 8").Code, ExitOk);  // Modified again
        LoadPicture(h);
        ASSERT_EQ(h.Run(".save " + dir.File(c.name)).Code, ExitOk) << c.name;
        // The format is detected from the bytes written, so a file with the right name but the
        // wrong encoding fails.
        const std::vector<std::uint8_t> bytes = test::ReadBytes(dir.File(c.name));
        EXPECT_EQ(img::DetectImageFormat(bytes.data(), bytes.size()), c.format) << c.name;
        // Starts as true, so a getter that leaves the variable untouched cannot pass the check
        // below.
        VARIANT_BOOL modified = VARIANT_TRUE;
        ASSERT_EQ(h.control->get_Modified(&modified), S_OK);
        EXPECT_EQ(modified, VARIANT_FALSE) << c.name;
        ASSERT_EQ(h.Run(".open " + dir.File(c.name)).Code, ExitOk) << c.name;
        LONG width = 0;
        ASSERT_EQ(h.control->get_ImageWidth(&width), S_OK);
        EXPECT_EQ(width, 40) << c.name;
    }
}

TEST(SaveStatement, WebpAtQuality100IsLossless) {
    test::TempDir dir;
    Host h;
    LoadPicture(h);
    // Taken before any save or open, as the reference for both comparisons.
    const std::vector<std::uint8_t> before = test::Impl(h.control).Engine().ImageBytes();
    ASSERT_EQ(h.Run(".save " + dir.File("exact.webp") + " 100").Code, ExitOk);
    // Both files are written before the first .open, because opening replaces the picture that is
    // being saved.
    ASSERT_EQ(h.Run(".save " + dir.File("rough.webp") + " 30").Code, ExitOk);
    ASSERT_EQ(h.Run(".open " + dir.File("exact.webp")).Code, ExitOk);
    EXPECT_EQ(test::Impl(h.control).Engine().ImageBytes(), before);
    ASSERT_EQ(h.Run(".open " + dir.File("rough.webp")).Code, ExitOk);
    // The lossy file has to differ; this shows that the equality above depends on quality 100 and
    // that the picture has detail to lose.
    EXPECT_NE(test::Impl(h.control).Engine().ImageBytes(), before);
}

}  // namespace
}  // namespace orv::cli
