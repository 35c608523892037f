// Orvanta Studio on an X display: a file opened, an effect applied through
// its menu action and dialog, undone and saved; every effect's dialog and
// its preview; every member reachable; the status bar, the histogram, drops,
// and the program's --screenshot. Screenshots for people to look at are left
// in the test folder.
#include <QApplication>
#include <QFileInfo>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include "hosts/qt/OrvantaWidget.h"
#include "hosts/qt/studio/HistogramDialog.h"
#include "hosts/qt/studio/MemberCalls.h"
#include "hosts/qt/studio/MemberDialog.h"
#include "hosts/qt/studio/StudioWindow.h"
#include "hosts/qt/tests/QtTestSupport.h"

namespace orv::studio {
namespace {

using qt::test::ImagePixels;
using qt::test::TestDir;
using qt::test::WaitUntil;

std::uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 3 & 0xFF) << 16 | static_cast<std::uint32_t>(y * 5 & 0xFF) << 8 | 0x60u;
}

// Uneven colours with white dots: no effect's start values leave it alone
// (a median or an average keeps a plain gradient as it is).
std::uint32_t Rough(int x, int y) {
    if ((x + 2 * y) % 13 == 0) return 0xFFFFFFFFu;
    return 0xFF000000u | static_cast<std::uint32_t>((x * x + 3 * y * y) % 23 * 11) << 16 |
           static_cast<std::uint32_t>((x * 7 + y * y) % 29 * 8) << 8 | static_cast<std::uint32_t>(x * y % 31 * 8);
}

// A PNG of a pattern, w x h.
QString PatternFile(const QString& name, int w, int h, std::uint32_t (*pattern)(int, int) = Pattern) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, pattern(x, y));
    const QString path = TestDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Runs handle(dialog) on the next modal dialog once it is shown.
void WhenModal(const std::function<void(QWidget*)>& handle) {
    QTimer::singleShot(0, [handle] {
        QWidget* dialog = nullptr;
        WaitUntil([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; });
        if (dialog) handle(dialog);
    });
}

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("ORVANTA_STUDIO_NO_QUESTIONS", "1");
        window.move(50, 50);
        ASSERT_TRUE(qt::test::ShowAndExpose(window));
        c = window.view()->control();
    }
    QAction* Action(const char* name) {
        QAction* a = window.action(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    StudioWindow window;
    ITavlen* c = nullptr;
};

TEST_F(StudioTest, OpenApplyAnEffectThroughTheMenuUndoAndSave) {
    const QString file = PatternFile(QStringLiteral("studio-pattern.png"), 64, 48);
    ASSERT_TRUE(window.openImage(file));
    EXPECT_EQ(window.imageSizeText(), QStringLiteral("64 x 48 pixels"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("studio-pattern.png")));
    EXPECT_EQ(window.recentFiles().value(0), window.currentFile());
    const std::vector<std::uint32_t> original = ImagePixels(c);
    ASSERT_EQ(original.size(), 64u * 48u);
    EXPECT_EQ(original[5 * 64 + 7], Pattern(7, 5));

    // An effect without parameters applies at once.
    Action("effect.Invert")->trigger();
    std::vector<std::uint32_t> inverted = ImagePixels(c);
    EXPECT_EQ(inverted[5 * 64 + 7], Pattern(7, 5) ^ 0x00FFFFFFu);
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("modified")));

    // One with parameters opens its dialog; the preview is on the image
    // while it is open and goes on Cancel.
    bool previewed = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<MemberDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("member.Blur"));
        previewed = WaitUntil([&] { return dialog->previewApplied(); });
        EXPECT_NE(ImagePixels(c), inverted);
        dialog->reject();
    });
    Action("effect.Blur")->trigger();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(ImagePixels(c), inverted);

    // OK keeps it; Undo through the menu takes it back.
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<MemberDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setValue(0, 3);
        dialog->accept();
    });
    Action("effect.Blur")->trigger();
    const std::vector<std::uint32_t> blurred = ImagePixels(c);
    EXPECT_NE(blurred, inverted);
    window.updateState();
    ASSERT_TRUE(Action("edit.undo")->isEnabled());
    Action("edit.undo")->trigger();
    EXPECT_EQ(ImagePixels(c), inverted);
    Action("edit.redo")->trigger();
    EXPECT_EQ(ImagePixels(c), blurred);
    Action("edit.undo")->trigger();

    const QString saved = TestDir() + QStringLiteral("/studio-saved.png");
    QFile::remove(saved);
    ASSERT_TRUE(window.saveImageAs(saved, StudioWindow::TypeForFile(saved)));
    QImage back(saved);
    ASSERT_EQ(back.size(), QSize(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(back.pixel(x, y), inverted[static_cast<std::size_t>(y) * 64 + x]) << x << "," << y;
    EXPECT_EQ(window.currentFile(), QFileInfo(saved).absoluteFilePath());
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("modified")));
    // JPEG with the quality asked for: a lower quality makes a smaller file.
    const QString fine = TestDir() + QStringLiteral("/studio-95.jpg"), coarse = TestDir() + QStringLiteral("/studio-10.jpg");
    ASSERT_TRUE(window.saveImageAs(fine, 1, 95));
    ASSERT_TRUE(window.saveImageAs(coarse, 1, 10));
    EXPECT_LT(QFileInfo(coarse).size(), QFileInfo(fine).size());
    EXPECT_EQ(QImage(coarse).size(), QSize(64, 48));
    EXPECT_FALSE(window.openImage(TestDir() + QStringLiteral("/no such file.png")));
}

