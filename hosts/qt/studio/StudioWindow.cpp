/*
 * Builds the main window of an image editor around one view widget and drives the control inside
 * it. The constructor creates the view first, then the menus, docks and status labels, all of
 * which issue commands through the view's control. The picture, the tool and the settings live in
 * the control; the window itself remembers the current file, and the recent list is kept in the
 * application settings. After a command or a presented frame, updateState reads the control again
 * and brings title, labels, enabled actions and the marked tool into line. Actions are found by
 * object name, so those names link the menus, the toolbar and updateState.
 */
#include "hosts/qt/studio/StudioWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "hosts/qt/OrvantaWidget.h"
#include "hosts/qt/studio/HistogramDialog.h"
#include "hosts/qt/studio/MemberCalls.h"
#include "hosts/qt/studio/MemberDialog.h"
#include "hosts/qt/studio/ToolPanels.h"
#include "platform/com/ComTypes.h"

namespace orv::studio {

namespace {

// rememberFile cuts the list to this length, so the numbers that fillRecentMenu puts before the
// names stay single digits and each works as a one-key mnemonic.
constexpr int MaxRecentFiles = 8;
const char* const ImageFilter =
    "Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp);;All files (*)";

// QSettings can't be copied or moved, so this has to return a freshly built temporary directly.
// Separate calls still share one store, because the organisation and application names are the
// same each time.
QSettings Settings() { return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta Studio")); }

// Reads a yes/no property through a pointer to its getter. A result other than S_OK counts as
// false, and the test is against VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
bool IsTrue(ITavlen* c, HRESULT (ORV_STDCALL ITavlen::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL v = VARIANT_FALSE;
    return (c->*get)(&v) == S_OK && v != VARIANT_FALSE;
}

// The formats of SaveImage, in the order of their types.
const char* const FormatNames[] = {"BMP", "JPEG", "GIF", "TIFF", "PNG"};
// Must keep the order of FormatNames and the numbers of TypeForFile: the index is the type handed
// to SaveImage, so 1 is JPEG in the combo box, "jpg" here and 1 there.
const char* const FormatExtensions[] = {"bmp", "jpg", "gif", "tif", "png"};

// Save as: the file, its format and, for JPEG, the quality.
class SaveDialog : public QDialog {
public:
    // type is an index into the format list and must be 0 to 4; start may be empty, which leaves
    // the file field blank.
    SaveDialog(const QString& start, int type, int quality, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("saveAs"));
        setWindowTitle(tr("Save as"));
        auto* form = new QFormLayout(this);
        auto* fileRow = new QWidget;
        auto* row = new QHBoxLayout(fileRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_path = new QLineEdit(start);
        row->addWidget(m_path, 1);
        auto* browse = new QToolButton;
        browse->setText(QStringLiteral("..."));
        row->addWidget(browse);
        form->addRow(tr("File"), fileRow);
        m_format = new QComboBox;
        for (int t = 0; t < 5; ++t) m_format->addItem(QString::fromLatin1(FormatNames[t]), t);
        // Set before the change handler is connected, so opening the dialog doesn't rewrite the
        // extension of the starting path. The price is that the quality field's first state has to
        // be set by hand at the end.
        m_format->setCurrentIndex(type);
        form->addRow(tr("Format"), m_format);
        m_quality = new QSpinBox;
        // The range comes before the value: a spin box stops at 99 by default and would clip a
        // quality of 100.
        m_quality->setRange(0, 100);
        m_quality->setValue(quality);
        form->addRow(tr("JPEG quality"), m_quality);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(browse, &QToolButton::clicked, this, [this] {
            const QString name = QFileDialog::getSaveFileName(this, tr("Save as"), m_path->text(), QString::fromLatin1(ImageFilter));
            // A cancelled file dialog returns an empty name, and the path already typed then
            // stays.
            if (!name.isEmpty()) m_path->setText(name);
        });
        // The extension follows the format.
        connect(m_format, &QComboBox::currentIndexChanged, this, [this](int t) {
            // Only the last suffix is exchanged: "/a/photo.old.png" with JPEG chosen gives
            // "/a/photo.old.jpg", from path "/a", base name "photo.old" and extension "jpg". An
            // empty field is left empty, so no name is made up from an extension alone.
            QFileInfo info(m_path->text());
            if (!m_path->text().isEmpty())
                m_path->setText(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') +
                                QString::fromLatin1(FormatExtensions[t]));
            m_quality->setEnabled(t == 1);
        });
        m_quality->setEnabled(type == 1);
    }
    QString path() const { return m_path->text(); }
    // The row number can serve as the type because the items were added in the order 0 to 4.
    int type() const { return m_format->currentIndex(); }
    int quality() const { return m_quality->value(); }

private:
    QLineEdit* m_path;
    QComboBox* m_format;
    QSpinBox* m_quality;
};

}  // namespace

// The order of the steps matters. The builders ask the view for its control, so the view comes
// first; buildViewMenu puts File and Edit actions on the toolbar, so those menus come before it;
// buildPanels extends the View menu. updateState writes to the labels and the palette, so it is
// connected and called only once they exist.
StudioWindow::StudioWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("studio"));
    setAcceptDrops(true);
    m_view = new qt::OrvantaWidget;
    m_view->setObjectName(QStringLiteral("view"));
    setCentralWidget(m_view);
    buildFileMenu();
    buildEditMenu();
    buildImageMenu();
    buildEffectsMenu();
    buildToolsMenu();
    buildViewMenu();
    buildMembersMenu();
    buildPanels();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    addAction(help, QStringLiteral("help.about"), tr("About Orvanta Studio"), [this] {
        QMessageBox::about(this, tr("Orvanta Studio"),
                           tr("Orvanta Studio edits one image with the Orvanta control: effects, drawing tools, "
                              "text and stamps, an eight-step history."));
    });

