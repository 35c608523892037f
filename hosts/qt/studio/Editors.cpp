/*
 * Provides editors for colours, filter kernels and file names, and ties editors to properties of
 * the control. bind connects an editor's change signal to put, which writes the value to the
 * control; show then reads the property back into the editor. The m_showing flag and a signal
 * blocker keep that read-back from being written again. For the same reason setOleColor and
 * setFileName emit no change signal of their own, while a user's choice does.
 */
#include "hosts/qt/studio/Editors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "hosts/qt/studio/MemberCalls.h"

namespace orv::studio {

// ---------------------------------------------------------------- ColorButton

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
    setOleColor(0);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

// The swatch and text use RGB order, while m_ole keeps red in the low byte: 0x0000FF is shown as
// #FF0000. Bits above the low 24 are dropped.
void ColorButton::setOleColor(unsigned ole) {
    m_ole = ole & 0xFFFFFF;
    QPixmap swatch(28, 14);
    swatch.fill(QColor::fromRgb(RgbFromOle(m_ole)));
    setIcon(swatch);
    setIconSize(swatch.size());
    setText(QStringLiteral("#%1").arg(RgbFromOle(m_ole), 6, 16, QLatin1Char('0')).toUpper());
}

void ColorButton::choose() {
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(RgbFromOle(m_ole)), this);
    if (!chosen.isValid()) return;
    // The mask removes the alpha byte that QColor::rgb() sets to 0xFF.
    setOleColor(OleFromRgb(chosen.rgb() & 0xFFFFFF));
    emit colorChanged(m_ole);
}

// ---------------------------------------------------------------- KernelEditor

KernelEditor::KernelEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_size = new QComboBox;
    m_size->addItem(tr("3 x 3"), 3);
    m_size->addItem(tr("5 x 5"), 5);
    layout->addWidget(m_size);
    auto* cells = new QWidget;
    m_grid = new QGridLayout(cells);
    m_grid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cells);
    // Connected after the items are added, because the first addItem moves the index from -1 to 0
    // and would call build before m_grid exists.
    connect(m_size, &QComboBox::currentIndexChanged, this, [this] {
        build(m_size->currentData().toInt());
        emit changed();
    });
    build(3);
    setWeights({0, -1, 0, -1, 5, -1, 0, -1, 0});  // a sharpening kernel to start
}

// Cells are stored row by row, so the centre is index 4 of 9 or 12 of 25; setting it to 1 and the
// rest to 0 leaves a kernel that changes nothing. Old cells are deleted at once, so a handler of a
// cell's own signal must not lead here.
void KernelEditor::build(int side) {
    for (QSpinBox* cell : m_cells) delete cell;
    m_cells.clear();
    m_side = side;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            auto* cell = new QSpinBox;
            // The default range of 0 to 99 would turn negative weights into 0.
            cell->setRange(-999, 999);
            m_grid->addWidget(cell, row, column);
            m_cells.push_back(cell);
            connect(cell, &QSpinBox::valueChanged, this, &KernelEditor::changed);
        }
    m_cells.at(static_cast<std::size_t>(side * side / 2))->setValue(1);
}

// The list runs column by column, unlike m_cells: in a 3 x 3 kernel, item 1 is row 1, column 0,
// which is m_cells[3].
QList<int> KernelEditor::weights() const {
    QList<int> out;
    for (int column = 0; column < m_side; ++column)
        for (int row = 0; row < m_side; ++row) out << m_cells[static_cast<std::size_t>(row * m_side + column)]->value();
    return out;
}

// Takes the column order that weights() gives. 25 items select 5 x 5 and any other count 3 x 3;
// missing items become 0 and extra ones are ignored.
void KernelEditor::setWeights(const QList<int>& w) {
    const int side = w.size() == 25 ? 5 : 3;
    if (side != m_side) {
        // Otherwise the size box's handler would build the cells as well and emit changed before
        // the weights are in.
        const QSignalBlocker block(m_size);
        m_size->setCurrentIndex(side == 5 ? 1 : 0);
        build(side);
    }
    for (int column = 0; column < side; ++column)
        for (int row = 0; row < side; ++row) {
            const int i = column * side + row;
            m_cells[static_cast<std::size_t>(row * side + column)]->setValue(i < w.size() ? w[i] : 0);
        }
}

// ---------------------------------------------------------------- FileField