// Each effect's dialog has an editor per parameter, starts from values that
// change the picture, and leaves no trace when cancelled.
TEST_F(StudioTest, EveryEffectHasADialogWhosePreviewCancelUndoes) {
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-effects.png"), 40, 30, Rough)));
    const std::vector<std::uint32_t> original = ImagePixels(c);
    int withDialogs = 0;
    for (const char* area : EffectAreas()) {
        for (const MemberInfo* member : MethodsOf(area)) {
            SCOPED_TRACE(member->Name);
            ASSERT_NE(window.action(QStringLiteral("effect.") + QString::fromLatin1(member->Name)), nullptr);
            if (member->ParamCount == 0) continue;
            ++withDialogs;
            MemberDialog dialog(window.view(), *member, MemberDialog::Mode::Effect, &window);
            EXPECT_EQ(dialog.values().size(), member->ParamCount);
            // SmartBlur's start looks for flat areas, which the rough pattern has none of.
            if (SameName(member->Name, "SmartBlur")) dialog.setValue(1, 255);
            dialog.preview();
            EXPECT_TRUE(dialog.previewApplied());
            EXPECT_NE(ImagePixels(c), original);
            dialog.reject();
            EXPECT_FALSE(dialog.previewApplied());
            EXPECT_EQ(ImagePixels(c), original);
        }
    }
    EXPECT_GT(withDialogs, 0);
    VARIANT_BOOL undo = VARIANT_TRUE;
    c->get_UndoEnable(&undo);
    EXPECT_EQ(undo, VARIANT_FALSE);
}