    m_sizeLabel = new QLabel;
    m_zoomLabel = new QLabel;
    m_pointerLabel = new QLabel;
    for (QLabel* l : {m_sizeLabel, m_zoomLabel, m_pointerLabel}) {
        l->setMinimumWidth(110);
        statusBar()->addPermanentWidget(l);
    }

    // Work done with the mouse in the view triggers no menu action; the presented frame is what
    // brings undo, title and size up to date after it.
    connect(m_view, &qt::OrvantaWidget::framePresented, this, &StudioWindow::updateState);
    connect(m_view, &qt::OrvantaWidget::pointerMoved, this, &StudioWindow::pointerMoved);
    // Files dropped on the view arrive through this signal, those dropped on the rest of the
    // window through dropEvent; both end in openImage.
    connect(m_view, &qt::OrvantaWidget::dropFile, this, [this](const QString& file) { openImage(file); });
    connect(m_view, &qt::OrvantaWidget::trackPointMouseDown, this, [this](int x, int y) {
        statusBar()->showMessage(tr("Track point pressed at %1, %2").arg(x).arg(y), 3000);
    });
    connect(m_view, &qt::OrvantaWidget::trackPointMouseMove, this, [this](int x, int y) {
        statusBar()->showMessage(tr("Track point at %1, %2").arg(x).arg(y), 3000);
    });
    connect(m_view, &qt::OrvantaWidget::trackPointMouseUp, this, [this](int x, int y) {
        statusBar()->showMessage(tr("Track point released at %1, %2").arg(x).arg(y), 3000);
    });
    connect(m_view, &qt::OrvantaWidget::hitApplyRotate, this, [this] { statusBar()->showMessage(tr("Rotation applied"), 3000); });
    connect(m_view, &qt::OrvantaWidget::hitCancelRotate, this, [this] { statusBar()->showMessage(tr("Rotation cancelled"), 3000); });
    connect(m_view, &qt::OrvantaWidget::hitCloseScrollWindow, this,
            [this] { statusBar()->showMessage(tr("Navigator closed"), 3000); });
    resize(1280, 820);
    updateState();
    // updateState leaves Paste alone, so its first state needs a call of its own.
    updatePaste();
}

StudioWindow::~StudioWindow() = default;

// Makes an action owned by the window, registers it under name for action(), and puts it in the
// menu. Names must be unique, since the lookup returns a single match.
QAction* StudioWindow::addAction(QMenu* menu, const QString& name, const QString& text, const std::function<void()>& run,
                                 const QKeySequence& keys) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!keys.isEmpty()) a->setShortcut(keys);
    // Connected here, before the action is handed back. Qt runs slots in the order they were
    // connected, so an updateState that a caller connects later sees the control after the command
    // has run.
    connect(a, &QAction::triggered, this, [run] { run(); });
    menu->addAction(a);
    return a;
}