FileField::FileField(const QString& filter, QWidget* parent) : QWidget(parent), m_edit(new QLineEdit), m_filter(filter) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    auto* browse = new QToolButton;
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tr("Choose a file"));
    layout->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, tr("Choose a file"), m_edit->text(), m_filter);
        if (name.isEmpty()) return;
        m_edit->setText(name);
        emit fileChosen(name);
    });
    // editingFinished also comes when the focus leaves. The modified flag limits the signal to
    // typed text, and clearing it keeps Enter followed by a focus change from sending the name
    // twice.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (m_edit->isModified()) emit fileChosen(m_edit->text());
        m_edit->setModified(false);
    });
}

void FileField::setFileName(const QString& name) {
    m_edit->setText(name);
    m_edit->setModified(false);
}

// ---------------------------------------------------------------- PropertyBindings

PropertyBindings::PropertyBindings(ITavlen* control, QObject* parent) : QObject(parent), m_control(control) {}

// The slots capture the property pointer, not a copy, so the string must outlive the connections,
// as a literal does.
void PropertyBindings::bind(QWidget* editor, const char* property) {
    const Binding b{editor, property};
    m_bindings << b;
    if (const MemberInfo* m = Member(property, MemberKind::Put); m && m->Description)
        editor->setToolTip(QString::fromLatin1(property) + QStringLiteral(": ") + QString::fromUtf8(m->Description));
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        connect(spin, &QSpinBox::valueChanged, this, [this, property](int v) { put(property, v); });
    } else if (auto* slider = qobject_cast<QSlider*>(editor)) {
        connect(slider, &QSlider::valueChanged, this, [this, property](int v) { put(property, v); });
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, property, combo](int i) {
            // An item's data is sent when it has some, otherwise its index; show reverses this
            // choice.
            const QVariant data = combo->itemData(i);
            put(property, data.isValid() ? data : QVariant(i));
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        connect(check, &QCheckBox::toggled, this, [this, property](bool v) { put(property, v); });
    } else if (auto* colour = qobject_cast<ColorButton*>(editor)) {
        connect(colour, &ColorButton::colorChanged, this, [this, property](unsigned v) { put(property, v); });
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        connect(line, &QLineEdit::editingFinished, this, [this, property, line] { put(property, line->text()); });
    } else if (auto* file = qobject_cast<FileField*>(editor)) {
        connect(file, &FileField::fileChosen, this, [this, property](const QString& name) { put(property, name); });
    }
    show(b);
}

void PropertyBindings::refresh() {
    for (const Binding& b : m_bindings) show(b);
}

void PropertyBindings::show(const Binding& b) {
    const CallResult r = Get(m_control, b.Property);
    m_showing = true;
    // An editor may clamp what it is given: a spin box limited to 100 shows 150 as 100. Unguarded,
    // that 100 would be written to the control merely by showing it. Failures other than NotBuilt
    // leave the editor as it was.
    const QSignalBlocker block(b.Editor);
    if (r.NotBuilt()) {
        b.Editor->setEnabled(false);
        b.Editor->setToolTip(QString::fromLatin1(b.Property) + tr(" is not built yet"));
    } else if (r.Ok()) {
        b.Editor->setEnabled(true);
        if (auto* spin = qobject_cast<QSpinBox*>(b.Editor)) spin->setValue(r.Value.toInt());
        else if (auto* slider = qobject_cast<QSlider*>(b.Editor)) slider->setValue(r.Value.toInt());
        else if (auto* combo = qobject_cast<QComboBox*>(b.Editor)) {
            const int byData = combo->findData(r.Value.toInt());
            combo->setCurrentIndex(byData >= 0 ? byData : r.Value.toInt());
        } else if (auto* check = qobject_cast<QCheckBox*>(b.Editor)) check->setChecked(r.Value.toBool());
        else if (auto* colour = qobject_cast<ColorButton*>(b.Editor)) colour->setOleColor(r.Value.toUInt());
        else if (auto* line = qobject_cast<QLineEdit*>(b.Editor)) line->setText(r.Value.toString());
        else if (auto* file = qobject_cast<FileField*>(b.Editor)) file->setFileName(r.Value.toString());
    }
    m_showing = false;
}

void PropertyBindings::put(const char* property, const QVariant& value) {
    if (m_showing) return;
    Put(m_control, property, value);
    // The control may refuse or clamp the value: show what it keeps.
    for (const Binding& b : m_bindings)
        if (b.Property == property) show(b);
    // Also emitted when the control refused the value, so a listener should read the property
    // rather than assume it changed.
    emit changed(QString::fromLatin1(property));
}

}  // namespace orv::studio