TEST_F(StudioTest, EveryMemberIsReachableFromTheMembersMenu) {
    for (const MemberInfo& m : TavlenMembers()) {
        const char* kind = m.Kind == MemberKind::Get ? ".get" : m.Kind == MemberKind::Put ? ".put" : "";
        EXPECT_NE(window.action(QStringLiteral("member.") + QString::fromLatin1(m.Name) + QString::fromLatin1(kind)), nullptr)
            << m.Name << kind;
    }
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-members.png"), 30, 20)));
    // A property read, a property put, a method with a result.
    MemberDialog width(window.view(), *Member("ImageWidth", MemberKind::Get), MemberDialog::Mode::Call, &window);
    width.call();
    EXPECT_EQ(width.resultText(), QStringLiteral("30"));
    MemberDialog pen(window.view(), *Member("PenWidth", MemberKind::Put), MemberDialog::Mode::Call, &window);
    EXPECT_EQ(pen.values().value(0).toInt(), 1);  // starts from the value it has
    pen.setValue(0, 5);
    pen.call();
    LONG penWidth = 0;
    c->get_PenWidth(&penWidth);
    EXPECT_EQ(penWidth, 5);
    MemberDialog pixels(window.view(), *Member("GetImageArray"), MemberDialog::Mode::Call, &window);
    pixels.call();
    EXPECT_EQ(pixels.resultText(), QStringLiteral("2400 bytes"));
    // A byte array from a file: the pixels read back in.
    const QString raw = TestDir() + QStringLiteral("/studio-pixels.raw");
    {
        QFile out(raw);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(30 * 20 * 4, '\x7f'));
    }
    MemberDialog load(window.view(), *Member("LoadFromImageArray"), MemberDialog::Mode::Call, &window);
    load.setValue(0, raw);
    load.call();
    EXPECT_EQ(load.resultText(), QStringLiteral("True"));
    EXPECT_EQ(ImagePixels(c), std::vector<std::uint32_t>(600, 0x7F7F7F7Fu));
}

TEST_F(StudioTest, TheStatusBarTellsThePixelUnderThePointer) {
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-status.png"), 100, 80)));
    qt::OrvantaWidget* view = window.view();
    c->ActialSize();
    window.updateState();
    EXPECT_EQ(window.zoomText(), QStringLiteral("zoom 100.0 %"));
    const QPoint centre(view->width() / 2, view->height() / 2);
    QTest::mouseMove(view, centre);
    const QPoint pixel = view->imagePoint(centre);
    ASSERT_TRUE(WaitUntil([&] { return !window.pointerText().isEmpty(); }));
    EXPECT_EQ(window.pointerText(), QStringLiteral("pixel %1, %2").arg(pixel.x()).arg(pixel.y()));
    EXPECT_GE(pixel.x(), 40);
    EXPECT_LE(pixel.x(), 60);
    // Off the image: nothing to tell.
    QTest::mouseMove(view, QPoint(3, 3));
    ASSERT_TRUE(WaitUntil([&] { return window.pointerText().isEmpty(); }));
}

TEST_F(StudioTest, ThePaletteChoosesToolsAndFollowsTheControl) {
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-tools.png"), 100, 80)));
    for (int code = 0; code < ToolCount; ++code) {
        auto* button = window.findChild<QToolButton*>(QStringLiteral("tool.%1").arg(code));
        ASSERT_NE(button, nullptr) << code;
        QTest::mouseClick(button, Qt::LeftButton);
        LONG tool = -1;
        c->get_PaintStatus(&tool);
        EXPECT_EQ(tool, code);
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(window.action(QStringLiteral("tool.%1").arg(code))->isChecked());
    }
    // SelectAll picks the selection tool itself: the palette shows it.
    Action("edit.selectAll")->trigger();
    EXPECT_TRUE(window.findChild<QToolButton*>(QStringLiteral("tool.18"))->isChecked());
    window.updateState();
    EXPECT_TRUE(Action("edit.copy")->isEnabled());

    // A rectangle drawn with the mouse and accepted from the menu; a picture
    // of the studio with the tool in use first.
    window.findChild<QToolButton*>(QStringLiteral("tool.11"))->click();
    qt::OrvantaWidget* view = window.view();
    const QPoint from(view->width() / 2 - 30, view->height() / 2 - 20), to(view->width() / 2 + 30, view->height() / 2 + 20);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
    window.grab().save(TestDir() + QStringLiteral("/studio-tool.png"));
    const std::vector<std::uint32_t> before = ImagePixels(c);
    // Return in the view accepts it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_NE(ImagePixels(c), before);
    Action("edit.undo")->trigger();
    EXPECT_EQ(ImagePixels(c), before);
}