// Searches the window's children at each call and returns null for an unknown name. The toolbar
// setup passes the result on unchecked, so a renamed action must be renamed there too.
QAction* StudioWindow::action(const QString& name) const { return findChild<QAction*>(name); }

// ---------------------------------------------------------------- File

void StudioWindow::buildFileMenu() {
    QMenu* m = menuBar()->addMenu(tr("&File"));
    addAction(m, QStringLiteral("file.new"), tr("&New image..."), [this] { newImageDialog(); }, QKeySequence::New);
    addAction(m, QStringLiteral("file.open"), tr("&Open..."), [this] { openDialog(); }, QKeySequence::Open);
    m_recent = m->addMenu(tr("Open &recent"));
    m_recent->setObjectName(QStringLiteral("file.recent"));
    fillRecentMenu();
    m->addSeparator();
    addAction(m, QStringLiteral("file.save"), tr("&Save"), [this] {
        if (m_file.isEmpty()) saveAsDialog();
        else {
            // The 90 stands only if the control doesn't supply its own quality. saveImageAs writes
            // the same number back, so a plain Save leaves the setting as it was.
            LONG q = 90;
            m_view->control()->get_JpegQuality(&q);
            saveImageAs(m_file, TypeForFile(m_file), q);
        }
    }, QKeySequence::Save);
    addAction(m, QStringLiteral("file.saveAs"), tr("Save &as..."), [this] { saveAsDialog(); }, QKeySequence::SaveAs);
    m->addSeparator();
    addAction(m, QStringLiteral("file.close"), tr("&Close image"), [this] {
        m_view->control()->Empty();
        // Without a file name the next Save goes to the Save as dialog instead of overwriting the
        // file just closed.
        m_file.clear();
        updateState();
    });
    addAction(m, QStringLiteral("file.quit"), tr("&Quit"), [this] { close(); }, QKeySequence::Quit);
}

// Loads a file and makes it the current one. On failure m_file and the recent list stay untouched
// and false is returned; the message box is left to callers that want one, so a failed drop shows
// only the status line.
bool StudioWindow::openImage(const QString& path) {
    Bstr name(QFile::encodeName(path).toStdString());
    // Starts as false, so a call that fails without writing its result also counts as not opened.
    VARIANT_BOOL ok = VARIANT_FALSE;
    m_view->control()->LoadImage(name.Get(), &ok);
    if (ok == VARIANT_FALSE) {
        statusBar()->showMessage(tr("%1 could not be opened").arg(path), 5000);
        return false;
    }
    m_view->control()->ZoomToFit();
    // Stored as an absolute path, so a recent entry still works from another working directory and
    // one file named in two ways doesn't appear twice.
    m_file = QFileInfo(path).absoluteFilePath();
    rememberFile(m_file);
    statusBar()->showMessage(tr("Opened %1").arg(path), 3000);
    updateState();
    // Whether Paste is enabled depends on there being an image, and updateState doesn't look at
    // it.
    updatePaste();
    return true;
}

// Writes the image in the format given by type, whatever the extension of path says. On success
// path becomes the current file, which the next Save uses; on failure the old one is kept.
bool StudioWindow::saveImageAs(const QString& path, int type, int quality) {
    // Has to precede SaveImage, which takes no quality argument. The value stays in the control
    // and is what the next Save or Save as starts from.
    m_view->control()->put_JpegQuality(quality);
    Bstr name(QFile::encodeName(path).toStdString());
    VARIANT_BOOL ok = VARIANT_FALSE;
    m_view->control()->SaveImage(name.Get(), type, &ok);
    if (ok == VARIANT_FALSE) {
        statusBar()->showMessage(tr("%1 could not be saved").arg(path), 5000);
        return false;
    }
    m_file = QFileInfo(path).absoluteFilePath();
    rememberFile(m_file);
    statusBar()->showMessage(tr("Saved %1").arg(path), 3000);
    updateState();
    return true;
}

// Looks at the last suffix only and ignores case: "scan.old.TIFF" gives "tiff" and so 3. A name
// with no known suffix falls through to 4, PNG.
int StudioWindow::TypeForFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("bmp")) return 0;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return 1;
    if (ext == QLatin1String("gif")) return 2;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) return 3;
    return 4;
}

