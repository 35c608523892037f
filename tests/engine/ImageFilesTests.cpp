// Loading and saving files, pixel arrays and the readability test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/imaging/Codecs.h"
#include "tests/TestSupport.h"
#include "tests/platform/TempDir.h"

namespace orv {
namespace {

using test::AllPixels;
using test::PixelAt;

std::uint32_t Pattern(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7) << 16 | static_cast<std::uint32_t>(y * 5) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF); }

std::vector<std::uint32_t> PatternPixels(int w, int h) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(Pattern(x, y));
    return px;
}

// Writes a w x h pattern image with one of our encoders.
void WriteImage(const std::string& path, int w, int h, const char* mime = "image/png") {
    auto b = img::Bitmap::Create(w, h);
    const auto px = PatternPixels(w, h);
    std::memcpy(b->Bits(), px.data(), px.size() * 4);
    ASSERT_TRUE(img::EncodeImageFile(*b, mime, 90, path));
}

// Everything a failed load must leave alone.
struct EngineState {
    std::int32_t current, count, redoCount;
    bool modified, undo, redo;
    int width, height;
    double zoom;
    std::vector<std::uint32_t> pixels;

    static EngineState Of(const CImageEngine& e) {
        return {e.Current, e.Count, e.RedoCount, e.Modified, e.UndoEnable(), e.RedoEnable(),
                e.CurrentWidth(), e.CurrentHeight(), e.Zoom, e.Count ? AllPixels(e) : std::vector<std::uint32_t>{}};
    }
    friend bool operator==(const EngineState&, const EngineState&) = default;
};

// An engine with a history: a 6 x 5 image, two edits, one undo.
void MakeHistory(CImageEngine& e) {
    test::LoadPixels(e, 6, 5, Pattern);
    test::MarkEdit(e, 0xFF111111u);
    test::MarkEdit(e, 0xFF222222u);
    e.Undo();
}

class ImageFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    CImageEngine e;
};

TEST_F(ImageFiles, LoadImageStartsANewHistory) {
    MakeHistory(e);
    e.SetViewSize(400, 300);
    e.Zoom = 2.0;
    WriteImage(dir.File("picture.png"), 30, 20);
    ASSERT_TRUE(e.LoadImage(dir.File("picture.png")));
    EXPECT_EQ(e.CurrentWidth(), 30);
    EXPECT_EQ(e.CurrentHeight(), 20);
    EXPECT_EQ(e.Count, 1);
    EXPECT_EQ(e.Current, 0);
    EXPECT_FALSE(e.UndoEnable());
    EXPECT_FALSE(e.RedoEnable());
    EXPECT_FALSE(e.Modified);
    EXPECT_EQ(e.Zoom, 1.0);  // smaller than the view: actual size
    EXPECT_EQ(e.ViewCentre, (IntPoint{200, 150}));
    EXPECT_EQ(AllPixels(e), PatternPixels(30, 20));
}

TEST_F(ImageFiles, LoadImageLargerThanTheViewFitsIt) {
    e.SetViewSize(408, 308);
    WriteImage(dir.File("wide.bmp"), 1000, 500, "image/bmp");
    ASSERT_TRUE(e.LoadImage(dir.File("wide.bmp")));
    EXPECT_DOUBLE_EQ(e.Zoom, 0.4);
}

