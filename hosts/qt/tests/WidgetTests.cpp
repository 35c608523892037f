// OrvantaWidget on a real X display, driven by QTest's mouse events: the
// frame on screen, drawing and committing a shape, panning, the selection's
// timer, drops, cursors and capture, the events as signals.
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "hosts/qt/OrvantaWidget.h"
#include "hosts/qt/tests/QtTestSupport.h"
#include "platform/ui/Cursors.h"

namespace orv::qt {
namespace {

using test::ImagePixels;
using test::LoadPixels;
using test::WaitUntil;

constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr QRgb DarkBlue = 0xFF00008Bu;  // BackColor1 at start

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        widget.resize(400, 300);
        widget.move(200, 200);  // room on the screen around it
        ASSERT_TRUE(test::ShowAndExpose(widget));
        c = widget.control();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override {
        // QTest keeps the buttons it pressed; leave none down for the next test.
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(1, 1));
    }
    // A w x h image of one colour, shown at zoom 1.
    void Plain(int w, int h, std::uint32_t argb = White) {
        ASSERT_TRUE(LoadPixels(c, w, h, [=](int, int) { return argb; }));
        c->ActialSize();
        QCoreApplication::processEvents();
    }
    // Waits until the widget has painted what the control presented last.
    void Settle() {
        WaitUntil([&] { return widget.paintCount() > 0; });
        QCoreApplication::processEvents();
    }
    // What the X server shows in the widget.
    QImage OnScreen() {
        Settle();
        return widget.screen()->grabWindow(widget.winId(), 0, 0, widget.width(), widget.height()).toImage();
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(&widget, (from + to) / 2);
        QTest::mouseMove(&widget, to);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    }

    OrvantaWidget widget;
    ITavlen* c = nullptr;
};

// A 100 x 60 image at zoom 1 in a 400 x 300 window lies at (151, 121).
TEST_F(WidgetTest, TheScreenShowsTheControlsFrame) {
    Plain(100, 60, 0xFF20C040u);
    const QImage screen = OnScreen();
    ASSERT_EQ(screen.size(), QSize(400, 300));
    EXPECT_EQ(screen.pixel(5, 5), DarkBlue);
    EXPECT_EQ(screen.pixel(151, 121), 0xFF20C040u);
    EXPECT_EQ(screen.pixel(250, 180), 0xFF20C040u);
    EXPECT_EQ(screen.pixel(149, 150), 0xFFD3D3D3u);  // the frame around it
    EXPECT_EQ(screen.pixel(252, 150), 0xFFD3D3D3u);
    EXPECT_EQ(screen.pixel(300, 250), DarkBlue);
    EXPECT_EQ(widget.frame().pixel(151, 121), 0xFF20C040u);

    // A resize is WM_SIZE: the image is centred in the new size.
    widget.resize(500, 400);
    ASSERT_TRUE(WaitUntil([&] { return widget.frame().size() == QSize(500, 400); }));
    const QImage bigger = OnScreen();
    EXPECT_EQ(bigger.pixel(201, 171), 0xFF20C040u);
    EXPECT_EQ(bigger.pixel(160, 130), DarkBlue);
    EXPECT_EQ(widget.imagePoint(QPoint(201, 171)), QPoint(0, 0));
}

