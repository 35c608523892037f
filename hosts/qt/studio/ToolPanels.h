#pragma once
// The studio's panels: the palette of every tool code, the settings of the
// drawing tools (pen, brush, text and font, the freehand tools) and the
// image stamp's panel. Their editors are bound to the control's properties.
#include <QWidget>

#include "control/ITavlen.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace orv::studio {

class PropertyBindings;
class FileField;

class ToolPalette : public QWidget {
    Q_OBJECT
public:
    explicit ToolPalette(QWidget* parent = nullptr);
    // Shows the tool the control has (without choosing it again).
    void showTool(int code);

signals:
    void toolChosen(int code);

private:
    QButtonGroup* m_group;
};

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(ITavlen* control, QWidget* parent = nullptr);
    // Reads every setting from the control again.
    void refresh();
    // The font list, read from the control (FontCount, FontName at each FontIndex).
    void readFonts();

signals:
    void settingChanged();

private:
    ITavlen* m_control;
    PropertyBindings* m_bindings;
    QComboBox* m_fonts = nullptr;
    QLineEdit* m_text = nullptr;
};

class StampPanel : public QWidget {
    Q_OBJECT
public:
    explicit StampPanel(ITavlen* control, QWidget* parent = nullptr);
    void refresh();

signals:
    void settingChanged();

private:
    ITavlen* m_control;
    PropertyBindings* m_bindings;
    FileField* m_file = nullptr;
};

}  // namespace orv::studio
