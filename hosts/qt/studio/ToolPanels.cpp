/*
 * Builds the studio's tool palette, drawing settings and stamp panel from plain Qt widgets.
 * Settings editors are bound by name to properties of the control, so values travel between widget
 * and control through PropertyBindings, whose changed signal the two panels pass on as
 * settingChanged. Text and stamps are placed by direct calls to the control instead, and those
 * handlers send settingChanged themselves. The palette holds no control: a click leaves it as
 * toolChosen, and showTool brings the current tool back in.
 */
#include "hosts/qt/studio/ToolPanels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "hosts/qt/studio/Editors.h"
#include "hosts/qt/studio/MemberCalls.h"
#include "platform/com/ComTypes.h"

namespace orv::studio {

namespace {

// The range also limits values set from code: QSpinBox clamps them, so Spin(1, 8) shows 8 when
// given 12. The box has no parent until a form row takes it.
QSpinBox* Spin(int low, int high) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    return s;
}

QSlider* Opacity() {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, 255);
    return s;
}

// A combo of names for the values 0, 1, ...; a name may carry its own value.
QComboBox* Choices(std::initializer_list<const char*> names, std::initializer_list<std::pair<const char*, int>> extra = {}) {
    // Each item carries its number as item data, counted from 0 in the order of the names:
    // "Dash-dot" is fourth in the pen styles and gets 3. Reordering or inserting names therefore
    // changes what the later ones mean to the control.
    auto* c = new QComboBox;
    int value = 0;
    for (const char* n : names) c->addItem(QString::fromUtf8(n), value++);
    for (const auto& [n, v] : extra) c->addItem(QString::fromUtf8(n), v);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- ToolPalette

ToolPalette::ToolPalette(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    m_group->setExclusive(true);
    for (int code = 0; code < ToolCount; ++code) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("tool.%1").arg(code));
        b->setText(ToolName(code));
        b->setToolTip(tr("Tool %1: %2").arg(code).arg(ToolName(code)));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The tool code doubles as the button's id, so idClicked delivers the code and
        // button(code) finds the button without a table.
        m_group->addButton(b, code);
        // Two columns, filled row by row: code 5 lands in row 2, column 1.
        grid->addWidget(b, code / 2, code % 2);
    }
    m_group->button(0)->setChecked(true);
    // idClicked follows user clicks, not setChecked, so showing a tool from code does not send
    // toolChosen back.
    connect(m_group, &QButtonGroup::idClicked, this, &ToolPalette::toolChosen);
}