void StudioWindow::openDialog() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open an image"), QFileInfo(m_file).path(),
                                                      QString::fromLatin1(ImageFilter));
    // An empty path means the dialog was cancelled, which is no error and shows no message.
    if (!path.isEmpty() && !openImage(path))
        QMessageBox::warning(this, tr("Open"), tr("%1 is no image the control reads.").arg(path));
}

void StudioWindow::saveAsDialog() {
    if (!m_view->hasImage()) return;
    LONG quality = 90;
    m_view->control()->get_JpegQuality(&quality);
    // An image without a file starts with an empty path and PNG; otherwise the format is taken
    // from the current file's suffix.
    SaveDialog dialog(m_file, m_file.isEmpty() ? 4 : TypeForFile(m_file), quality, this);
    if (dialog.exec() != QDialog::Accepted || dialog.path().isEmpty()) return;
    if (!saveImageAs(dialog.path(), dialog.type(), dialog.quality()))
        QMessageBox::warning(this, tr("Save as"), tr("%1 could not be written.").arg(dialog.path()));
}

void StudioWindow::newImageDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("New image"));
    auto* form = new QFormLayout(&dialog);
    auto* w = new QSpinBox;
    auto* h = new QSpinBox;
    // Ranges first: with the default maximum of 99 the starting values 800 and 600 would both be
    // clipped to 99.
    w->setRange(4, 20000);
    h->setRange(4, 20000);
    w->setValue(800);
    h->setValue(600);
    form->addRow(tr("Width"), w);
    form->addRow(tr("Height"), h);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return;
    m_view->control()->NewImage(w->value(), h->value());
    m_view->control()->ZoomToFit();
    // The new image has no file, so Save must ask for a name rather than write over the one opened
    // before.
    m_file.clear();
    updateState();
    updatePaste();
}

QStringList StudioWindow::recentFiles() const { return Settings().value(QStringLiteral("recentFiles")).toStringList(); }

// Moves path to the front: with a, b, c stored, remembering c gives c, a, b. Removing it first
// prevents duplicates. A ninth file pushes out the oldest, and the loop also shortens a longer
// list found in the settings.
void StudioWindow::rememberFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles) files.removeLast();
    // Must be stored before the menu is refilled, because fillRecentMenu reads the list back from
    // the settings.
    Settings().setValue(QStringLiteral("recentFiles"), files);
    fillRecentMenu();
}

// Rebuilds the submenu from the stored list. Labels count from 1 while object names count from 0,
// so the entry shown as 1 is file.recent.0.
void StudioWindow::fillRecentMenu() {
    m_recent->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        QAction* a = m_recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        a->setObjectName(QStringLiteral("file.recent.%1").arg(i));
        const QString file = files[i];
        connect(a, &QAction::triggered, this, [this, file] {
            if (!openImage(file)) QMessageBox::warning(this, tr("Open"), tr("%1 could not be opened.").arg(file));
        });
    }
    m_recent->setEnabled(!files.isEmpty());
}

// ---------------------------------------------------------------- Edit

void StudioWindow::buildEditMenu() {
    QMenu* m = menuBar()->addMenu(tr("&Edit"));
    // The lambdas below hold this raw pointer rather than asking the view again, so the view must
    // keep the same control for as long as these actions can fire.
    ITavlen* c = m_view->control();
    addAction(m, QStringLiteral("edit.undo"), tr("&Undo"), [c] { c->Undo(); }, QKeySequence::Undo);
    addAction(m, QStringLiteral("edit.redo"), tr("&Redo"), [c] { c->Redo(); }, QKeySequence::Redo);
    m->addSeparator();
    addAction(m, QStringLiteral("edit.cut"), tr("Cu&t"), [c] { c->Cut(); }, QKeySequence::Cut);
    addAction(m, QStringLiteral("edit.copy"), tr("&Copy"), [c] { c->Copy(); }, QKeySequence::Copy);
    addAction(m, QStringLiteral("edit.paste"), tr("&Paste"), [c] { c->Paste(); }, QKeySequence::Paste);
    addAction(m, QStringLiteral("edit.selectAll"), tr("Select &all"), [c] { c->SelectAll(); }, QKeySequence::SelectAll);
    m->addSeparator();
    // Return and Escape belong to the view: in a panel's field they keep their own meaning.
    for (QAction* a : {addAction(m, QStringLiteral("edit.accept"), tr("&Accept the shape"), [c] { c->Accept(); }, Qt::Key_Return),
                       addAction(m, QStringLiteral("edit.resetTrack"), tr("&Drop the shape"), [c] { c->ResetTrack(); }, Qt::Key_Escape)}) {
        // With this context the key works only while a widget that carries the action has the
        // focus. That is why the action is added to the view as well as to the menu.
        a->setShortcutContext(Qt::WidgetShortcut);
        m_view->addAction(a);
    }
    // Everything edits the view's picture: after each action the window catches up.
    for (QAction* a : m->actions()) connect(a, &QAction::triggered, this, &StudioWindow::updateState);
    connect(m, &QMenu::aboutToShow, this, &StudioWindow::updateState);
    // Asking the clipboard may mean asking another program: only when it
    // changed and when the menu opens, not at every frame.
    connect(m, &QMenu::aboutToShow, this, &StudioWindow::updatePaste);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &StudioWindow::updatePaste);
}

