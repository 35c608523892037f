#pragma once
// Orvanta Studio's main window: the control in an OrvantaWidget, menus for
// files, editing, the image, every effect by family, the tools and the view,
// a Members menu that reaches every member of the control by its row of the
// member table, the tool palette with the drawing settings, the stamp panel,
// and a status bar with the image size, the zoom and the pointer's pixel.
#include <QMainWindow>
#include <QStringList>

#include <functional>

#include "control/MemberTable.h"

class QLabel;
class QMenu;

namespace orv::qt {
class OrvantaWidget;
}

namespace orv::studio {

class ToolPalette;
class SettingsPanel;
class StampPanel;

class StudioWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StudioWindow(QWidget* parent = nullptr);
    ~StudioWindow() override;

    qt::OrvantaWidget* view() const { return m_view; }
    // Loads an image file; false (and a message in the status bar) when the
    // control does not read it.
    bool openImage(const QString& path);
    // Saves as nType (0 BMP, 1 JPEG, 2 GIF, 3 TIFF, 4 PNG); a JPEG with that
    // quality.
    bool saveImageAs(const QString& path, int type, int quality = 90);
    // The file type SaveImage takes for a name's extension (PNG when it has none we know).
    static int TypeForFile(const QString& path);
    QString currentFile() const { return m_file; }
    QStringList recentFiles() const;
    // An action of the menus by its object name ("edit.undo", "effect.Blur", "member.Zoom.get" ...).
    QAction* action(const QString& name) const;
    // The status bar's fields.
    QString imageSizeText() const;
    QString zoomText() const;
    QString pointerText() const;

public slots:
    // Reads the control's state into the window: title, status, enabled
    // actions, the tool shown.
    void updateState();
    // Whether Paste can take what the clipboard holds.
    void updatePaste();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Files dropped anywhere but on the view (which tells the control, whose
    // OnDropFile opens them too).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildFileMenu();
    void buildEditMenu();
    void buildImageMenu();
    void buildEffectsMenu();
    void buildToolsMenu();
    void buildViewMenu();
    void buildMembersMenu();
    void buildPanels();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text, const std::function<void()>& run,
                       const QKeySequence& keys = {});
    void runEffect(const MemberInfo& member);
    void callMember(const MemberInfo& member);
    void chooseColour(const char* property, const QString& title);
    void openDialog();
    void saveAsDialog();
    void newImageDialog();
    void rememberFile(const QString& path);
    void fillRecentMenu();
    void pointerMoved(QPoint widgetPoint);
    void chooseTool(int code);

    qt::OrvantaWidget* m_view = nullptr;
    ToolPalette* m_palette = nullptr;
    SettingsPanel* m_settings = nullptr;
    StampPanel* m_stamp = nullptr;
    QMenu* m_recent = nullptr;
    QMenu* m_viewMenu = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_pointerLabel = nullptr;
    QString m_file;
    QList<QAction*> m_toolActions;
};

}  // namespace orv::studio