TEST_F(ImageFiles, FailedLoadKeepsImageAndHistory) {
    WriteImage(dir.File("tiny.png"), 1, 1);
    WriteImage(dir.File("thin.bmp"), 1, 5, "image/bmp");
    WriteImage(dir.File("good.png"), 40, 30);
    std::vector<std::uint8_t> good = test::ReadBytes(dir.File("good.png"));
    test::WriteBytes(dir.File("cut.png"), std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
    test::WriteBytes(dir.File("text.png"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    test::WriteBytes(dir.File("empty.png"), {});
    const std::string bad[] = {dir.File("missing.png"), dir.Path(), dir.File("tiny.png"), dir.File("thin.bmp"),
                               dir.File("cut.png"), dir.File("text.png"), dir.File("empty.png"), ""};
    MakeHistory(e);
    const EngineState before = EngineState::Of(e);
    CImageEngine empty;
    for (const std::string& name : bad) {
        EXPECT_FALSE(e.LoadImage(name)) << name;
        EXPECT_EQ(EngineState::Of(e), before) << name;
        EXPECT_FALSE(empty.LoadImage(name)) << name;
        EXPECT_EQ(empty.Count, 0) << name;
    }
}

TEST_F(ImageFiles, ImageArrayRoundTripsExactlyWithAlpha) {
    e.SetViewSize(100, 100);
    std::vector<std::uint8_t> bytes(3 * 2 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 11);  // alpha bytes vary too
    ASSERT_TRUE(e.LoadFromImageArray(bytes.data(), bytes.size(), 3, 2));
    EXPECT_EQ(e.CurrentWidth(), 3);
    EXPECT_EQ(e.CurrentHeight(), 2);
    EXPECT_EQ(e.ImageBytes(), bytes);
    EXPECT_EQ(PixelAt(e, 0, 1), 0xA59A8F84u);  // bytes 12..15 (132, 143, 154, 165) as blue, green, red, alpha
    EXPECT_FALSE(e.Modified);
    EXPECT_EQ(e.Count, 1);
}

TEST_F(ImageFiles, FailedImageArrayKeepsImageAndHistory) {
    struct Restore {
        std::uint64_t limit = img::Bitmap::PixelLimit();
        ~Restore() { img::Bitmap::SetPixelLimit(limit); }
    } restore;
    std::vector<std::uint8_t> bytes(10 * 10 * 4, 0x80);
    struct Case {
        const char* what;
        const std::uint8_t* data;
        std::size_t size;
        int w, h;
    };
    const Case cases[] = {
        {"null data", nullptr, bytes.size(), 10, 10},
        {"width 1", bytes.data(), bytes.size(), 1, 10},
        {"height 1", bytes.data(), bytes.size(), 10, 1},
        {"negative size", bytes.data(), bytes.size(), -10, -10},
        {"one byte short", bytes.data(), bytes.size() - 1, 10, 10},
        {"size overflowing", bytes.data(), bytes.size(), 0x7FFFFFFF, 0x7FFFFFFF},
        {"above the pixel limit", bytes.data(), bytes.size(), 10, 10},
    };
    MakeHistory(e);
    const EngineState before = EngineState::Of(e);
    for (const Case& c : cases) {
        img::Bitmap::SetPixelLimit(std::string(c.what) == "above the pixel limit" ? 99 : restore.limit);
        EXPECT_FALSE(e.LoadFromImageArray(c.data, c.size, c.w, c.h)) << c.what;
        EXPECT_EQ(EngineState::Of(e), before) << c.what;
    }
}

struct SaveCase {
    std::int32_t type;
    const char* magic;
    double maxMeanError;  // per channel; 0: exact
};

class SaveTypes : public ImageFiles, public ::testing::WithParamInterface<SaveCase> {};

// The name always says PNG: the type alone picks the format.
TEST_P(SaveTypes, WritesTheFormatOfTheType) {
    const SaveCase& c = GetParam();
    test::LoadPixels(e, 48, 32, [](int x, int y) { return (x / 16 + y / 16) % 2 ? 0xFF3366CCu : 0xFFF0E0D0u; });
    test::MarkEdit(e, 0xFF3366CCu);
    ASSERT_TRUE(e.Modified);
    const std::string path = dir.File("saved.png");
    ASSERT_TRUE(e.SaveImage(path, c.type));
    EXPECT_FALSE(e.Modified);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    ASSERT_GE(bytes.size(), std::strlen(c.magic));
    EXPECT_EQ(std::memcmp(bytes.data(), c.magic, std::strlen(c.magic)), 0);
    auto back = img::DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    const std::vector<std::uint32_t> expected = AllPixels(e);
    double total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::uint32_t got;
        std::memcpy(&got, back->Bits() + 4 * i, 4);
        for (int s = 0; s < 32; s += 8) total += std::abs(int((got >> s) & 0xFF) - int((expected[i] >> s) & 0xFF));
    }
    EXPECT_LE(total / (4.0 * expected.size()), c.maxMeanError);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"saved.png"});  // no temporary left behind
}

INSTANTIATE_TEST_SUITE_P(Types, SaveTypes,
                         ::testing::Values(SaveCase{0, "BM", 0}, SaveCase{1, "\xFF\xD8\xFF", 6.0}, SaveCase{2, "GIF89a", 0},
                                           SaveCase{3, "II*", 0}, SaveCase{4, "\x89PNG", 0}));