// Paste needs both an image and usable clipboard content. The image is tested first, so the
// clipboard isn't asked when there is nothing to paste into.
void StudioWindow::updatePaste() {
    if (QAction* paste = action(QStringLiteral("edit.paste")))
        paste->setEnabled(m_view->hasImage() && IsTrue(m_view->control(), &ITavlen::get_IsClipboardAvailable));
}

// ---------------------------------------------------------------- Image

void StudioWindow::buildImageMenu() {
    QMenu* m = menuBar()->addMenu(tr("&Image"));
    ITavlen* c = m_view->control();
    QMenu* turn = m->addMenu(tr("&Rotate and flip"));
    // The index is the type passed to RotateFlip. Slot 0 is null and must not reach tr(); the loop
    // starts at 1.
    const char* const turns[] = {nullptr, "Rotate 90 degrees clockwise", "Rotate 180 degrees", "Rotate 90 degrees anticlockwise",
                                 "Flip left to right", "Rotate 90 degrees and flip", "Flip top to bottom",
                                 "Rotate 270 degrees and flip"};
    for (int type = 1; type <= 7; ++type)
        addAction(turn, QStringLiteral("image.rotateFlip.%1").arg(type), tr(turns[type]), [c, type] { c->RotateFlip(type); });
    // The lookup result is dereferenced without a test, so the member table must contain this
    // exact name.
    addAction(m, QStringLiteral("image.scale"), tr("&Scale..."), [this] { runEffect(*Member("ScaleImage")); });
    addAction(m, QStringLiteral("image.rotate"), tr("Rotate &freely (tool)"), [this] { chooseTool(20); });
    addAction(m, QStringLiteral("image.crop"), tr("&Crop (tool)"), [this] {
        // This only selects the tool. The region is dragged in the view, and Edit > Accept then
        // carries it out.
        chooseTool(17);
        statusBar()->showMessage(tr("Drag the region to keep, then Edit > Accept"), 5000);
    });
    m->addSeparator();
    addAction(m, QStringLiteral("image.histogram"), tr("&Histogram..."), [this] {
        HistogramDialog dialog(m_view->control(), this);
        dialog.exec();
    });
    m->addSeparator();
    addAction(m, QStringLiteral("image.backColor"), tr("Colour of new images..."),
              [this] { chooseColour("BitmapBackColor", tr("Colour of new images")); });
}

// ---------------------------------------------------------------- Effects

void StudioWindow::buildEffectsMenu() {
    QMenu* m = menuBar()->addMenu(tr("Effe&cts"));
    for (const char* area : EffectAreas()) {
        QMenu* family = m->addMenu(QString::fromLatin1(area));
        for (const MemberInfo* member : MethodsOf(area)) {
            // The dots are added only for members with parameters, which open a dialog; the others
            // run at once. The lambda keeps a pointer into the member table, so the table must
            // outlive the menu.
            QAction* a = addAction(family, QStringLiteral("effect.") + QString::fromLatin1(member->Name),
                                   QString::fromLatin1(member->Name) + (member->ParamCount ? QStringLiteral("...") : QString()),
                                   [this, member] { runEffect(*member); });
            a->setStatusTip(QString::fromUtf8(member->Description));
            a->setEnabled(!member->NotBuilt);
        }
    }
}