// When the code has no button and nothing is checked, neither branch runs and the palette stays as
// it is.
void ToolPalette::showTool(int code) {
    if (QAbstractButton* b = m_group->button(code)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // A code with no button (any other number): none is shown chosen.
        m_group->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for this one call and restored right after.
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

// ---------------------------------------------------------------- SettingsPanel

SettingsPanel::SettingsPanel(ITavlen* control, QWidget* parent)
    : QWidget(parent), m_control(control), m_bindings(new PropertyBindings(control, this)) {
    auto* tabs = new QTabWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    PropertyBindings& b = *m_bindings;

    auto* pen = new QWidget;
    auto* penForm = new QFormLayout(pen);
    // Reused for one row after another: the assignment inside addRow's argument keeps the new
    // editor just long enough for the bind that follows, so the two lines must stay together.
    QWidget* e;
    penForm->addRow(tr("Width"), e = Spin(1, 8));
    b.bind(e, "PenWidth");
    penForm->addRow(tr("Style"), e = Choices({"Solid", "Dashes", "Short dashes", "Dash-dot", "Dash-dot-dot", "None"}));
    b.bind(e, "PenStyle");
    penForm->addRow(tr("Colour"), e = new ColorButton);
    b.bind(e, "PenColor");
    penForm->addRow(tr("Opacity"), e = Opacity());
    b.bind(e, "PenTransparency");
    tabs->addTab(pen, tr("Pen"));

    auto* brush = new QWidget;
    auto* brushForm = new QFormLayout(brush);
    brushForm->addRow(tr("Fill"), e = Choices({"Solid", "Linear gradient", "Hatch", "Texture", "None"}));
    b.bind(e, "BrushStyle");
    brushForm->addRow(tr("Colour 1"), e = new ColorButton);
    b.bind(e, "BrushColor1");
    brushForm->addRow(tr("Colour 2"), e = new ColorButton);
    b.bind(e, "BrushColor2");
    brushForm->addRow(tr("Opacity"), e = Opacity());
    b.bind(e, "BrushTransparency");
    // Hatches are chosen by number, 0 to 52, as there are no names for them here.
    brushForm->addRow(tr("Hatch"), e = Spin(0, 52));
    b.bind(e, "BrushHatchStyle");
    brushForm->addRow(tr("Gradient"), e = Choices({"Horizontal", "Vertical", "Forward diagonal", "Backward diagonal"}));
    b.bind(e, "BrushGradientStyle");
    brushForm->addRow(tr("Texture wrap"), e = Choices({"Tile", "Flip in x", "Flip in y", "Flip in both"}));
    b.bind(e, "BrushTextureStyle");
    brushForm->addRow(tr("Texture"), e = new FileField(tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp)")));
    b.bind(e, "TextureFileName");
    tabs->addTab(brush, tr("Brush"));

    auto* text = new QWidget;
    auto* textForm = new QFormLayout(text);
    m_fonts = new QComboBox;
    m_fonts->setObjectName(QStringLiteral("fonts"));
    // Needs m_fonts to exist already, and runs before the combo is bound, so that this first
    // filling cannot reach the control as a choice of font.
    readFonts();
    textForm->addRow(tr("Font"), m_fonts);
    b.bind(m_fonts, "FontIndex");
    textForm->addRow(tr("Size"), e = Spin(1, 255));
    b.bind(e, "FontSize");
    auto* styles = new QWidget;
    auto* styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> styleNames[] = {{"Bold", "FontStyleBold"}, {"Italic", "FontStyleItalic"},
                                                              {"Underline", "FontStyleUnderline"}, {"Strikeout", "FontStyleStrikeout"}};
    for (const auto& [label, property] : styleNames) {
        auto* check = new QCheckBox(tr(label));
        styleRow->addWidget(check);
        b.bind(check, property);
    }
    textForm->addRow(tr("Style"), styles);
    m_text = new QLineEdit(tr("Orvanta"));
    m_text->setObjectName(QStringLiteral("text"));
    textForm->addRow(tr("Text"), m_text);
    auto* place = new QPushButton(tr("Place text"));
    place->setObjectName(QStringLiteral("placeText"));
    place->setToolTip(tr("DrawString: the text floats at the image's top-left corner; drag it, then Accept"));
    // This call does not go through the bindings, so their changed signal cannot announce it;
    // settingChanged is sent by hand.
    connect(place, &QPushButton::clicked, this, [this] {
        Bstr value(m_text->text().toStdString());
        m_control->DrawString(value.Get());
        emit settingChanged();
    });
    textForm->addRow(QString(), place);
    tabs->addTab(text, tr("Text"));

    auto* freehand = new QWidget;
    auto* freeForm = new QFormLayout(freehand);
    freeForm->addRow(tr("Spray radius"), e = Spin(8, 50));
    b.bind(e, "SprayRadius");
    freeForm->addRow(tr("Brush tip size"), e = Spin(1, 11));
    b.bind(e, "ToolBrushSize");
    freeForm->addRow(tr("Brush tip"), e = Choices({"Horizontal bar", "Bar to the lower right", "Vertical bar",
                                                    "Bar to the lower left", "Square", "Disc"}));
    b.bind(e, "ToolBrushStyle");
    freeForm->addRow(tr("Eraser size"), e = Spin(1, 11));
    b.bind(e, "EraserSize");
    tabs->addTab(freehand, tr("Freehand"));

    connect(m_bindings, &PropertyBindings::changed, this, &SettingsPanel::settingChanged);
}

// Gets the names by selecting one font after another in the control and reading FontName each
// time, then puts the earlier selection back.
void SettingsPanel::readFonts() {
    // Clearing and filling a combo changes its current index; with signals on, a bound combo would
    // report that as the user's choice.
    const QSignalBlocker block(m_fonts);
    m_fonts->clear();
    // Both start at 0, so a getter that writes nothing leaves an empty list instead of a random
    // count.
    LONG count = 0, index = 0;
    m_control->get_FontCount(&count);
    m_control->get_FontIndex(&index);
    // Nothing is drawn while the list is walked.
    m_control->BeginUpdate();
    for (LONG i = 0; i < count; ++i) {
        m_control->put_FontIndex(i);
        BSTR name = nullptr;
        m_control->get_FontName(&name);
        m_fonts->addItem(QString::fromStdString(Utf8FromBstr(name)));
        // The string returned by get_FontName belongs to the caller. SysFreeString accepts null,
        // so a call that yields no name needs no special case.
        SysFreeString(name);
    }
    // Restored before EndUpdate, so drawing resumes with the user's font and not the last one of
    // the walk.
    m_control->put_FontIndex(index);
    m_control->EndUpdate();
    m_fonts->setCurrentIndex(index);
}

// Rereads values through the bindings; walking the control's fonts again is left to readFonts().
void SettingsPanel::refresh() { m_bindings->refresh(); }

// ---------------------------------------------------------------- StampPanel

StampPanel::StampPanel(ITavlen* control, QWidget* parent)
    : QWidget(parent), m_control(control), m_bindings(new PropertyBindings(control, this)) {
    auto* form = new QFormLayout(this);
    PropertyBindings& b = *m_bindings;
    // Not bound to a property: the name is read when the button is pressed, so picking a file
    // alone places nothing.
    m_file = new FileField(tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp);;All files (*)"));
    m_file->setObjectName(QStringLiteral("stampFile"));
    form->addRow(tr("Picture"), m_file);
    auto* place = new QPushButton(tr("Place stamp"));
    place->setObjectName(QStringLiteral("placeStamp"));
    place->setToolTip(tr("DrawImage: the picture floats at the image's top-left corner; drag it, then Accept"));
    // The name is converted to a Bstr that lives until the handler ends, so its pointer stays
    // valid throughout DrawImage.
    connect(place, &QPushButton::clicked, this, [this] {
        Bstr name(m_file->fileName().toStdString());
        m_control->DrawImage(name.Get());
        emit settingChanged();
    });
    form->addRow(QString(), place);
    QWidget* e;
    form->addRow(tr("Fade"), e = Choices({"Uniform", "Top to bottom", "Left to right", "From the top-left corner",
                                           "From the top-right corner", "From the centre", "Vignette"}));
    b.bind(e, "ImageStyle");
    form->addRow(tr("Opacity 1"), e = Opacity());
    b.bind(e, "ImageTransparency1");
    form->addRow(tr("Opacity 2"), e = Opacity());
    b.bind(e, "ImageTransparency2");
    form->addRow(tr("Key colour"), e = new ColorButton);
    b.bind(e, "ImageMaskColor");
    form->addRow(QString(), e = new QCheckBox(tr("Key colour is transparent")));
    b.bind(e, "UseImageMaskColor");
    connect(m_bindings, &PropertyBindings::changed, this, &StampPanel::settingChanged);
}

void StampPanel::refresh() { m_bindings->refresh(); }

}  // namespace orv::studio