TEST_F(StudioTest, TheHistogramShowsTheControlsCounts) {
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-histogram.png"), 50, 40)));
    HistogramDialog dialog(c, &window);
    const auto& counts = dialog.plot()->counts();
    for (const auto& channel : counts) ASSERT_EQ(channel.size(), 256);
    // Blue is 0x60 everywhere; red steps by 3 per column.
    EXPECT_EQ(counts[2][0x60], 50 * 40);
    EXPECT_EQ(counts[0][3], 40);
    EXPECT_EQ(counts[0][4], 0);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.grab().save(TestDir() + QStringLiteral("/studio-histogram.png"));
    c->Empty();
    dialog.refresh();
    EXPECT_TRUE(dialog.plot()->counts()[0].isEmpty());
}

TEST_F(StudioTest, AFileDroppedOnTheViewIsOpened) {
    const QString file = PatternFile(QStringLiteral("studio-dropped.png"), 32, 24);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file)});
    qt::OrvantaWidget* view = window.view();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    EXPECT_EQ(window.currentFile(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(window.imageSizeText(), QStringLiteral("32 x 24 pixels"));

    // Dropped elsewhere (the panels take no drops: the window gets them).
    const QString other = PatternFile(QStringLiteral("studio-dropped-on-panel.png"), 20, 10);
    files.setUrls({QUrl::fromLocalFile(other)});
    QDragEnterEvent enterPanel(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enterPanel);
    EXPECT_TRUE(enterPanel.isAccepted());
    QDropEvent dropPanel(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &dropPanel);
    EXPECT_EQ(window.imageSizeText(), QStringLiteral("20 x 10 pixels"));
}

TEST_F(StudioTest, AnEffectDialogOnScreen) {
    ASSERT_TRUE(window.openImage(PatternFile(QStringLiteral("studio-dialog.png"), 200, 150)));
    bool shot = false;
    WhenModal([&](QWidget* w) {
        WaitUntil([&] { return qobject_cast<MemberDialog*>(w)->previewApplied(); });
        QCoreApplication::processEvents();
        shot = w->grab().save(TestDir() + QStringLiteral("/studio-effect-dialog.png"));
        window.grab().save(TestDir() + QStringLiteral("/studio-effect-preview.png"));
        qobject_cast<MemberDialog*>(w)->reject();
    });
    Action("effect.Twirl")->trigger();
    EXPECT_TRUE(shot);
}

// Runs the studio; the event loop goes on meanwhile, so that this process
// answers the display's requests for a clipboard it may own.
int RunStudio(const QStringList& args) {
    QProcess program;
    program.start(QStringLiteral(ORVANTA_STUDIO), args);
    if (!WaitUntil([&] { return program.state() == QProcess::NotRunning; }, 20000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// The program itself: --screenshot saves the window and quits.
TEST(StudioProgram, ScreenshotOfTheMainWindow) {
    const QString image = PatternFile(QStringLiteral("studio-program.png"), 160, 120);
    const QString shot = TestDir() + QStringLiteral("/studio-screenshot.png");
    QFile::remove(shot);
    ASSERT_EQ(RunStudio({image, QStringLiteral("--screenshot"), shot}), 0);
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 800);
    // The image is in it, at fit zoom: the pattern's first pixel's colour is there.
    int found = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) found += picture.pixel(x, y) == Pattern(0, 0);
    EXPECT_GT(found, 0);

    // An image it cannot open: status 1, and the usage for a bad option.
    EXPECT_EQ(RunStudio({TestDir() + QStringLiteral("/no such.png"), QStringLiteral("--screenshot"), shot}), 1);
    EXPECT_EQ(RunStudio({QStringLiteral("--frobnicate")}), 2);
}

}  // namespace
}  // namespace orv::studio