void StudioWindow::runEffect(const MemberInfo& member) {
    // updateState doesn't disable the effect entries when there is no image, so they can still be
    // chosen then and have to be stopped here.
    if (!m_view->hasImage()) return;
    if (member.ParamCount == 0) {
        // Override cursors are stacked, so each one set needs exactly one restore; an early return
        // between the two would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Invoke(m_view->control(), member, {});
        QApplication::restoreOverrideCursor();
        updateState();
        return;
    }
    MemberDialog dialog(m_view, member, MemberDialog::Mode::Effect, this);
    dialog.exec();
    // Needed after OK and Cancel alike, since previews change the image while the dialog is open.
    updateState();
}

// ---------------------------------------------------------------- Tools

void StudioWindow::buildToolsMenu() {
    QMenu* m = menuBar()->addMenu(tr("&Tools"));
    auto* group = new QActionGroup(this);
    // The loop index is the tool code itself: it goes to put_PaintStatus and into the object name,
    // which updateState compares to find the action to check.
    for (int code = 0; code < ToolCount; ++code) {
        QAction* a = addAction(m, QStringLiteral("tool.%1").arg(code), ToolName(code), [this, code] { chooseTool(code); });
        a->setCheckable(true);
        group->addAction(a);
        m_toolActions << a;
        if (code == 0) m->addSeparator();
    }
}

// Writes the tool to the control and lets updateState read it back, so the menu and the palette
// show what the control holds, not what was asked for. The focus goes to the view so that Return
// and Escape reach the shape being drawn.
void StudioWindow::chooseTool(int code) {
    m_view->control()->put_PaintStatus(code);
    updateState();
    m_view->setFocus();
}

// ---------------------------------------------------------------- View

void StudioWindow::buildViewMenu() {
    QMenu* m = m_viewMenu = menuBar()->addMenu(tr("&View"));
    ITavlen* c = m_view->control();
    addAction(m, QStringLiteral("view.zoomIn"), tr("Zoom &in"), [c] { c->ZoomIn(); }, QKeySequence::ZoomIn);
    addAction(m, QStringLiteral("view.zoomOut"), tr("Zoom &out"), [c] { c->ZoomOut(); }, QKeySequence::ZoomOut);
    addAction(m, QStringLiteral("view.actualSize"), tr("&Actual size"), [c] { c->ActialSize(); }, QKeySequence(Qt::CTRL | Qt::Key_1));
    addAction(m, QStringLiteral("view.fit"), tr("&Fit to window"), [c] { c->ZoomToFit(); }, QKeySequence(Qt::CTRL | Qt::Key_0));
    m->addSeparator();
    QAction* navigator = addAction(m, QStringLiteral("view.navigator"), tr("&Navigator"), [this] {
        // Qt flips a checkable action before it emits triggered, so this is already the new state.
        const bool on = action(QStringLiteral("view.navigator"))->isChecked();
        Put(m_view->control(), "ScrollWindowVisible", on);
    });
    navigator->setCheckable(true);
    const CallResult shown = Get(c, "ScrollWindowVisible");
    // If the property can't be read the entry shows as checked; if it isn't built the entry is
    // disabled as well.
    navigator->setChecked(shown.Ok() ? shown.Value.toBool() : true);
    navigator->setEnabled(!shown.NotBuilt());
    QAction* navColour = addAction(m, QStringLiteral("view.navigatorColor"), tr("Navigator colour..."),
                                   [this] { chooseColour("ScrollWindowColor", tr("Navigator colour")); });
    navColour->setEnabled(!Get(c, "ScrollWindowColor").NotBuilt());
    addAction(m, QStringLiteral("view.backColor"), tr("&Background colour..."),
              [this] { chooseColour("BackColor1", tr("Background of the view")); });
    addAction(m, QStringLiteral("view.frameColor"), tr("&Frame colour..."),
              [this] { chooseColour("FrameColor", tr("Frame around the image")); });
    // Covers only the actions added so far. The dock toggles that buildPanels appends later aren't
    // connected, and they change nothing in the control.
    for (QAction* a : m->actions()) connect(a, &QAction::triggered, this, &StudioWindow::updateState);

    // The toolbar shows the same action objects as the menus, so enabling or disabling one in
    // updateState changes both places.
    QToolBar* bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("mainToolBar"));
    for (const char* name : {"file.open", "file.saveAs", "edit.undo", "edit.redo", "edit.accept", "edit.resetTrack",
                             "view.zoomIn", "view.zoomOut", "view.actualSize", "view.fit"})
        bar->addAction(action(QString::fromLatin1(name)));
}

