#include <gtest/gtest.h>

#include "tests/TestSupport.h"

namespace orv {
namespace {

using test::MarkEdit;
using test::PixelAt;

// Marks follow the edits: the loaded image has mark 0, edit k has mark k.
std::uint32_t Mark(const CImageEngine& e) { return PixelAt(e, 0, 0); }

void LoadMarked(CImageEngine& e) {
    e.BitmapBackColor = 0;  // mark 0 on the starting image
    e.NewImage(8, 6);
}

struct Step {
    char op;  // 'e' edit (next mark), 'u' undo, 'r' redo
    int times;
};

struct WalkCase {
    const char* name;
    std::vector<Step> steps;
    std::uint32_t mark;  // mark of the current image at the end
    bool undoEnable;
    bool redoEnable;
};

class HistoryWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(HistoryWalk, EndsOnExpectedImage) {
    const WalkCase& c = GetParam();
    CImageEngine e;
    LoadMarked(e);
    std::uint32_t next = 1;
    for (const Step& s : c.steps)
        for (int i = 0; i < s.times; ++i) {
            if (s.op == 'e') MarkEdit(e, 0xFF000000u | next++);
            else if (s.op == 'u') e.Undo();
            else e.Redo();
        }
    const std::uint32_t expected = c.mark == 0 ? 0u : (0xFF000000u | c.mark);
    EXPECT_EQ(Mark(e), expected);
    EXPECT_EQ(e.UndoEnable(), c.undoEnable);
    EXPECT_EQ(e.RedoEnable(), c.redoEnable);
}

INSTANTIATE_TEST_SUITE_P(
    Ring, HistoryWalk,
    ::testing::Values(
        WalkCase{"OneEditUndo", {{'e', 1}, {'u', 1}}, 0, false, true},
        WalkCase{"OneEditUndoRedo", {{'e', 1}, {'u', 1}, {'r', 1}}, 1, true, false},
        // Seven undos then stop: ten edits, the eighth undo does nothing.
        WalkCase{"TenEditsEightUndos", {{'e', 10}, {'u', 8}}, 3, false, true},
        WalkCase{"TenEditsSevenUndos", {{'e', 10}, {'u', 7}}, 3, false, true},
        // A new edit after undo drops the redo chain; the way back ends at the load.
        WalkCase{"FourEditsThreeUndosEdit", {{'e', 4}, {'u', 3}, {'e', 1}, {'u', 2}}, 0, false, true},
        WalkCase{"FourEditsThreeUndosEditThreeUndos", {{'e', 4}, {'u', 3}, {'e', 1}, {'u', 3}}, 0, false, true},
        // Once the ring is full, undo walks around it and meets the undone images.
        WalkCase{"WrappedRingReachesUndone", {{'e', 10}, {'u', 3}, {'e', 1}, {'u', 6}}, 10, true, true},
        WalkCase{"WrappedRingSevenUndos", {{'e', 10}, {'u', 3}, {'e', 1}, {'u', 7}}, 9, false, true},
        WalkCase{"RedoAllTheWay", {{'e', 5}, {'u', 5}, {'r', 9}}, 5, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(History, EditsSetModifiedAndUndoKeepsIt) {
    CImageEngine e;
    e.NewImage(10, 10);
    EXPECT_FALSE(e.Modified);
    EXPECT_FALSE(e.UndoEnable());
    EXPECT_FALSE(e.RedoEnable());
    MarkEdit(e, 1);
    EXPECT_TRUE(e.Modified);
    e.Undo();
    EXPECT_TRUE(e.Modified);
}

TEST(History, FullRingKeepsCountAndReusesMemory) {
    CImageEngine e;
    e.NewImage(16, 16);
    for (int i = 0; i < 9; ++i) MarkEdit(e, 0xFF000000u | i);
    EXPECT_EQ(e.Count, 8);
    EXPECT_EQ(e.Current, 1);
    const std::uint8_t* slot2 = e.Images[2]->Bits();
    MarkEdit(e, 0xFF0000AAu);  // reuses slot 2, which holds an image of the same size
    EXPECT_EQ(e.Current, 2);
    EXPECT_EQ(e.Images[2]->Bits(), slot2);
    EXPECT_EQ(PixelAt(e, 0, 0), 0xFF0000AAu);
    EXPECT_EQ(PixelAt(e, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(e.Count, 8);
}

TEST(History, PushHistoryOnEmptyEngineFails) {
    CImageEngine e;
    EXPECT_FALSE(e.PushHistory());
    EXPECT_EQ(e.Count, 0);
    EXPECT_EQ(e.Current, -1);
}

TEST(History, UndoToOtherSizeRecentresTheView) {
    CImageEngine e;
    e.SetViewSize(200, 100);
    e.NewImage(10, 10);
    MarkEdit(e, 1);
    MarkEdit(e, 2);
    e.ViewCentre = {5, 5};
    e.Undo();
    EXPECT_EQ(e.ViewCentre, (IntPoint{5, 5}));  // same size: the view stays where it was
    // Give the current step another size, as a crop or a rotation would.
    e.Images[e.Current] = img::Bitmap::Create(20, 10);
    e.Widths[e.Current] = 20;
    e.Redo();
    EXPECT_EQ(e.ViewCentre, (IntPoint{100, 50}));
}

struct NewImageCase {
    int w, h;
    bool replaces;
};

class NewImageGuard : public ::testing::TestWithParam<NewImageCase> {};

TEST_P(NewImageGuard, KeepsOrReplacesHistory) {
    const auto c = GetParam();
    CImageEngine e;
    e.NewImage(10, 10);
    MarkEdit(e, 0xFF123456u);
    e.BitmapBackColor = 0xFF00FF00u;
    img::Bitmap::SetPixelLimit(1u << 20);
    e.NewImage(c.w, c.h);
    img::Bitmap::SetPixelLimit(1u << 28);
    if (c.replaces) {
        EXPECT_EQ(e.Count, 1);
        EXPECT_EQ(e.CurrentWidth(), c.w);
        EXPECT_EQ(e.CurrentHeight(), c.h);
        EXPECT_FALSE(e.Modified);
        EXPECT_FALSE(e.UndoEnable());
        EXPECT_EQ(PixelAt(e, c.w - 1, c.h - 1), 0xFF00FF00u);
    } else {
        EXPECT_EQ(e.Count, 2);
        EXPECT_EQ(e.CurrentWidth(), 10);
        EXPECT_EQ(PixelAt(e, 0, 0), 0xFF123456u);
        EXPECT_TRUE(e.Modified);
        EXPECT_TRUE(e.UndoEnable());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewImageGuard,
                         ::testing::Values(NewImageCase{3, 100, false}, NewImageCase{100, 3, false},
                                           NewImageCase{-5, 10, false}, NewImageCase{4, 4, true},
                                           NewImageCase{1024, 1024, true},
                                           // Over the pixel limit: cannot be allocated, the old image stays.
                                           NewImageCase{1025, 1024, false}, NewImageCase{60000, 60000, false}));

TEST(History, NewImageKeepsZoomAndCentresView) {
    CImageEngine e;
    e.SetViewSize(300, 200);
    e.Zoom = 2.0;
    e.ViewCentre = {3, 3};
    e.NewImage(50, 40);
    EXPECT_EQ(e.Zoom, 2.0);
    EXPECT_EQ(e.ViewCentre, (IntPoint{150, 100}));
    EXPECT_EQ(e.ImageViewRect(), (ViewRect{101, 61, 100, 80}));
    EXPECT_FALSE(e.OverflowX);
    EXPECT_FALSE(e.OverflowY);
}

TEST(ViewGeometry, RectAndOverflow) {
    CImageEngine e;
    e.SetViewSize(400, 300);
    EXPECT_EQ(e.ImageViewRect(), (ViewRect{201, 151, 0, 0}));
    e.NewImage(101, 51);
    EXPECT_EQ(e.ImageViewRect(), (ViewRect{150, 125, 101, 51}));
    e.NewImage(400, 50);  // exactly as wide as the view: left = 1, counts as overflowing
    EXPECT_TRUE(e.OverflowX);
    EXPECT_FALSE(e.OverflowY);
}

TEST(ViewGeometry, FitZoom) {
    CImageEngine e;
    EXPECT_FALSE(e.FitZoom());  // empty
    e.NewImage(1000, 500);
    EXPECT_FALSE(e.FitZoom());  // no window yet: the view is 0 x 0
    EXPECT_EQ(e.Zoom, 1.0);
    e.SetViewSize(408, 308);
    EXPECT_TRUE(e.FitZoom());
    EXPECT_DOUBLE_EQ(e.Zoom, 0.4);
    e.NewImage(500, 1000);
    EXPECT_TRUE(e.FitZoom());
    EXPECT_DOUBLE_EQ(e.Zoom, 0.3);
    EXPECT_DOUBLE_EQ(e.PreviousZoom, 0.4);
}

}  // namespace
}  // namespace orv