TEST_F(WidgetTest, ARectangleDrawnWithTheMouseIsCommittedByAccept) {
    Plain(100, 60);
    c->put_BrushColor1(0xFF0000);  // OLE_COLOR blue
    c->put_PaintStatus(11);
    const std::vector<std::uint32_t> before = ImagePixels(c);
    const quint64 presents = widget.presentCount();
    Drag(QPoint(161, 131), QPoint(221, 161));
    EXPECT_GT(widget.presentCount(), presents);
    // The shape is a track over the image until Accept.
    EXPECT_EQ(ImagePixels(c), before);
    const QImage screen = OnScreen();
    EXPECT_NE(screen.pixel(191, 146), 0xFFFFFFFFu);

    ASSERT_EQ(c->Accept(), S_OK);
    const std::vector<std::uint32_t> after = ImagePixels(c);
    ASSERT_EQ(after.size(), before.size());
    const QPoint inside = widget.imagePoint(QPoint(191, 146));
    const QPoint outside = widget.imagePoint(QPoint(240, 170));
    EXPECT_EQ(after[static_cast<std::size_t>(inside.y()) * 100 + inside.x()], 0xFF0000FFu);
    EXPECT_EQ(after[static_cast<std::size_t>(outside.y()) * 100 + outside.x()], White);
    VARIANT_BOOL undo = VARIANT_FALSE;
    c->get_UndoEnable(&undo);
    EXPECT_EQ(undo, VARIANT_TRUE);
    EXPECT_EQ(OnScreen().pixel(191, 146), 0xFF0000FFu);
}

TEST_F(WidgetTest, TheMousePansAnImageLargerThanTheWindow) {
    Plain(1000, 800);
    const QPoint centre(200, 150);
    const QPoint under = widget.imagePoint(centre);
    QTest::mousePress(&widget, Qt::LeftButton, {}, centre);
    // The pan holds the pointer.
    EXPECT_TRUE(widget.mouseCaptured());
    EXPECT_EQ(QWidget::mouseGrabber(), &widget);
    QTest::mouseMove(&widget, QPoint(180, 140));
    QTest::mouseMove(&widget, QPoint(150, 120));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_FALSE(widget.mouseCaptured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(widget.imagePoint(centre), under + QPoint(50, 30));

    // An image that fits does not pan and takes no capture.
    Plain(100, 60);
    const QPoint fits = widget.imagePoint(centre);
    QTest::mousePress(&widget, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(widget.mouseCaptured());
    QTest::mouseMove(&widget, QPoint(150, 120));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(widget.imagePoint(centre), fits);
}

TEST_F(WidgetTest, TheSelectionsOutlineCrawlsWithTheTimer) {
    Plain(100, 60);
    c->put_PaintStatus(18);
    EXPECT_EQ(widget.timerInterval(1), 50);
    Drag(QPoint(160, 130), QPoint(240, 170));
    Settle();
    const QImage first = widget.frame().copy();
    const quint64 presents = widget.presentCount();
    // Each tick moves the dashes one step.
    ASSERT_TRUE(WaitUntil([&] { return widget.presentCount() >= presents + 3; }, 2000));
    EXPECT_NE(widget.frame(), first);
    EXPECT_NE(OnScreen(), first);

    // Another tool stops the timer and the outline with it.
    c->put_PaintStatus(0);
    EXPECT_EQ(widget.timerInterval(1), 0);
    const quint64 stopped = widget.presentCount();
    QTest::qWait(200);
    EXPECT_EQ(widget.presentCount(), stopped);
}

TEST_F(WidgetTest, ADropFiresOnDropFileWithTheFirstFile) {
    EXPECT_TRUE(widget.acceptDrops());
    QSignalSpy spy(&widget, &OrvantaWidget::dropFile);
    const QString first = test::TestDir() + QStringLiteral("/dropped photo.png");
    const QString second = test::TestDir() + QStringLiteral("/second.png");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &drop);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), first);

    // Nothing but remote addresses: refused, and no event.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent nothing(QPointF(at), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &nothing);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(WidgetTest, TheTrackPointReportsImagePixelsAsSignals) {
    Plain(100, 60);
    QSignalSpy down(&widget, &OrvantaWidget::trackPointMouseDown);
    QSignalSpy move(&widget, &OrvantaWidget::trackPointMouseMove);
    QSignalSpy up(&widget, &OrvantaWidget::trackPointMouseUp);
    c->put_PaintStatus(21);  // the crosshair starts at the window's centre
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(&widget, QPoint(210, 155));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(210, 155));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down.at(0).at(0).toInt(), 49);
    EXPECT_EQ(down.at(0).at(1).toInt(), 29);
    ASSERT_GE(move.count(), 1);
    EXPECT_EQ(move.last().at(0).toInt(), 59);
    EXPECT_EQ(move.last().at(1).toInt(), 34);
    ASSERT_EQ(up.count(), 1);
    EXPECT_EQ(up.at(0).at(0).toInt(), 59);
    EXPECT_EQ(up.at(0).at(1).toInt(), 34);
}