// The property needs a getter and a setter under the same name, as it is used for both. If the
// getter fails no dialog opens.
void StudioWindow::chooseColour(const char* property, const QString& title) {
    const CallResult now = Get(m_view->control(), property);
    if (!now.Ok()) return;
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(RgbFromOle(now.Value.toUInt())), this, title);
    // A cancelled dialog gives an invalid colour and nothing is written. rgb() carries an opaque
    // alpha byte, which the mask removes before the conversion: 0xFFFF8000 becomes 0xFF8000.
    if (chosen.isValid()) Put(m_view->control(), property, OleFromRgb(chosen.rgb() & 0xFFFFFF));
    updateState();
}

// ---------------------------------------------------------------- Members

void StudioWindow::buildMembersMenu() {
    QMenu* m = menuBar()->addMenu(tr("&Members"));
    for (const char* area : MemberAreas()) {
        QMenu* group = m->addMenu(QString::fromLatin1(area));
        for (const MemberInfo& member : TavlenMembers()) {
            // Members without an area are left out of this menu. The string_view makes the
            // comparison go by text; two plain char pointers would be compared by address.
            if (!member.Area || std::string_view(member.Area) != area) continue;
            // A getter and a setter can share a name, so the kind keeps their object names apart:
            // member.PaintStatus.get and member.PaintStatus.put.
            const char* kind = member.Kind == MemberKind::Get ? ".get" : member.Kind == MemberKind::Put ? ".put" : "";
            const QString label = QString::fromLatin1(member.Name) +
                                  (member.Kind == MemberKind::Get ? tr(" (get)") : member.Kind == MemberKind::Put ? tr(" (put)") : QString()) +
                                  (member.NotBuilt ? tr(" - not built yet") : QString());
            QAction* a = addAction(group, QStringLiteral("member.") + QString::fromLatin1(member.Name) + QString::fromLatin1(kind),
                                   label, [this, &member] { callMember(member); });
            a->setStatusTip(QString::fromUtf8(member.Description));
        }
    }
}

void StudioWindow::callMember(const MemberInfo& member) {
    MemberDialog dialog(m_view, member, MemberDialog::Mode::Call, this);
    dialog.exec();
    // A member called by hand may have changed a setting the panels display, and updateState
    // refreshes only the palette, not these two panels.
    m_settings->refresh();
    m_stamp->refresh();
    updateState();
}

// ---------------------------------------------------------------- panels and state

void StudioWindow::buildPanels() {
    ITavlen* c = m_view->control();
    auto* toolsDock = new QDockWidget(tr("Tools"), this);
    toolsDock->setObjectName(QStringLiteral("toolsDock"));
    auto* tools = new QWidget;
    auto* layout = new QVBoxLayout(tools);
    m_palette = new ToolPalette;
    layout->addWidget(m_palette);
    m_settings = new SettingsPanel(c);
    layout->addWidget(m_settings);
    layout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(tools);
    // Lets the panel fill the width of the dock, while the scroll area still allows the dock to be
    // lower than its contents.
    scroll->setWidgetResizable(true);
    toolsDock->setWidget(scroll);
    addDockWidget(Qt::LeftDockWidgetArea, toolsDock);
    // The palette only reports the choice. Its mark is set when chooseTool has written the code
    // and updateState calls showTool.
    connect(m_palette, &ToolPalette::toolChosen, this, &StudioWindow::chooseTool);
    connect(m_settings, &SettingsPanel::settingChanged, this, &StudioWindow::updateState);

    auto* stampDock = new QDockWidget(tr("Stamp"), this);
    stampDock->setObjectName(QStringLiteral("stampDock"));
    m_stamp = new StampPanel(c);
    stampDock->setWidget(m_stamp);
    addDockWidget(Qt::RightDockWidgetArea, stampDock);
    connect(m_stamp, &StampPanel::settingChanged, this, &StudioWindow::updateState);

    m_viewMenu->addSeparator();
    m_viewMenu->addAction(toolsDock->toggleViewAction());
    m_viewMenu->addAction(stampDock->toggleViewAction());
}