TEST_F(ImageFiles, SaveRefusesUnknownTypesAndEmptyEngines) {
    CImageEngine empty;
    EXPECT_FALSE(empty.SaveImage(dir.File("a.bmp"), 0));
    test::LoadPixels(e, 8, 8, Pattern);
    test::MarkEdit(e, 1);
    for (int type : {5, -1, 100}) EXPECT_FALSE(e.SaveImage(dir.File("b.bmp"), type)) << type;
    EXPECT_TRUE(e.Modified);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(ImageFiles, JpegQualityReachesTheEncoder) {
    test::LoadPixels(e, 64, 48, Pattern);
    std::vector<std::uint8_t> expected[2];
    const int qualities[2] = {10, 95};
    for (int i = 0; i < 2; ++i) {
        e.JpegQuality = qualities[i];
        ASSERT_TRUE(e.SaveImage(dir.File("q.jpg"), 1));
        ASSERT_TRUE(img::EncodeImage(*e.CurrentImage(), "image/jpeg", qualities[i], expected[i]));
        EXPECT_EQ(test::ReadBytes(dir.File("q.jpg")), expected[i]) << qualities[i];
    }
    EXPECT_LT(expected[0].size(), expected[1].size());
}

TEST_F(ImageFiles, FailedSaveLeavesTheOldFileAndNoTemporary) {
    const std::vector<std::uint8_t> original{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    const std::string keep = dir.File("keep.gif");
    test::WriteBytes(keep, original);
    // 70000 pixels wide: more than a GIF's 16-bit width field can say.
    std::vector<std::uint8_t> wide(70000 * 2 * 4, 0xFF);
    ASSERT_TRUE(e.LoadFromImageArray(wide.data(), wide.size(), 70000, 2));
    test::MarkEdit(e, 0xFF000000u);
    EXPECT_FALSE(e.SaveImage(keep, 2));
    EXPECT_TRUE(e.Modified);
    EXPECT_EQ(test::ReadBytes(keep), original);
    // Paths that cannot be written: a missing folder, an existing folder.
    ::mkdir(dir.File("folder").c_str(), 0755);
    EXPECT_FALSE(e.SaveImage(dir.File("no-such-folder/out.png"), 4));
    EXPECT_FALSE(e.SaveImage(dir.File("folder"), 4));
    EXPECT_FALSE(e.SaveImage("", 4));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "keep.gif"}));
}

TEST_F(ImageFiles, SaveOverTheLoadedFile) {
    const std::string path = dir.File("photo.png");
    WriteImage(path, 20, 10);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(e.LoadImage(path));
    test::MarkEdit(e, 0xFF0A0B0Cu);
    ASSERT_TRUE(e.SaveImage(path, 4));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
    CImageEngine reader;
    ASSERT_TRUE(reader.LoadImage(path));
    EXPECT_EQ(PixelAt(reader, 0, 0), 0xFF0A0B0Cu);
    EXPECT_EQ(PixelAt(reader, 5, 5), Pattern(5, 5));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"photo.png"});
}

TEST_F(ImageFiles, SaveWorksUpToTheLongestFileName) {
    test::LoadPixels(e, 5, 5, Pattern);
    const std::string name = std::string(251, 'n') + ".png";  // 255 bytes, the most a name may have
    ASSERT_TRUE(e.SaveImage(dir.File(name), 4));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

TEST_F(ImageFiles, SaveThroughALinkReplacesItsTarget) {
    WriteImage(dir.File("real.png"), 8, 8);
    ASSERT_EQ(::symlink("real.png", dir.File("link.png").c_str()), 0);
    test::LoadPixels(e, 5, 5, [](int, int) { return 0xFF445566u; });
    ASSERT_TRUE(e.SaveImage(dir.File("link.png"), 4));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    CImageEngine reader;
    ASSERT_TRUE(reader.LoadImage(dir.File("real.png")));
    EXPECT_EQ(reader.CurrentWidth(), 5);
}

TEST_F(ImageFiles, FileReadableCountsCharactersAndNeedsAnOpenableFile) {
    // Short names are relative, so they are looked up in the test's folder.
    struct WorkingDirectory {
        std::string previous;
        explicit WorkingDirectory(const std::string& to) {
            char buffer[4096];
            previous = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
            EXPECT_EQ(::chdir(to.c_str()), 0);
        }
        ~WorkingDirectory() { EXPECT_EQ(::chdir(previous.c_str()), 0); }
    } cwd(dir.Path());
    for (const char* name : {"ab", "\xC3\xA9" "a", "abc", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC3\xBC.png"})
        test::WriteBytes(dir.File(name), {'x'});
    ::mkdir(dir.File("sub").c_str(), 0755);
    struct Case {
        std::string name;
        bool readable;
    };
    const Case cases[] = {
        {"", false},
        {"ab", false},                 // exists, but two characters
        {"\xC3\xA9" "a", false},       // "éa": three bytes, two characters
        {"abc", true},
        {dir.File("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC3\xBC.png"), true},  // "日本語 ü.png"
        {dir.File("missing.png"), false},
        {"sub", false},                // a folder is not a file
    };
    for (const Case& c : cases) EXPECT_EQ(CImageEngine::FileReadable(c.name), c.readable) << c.name;
}

}  // namespace
}  // namespace orv