TEST(WidgetCursors, EachKindHasItsShape) {
    const struct {
        int kind;
        Qt::CursorShape shape;
    } system[] = {{0, Qt::ArrowCursor},     {1, Qt::SizeVerCursor},   {2, Qt::SizeHorCursor},
                  {3, Qt::SizeFDiagCursor}, {4, Qt::SizeBDiagCursor}, {5, Qt::SizeAllCursor},
                  {10, Qt::ArrowCursor}};
    for (const auto& row : system) EXPECT_EQ(OrvantaWidget::CursorForKind(row.kind).shape(), row.shape) << row.kind;
    // 6..9: the control's own drawings, with their hot spots.
    for (int kind = 6; kind <= 9; ++kind) {
        ui::CursorImage image;
        ASSERT_TRUE(ui::LoadCursorImage(ORVANTA_SOURCE_DIR "/resources/cursors/" + ui::CursorImageFile(kind), image));
        const QCursor cursor = OrvantaWidget::CursorForKind(kind);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << kind;
        const QImage shown = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), QSize(image.Width, image.Height)) << kind;
        EXPECT_EQ(cursor.hotSpot(), QPoint(image.HotX, image.HotY)) << kind;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                ASSERT_EQ(shown.pixel(x, y), image.Pixels[static_cast<std::size_t>(y) * image.Width + x]) << kind;
    }
}