QString StudioWindow::imageSizeText() const { return m_sizeLabel->text(); }
QString StudioWindow::zoomText() const { return m_zoomLabel->text(); }
QString StudioWindow::pointerText() const { return m_pointerLabel->text(); }

// The one place that derives the window's display from the control. It runs at every presented
// frame, so it should stay cheap; the clipboard question is kept in updatePaste for that reason.
void StudioWindow::updateState() {
    ITavlen* c = m_view->control();
    const bool image = m_view->hasImage();
    // These starting values are what gets shown if a getter fails without writing.
    LONG w = 0, h = 0, tool = 0;
    double zoom = 1;
    c->get_ImageWidth(&w);
    c->get_ImageHeight(&h);
    c->get_Zoom(&zoom);
    c->get_PaintStatus(&tool);
    m_sizeLabel->setText(image ? tr("%1 x %2 pixels").arg(w).arg(h) : tr("no image"));
    m_zoomLabel->setText(tr("zoom %1 %").arg(zoom * 100, 0, 'f', 1));
    // A file shows its name, an image without a file shows "untitled", and with neither the title
    // is the program name alone. A changed photo.png reads "photo.png (modified) - Orvanta
    // Studio".
    QString title = m_file.isEmpty() ? (image ? tr("untitled") : QString()) : QFileInfo(m_file).fileName();
    if (image && IsTrue(c, &ITavlen::get_Modified)) title += tr(" (modified)");
    setWindowTitle(title.isEmpty() ? tr("Orvanta Studio") : title + tr(" - Orvanta Studio"));

    auto enable = [this](const char* name, bool on) {
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(on);
    };
    enable("edit.undo", IsTrue(c, &ITavlen::get_UndoEnable));
    enable("edit.redo", IsTrue(c, &ITavlen::get_RedoEnable));
    const bool selection = IsTrue(c, &ITavlen::get_CopyCutAvailable);
    enable("edit.cut", selection);
    enable("edit.copy", selection);
    for (const char* name : {"edit.selectAll", "edit.accept", "edit.resetTrack", "file.save", "file.saveAs", "file.close",
                             "image.scale", "image.rotate", "image.crop", "image.histogram"})
        enable(name, image);
    m_palette->showTool(tool);
    // setChecked emits toggled but not triggered, so marking the tool doesn't call chooseTool and
    // start another round.
    for (QAction* a : m_toolActions) a->setChecked(a->objectName() == QStringLiteral("tool.%1").arg(tool));
}

void StudioWindow::pointerMoved(QPoint p) {
    LONG w = 0, h = 0;
    m_view->control()->get_ImageWidth(&w);
    m_view->control()->get_ImageHeight(&h);
    const QPoint pixel = m_view->imagePoint(p);
    // Valid pixels run from 0 to size minus 1: in an 800 by 600 image 799, 599 is shown, while x =
    // 800 clears the label.
    if (!m_view->hasImage() || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= w || pixel.y() >= h) {
        m_pointerLabel->setText(QString());
        return;
    }
    m_pointerLabel->setText(tr("pixel %1, %2").arg(pixel.x()).arg(pixel.y()));
}

void StudioWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Without this acceptance Qt doesn't deliver the drop. Only the first URL is checked, which is
    // also the only one dropEvent opens.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) event->acceptProposedAction();
}

void StudioWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    openImage(urls.first().toLocalFile());
}

// Quit from the File menu calls close() and so passes through here too. The question is asked only
// for a modified image in a visible window; the environment variable suppresses it merely by being
// set, whatever its value.
void StudioWindow::closeEvent(QCloseEvent* event) {
    if (m_view->hasImage() && IsTrue(m_view->control(), &ITavlen::get_Modified) && isVisible() &&
        !qEnvironmentVariableIsSet("ORVANTA_STUDIO_NO_QUESTIONS")) {
        const auto answer = QMessageBox::question(this, tr("Orvanta Studio"), tr("The image has changes. Quit without saving?"));
        // Any answer but Yes, including dismissing the box, keeps the window open.
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

}  // namespace orv::studio