TEST_F(WidgetTest, AToolCursorHoldsThePointerUntilTheArrowComesBack) {
    Plain(100, 60);
    c->put_PaintStatus(3);  // the pencil
    EXPECT_EQ(widget.cursorKind(), 8);
    EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
    EXPECT_TRUE(widget.mouseCaptured());
    EXPECT_EQ(QWidget::mouseGrabber(), &widget);
    // Inside the window the pencil stays; leaving it with the pointer free
    // shows the arrow and lets go.
    QTest::mouseMove(&widget, QPoint(50, 50));
    ASSERT_TRUE(WaitUntil([&] { return widget.mapFromGlobal(QCursor::pos()) == QPoint(50, 50); }));
    EXPECT_EQ(widget.cursorKind(), 8);
    QTest::mouseMove(&widget, QPoint(-20, -20));
    ASSERT_TRUE(WaitUntil([&] { return widget.cursorKind() == 0; }));
    EXPECT_FALSE(widget.mouseCaptured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

// Copy puts the selection on the display's clipboard, where other programs
// read it; Paste takes what is there, ours or another program's, as the stamp.
TEST_F(WidgetTest, CopyAndPasteGoThroughTheSystemClipboard) {
    auto pattern = [](int x, int y) { return 0xFF000040u | static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 6) << 8; };
    ASSERT_TRUE(LoadPixels(c, 60, 40, pattern));
    c->put_ImageStyle(0);
    c->put_ImageTransparency1(255);
    c->put_ImageTransparency2(255);
    c->put_UseImageMaskColor(VARIANT_FALSE);
    c->SelectAll();
    VARIANT_BOOL available = VARIANT_FALSE;
    c->get_CopyCutAvailable(&available);
    EXPECT_EQ(available, VARIANT_TRUE);
    ASSERT_EQ(c->Copy(), S_OK);
    c->get_IsClipboardAvailable(&available);
    EXPECT_EQ(available, VARIANT_TRUE);
    for (const char* type : {"image/bmp", "image/png"}) {
        const QImage read = QImage::fromData(test::ReadClipboardElsewhere(QString::fromLatin1(type)));
        ASSERT_EQ(read.size(), QSize(60, 40)) << type;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) ASSERT_EQ(read.pixel(x, y), pattern(x, y)) << type << " " << x << "," << y;
    }

    // Our own copy comes back onto a new white image at its top-left corner:
    // the stamp's box starts there, its picture two pixels in.
    c->put_BitmapBackColor(0xFFFFFF);
    c->NewImage(80, 60);
    ASSERT_EQ(c->Paste(), S_OK);
    LONG tool = 0;
    c->get_PaintStatus(&tool);
    EXPECT_EQ(tool, 16);
    EXPECT_EQ(ImagePixels(c), std::vector<std::uint32_t>(80 * 60, White));  // floating until Accept
    c->Accept();
    std::vector<std::uint32_t> pasted = ImagePixels(c);
    ASSERT_EQ(pasted.size(), 80u * 60u);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(pasted[static_cast<std::size_t>(y) * 80 + x],
                      x >= 2 && y >= 2 && x < 62 && y < 42 ? pattern(x - 2, y - 2) : White) << x << "," << y;

    // Another program's PNG.
    QImage small(10, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) small.setPixel(x, y, (x + y) % 2 ? 0xFFFF0000u : 0xFF00FF00u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    test::ClipboardElsewhere other(QStringLiteral("image/png"), png);
    ASSERT_TRUE(other.Ready());
    c->NewImage(80, 60);
    c->Paste();
    c->Accept();
    pasted = ImagePixels(c);
    ASSERT_EQ(pasted.size(), 80u * 60u);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(pasted[static_cast<std::size_t>(y) * 80 + x],
                      x >= 2 && y >= 2 && x < 12 && y < 10 ? small.pixel(x - 2, y - 2) : White) << x << "," << y;

    // Text is no image: Paste leaves the tool and the picture alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    c->put_PaintStatus(0);
    c->Paste();
    c->get_PaintStatus(&tool);
    EXPECT_EQ(tool, 0);
}

// The freehand tools: the pencil paints its stroke at mouse-up; the brush's
// preview follows the pointer where the display has it.
TEST_F(WidgetTest, ThePencilPaintsWhenTheButtonGoesUp) {
    Plain(100, 60);
    c->put_PenColor(0x00FF00);  // OLE_COLOR green
    c->put_PaintStatus(3);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(161, 131));
    QTest::mouseMove(&widget, QPoint(181, 131));
    QTest::mouseMove(&widget, QPoint(201, 131));
    EXPECT_EQ(ImagePixels(c), std::vector<std::uint32_t>(100 * 60, White));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(201, 131));
    const std::vector<std::uint32_t> after = ImagePixels(c);
    const QPoint a = widget.imagePoint(QPoint(161, 131)), b = widget.imagePoint(QPoint(201, 131));
    // The line's last pixel is the rasteriser's business; the run up to it is the pen's.
    for (int x = a.x(); x < b.x(); ++x) EXPECT_EQ(after[static_cast<std::size_t>(a.y()) * 100 + x], 0xFF00FF00u) << x;
    EXPECT_EQ(after[static_cast<std::size_t>(a.y() + 5) * 100 + a.x()], White);
}

TEST_F(WidgetTest, TheBrushPreviewFollowsThePointer) {
    Plain(100, 60, 0xFF808080u);
    c->put_PaintStatus(12);
    EXPECT_EQ(widget.cursorKind(), 7);
    auto differs = [&](QPoint p) {
        const QImage frame = widget.frame();
        int changed = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) changed += frame.pixel(p + QPoint(dx, dy)) != 0xFF808080u;
        return changed;
    };
    const QPoint first(170, 140), second(230, 160);
    QTest::mouseMove(&widget, first);
    ASSERT_TRUE(WaitUntil([&] { return differs(first) > 0; }));
    EXPECT_EQ(differs(second), 0);
    QTest::mouseMove(&widget, second);
    ASSERT_TRUE(WaitUntil([&] { return differs(second) > 0; }));
    EXPECT_EQ(differs(first), 0);
    // Nothing is painted by hovering.
    EXPECT_EQ(ImagePixels(c), std::vector<std::uint32_t>(100 * 60, 0xFF808080u));
}

}  // namespace
}  // namespace orv::qt
