/*
 * Builds a dialog for one row of the member table, with an editor for each parameter, and calls
 * the member with what the editors hold. In effect mode an edit goes through changed to a short
 * timer and on to preview, which undoes the previous preview and applies the effect anew; accept
 * keeps an up-to-date step or applies it again, and reject undoes it. Otherwise the Call button
 * runs call, which shows the result as text. m_applied tells that a step of this dialog is in the
 * history, m_stale that the editors may have changed since the last apply.
 */
#include "hosts/qt/studio/MemberDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "hosts/qt/OrvantaWidget.h"
#include "hosts/qt/studio/Editors.h"
#include "hosts/qt/studio/MemberCalls.h"

namespace orv::studio {

namespace {

// An integer editor: a spin box, with a slider beside it for short ranges.
QWidget* IntEditor(const ParamRange& range, QSpinBox** spinOut) {
    // The returned container goes into the form, while spinOut hands back the spin box that holds
    // the value.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spin = new QSpinBox;
    spin->setRange(static_cast<int>(range.Min), static_cast<int>(range.Max));
    spin->setValue(static_cast<int>(range.Start));
    // The default range of -1000 to 1000 spans exactly 2000 and still gets a slider; 4 to 20000
    // gets the spin box alone.
    if (range.Max - range.Min <= 2000) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(spin->minimum(), spin->maximum());
        slider->setValue(spin->value());
        // The two connections do not loop, because setValue emits valueChanged only when the value
        // really changes.
        QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        layout->addWidget(slider, 1);
    }
    layout->addWidget(spin);
    *spinOut = spin;
    return box;
}

}  // namespace

MemberDialog::MemberDialog(qt::OrvantaWidget* widget, const MemberInfo& member, Mode mode, QWidget* parent)
    : QDialog(parent), m_widget(widget), m_member(member), m_mode(mode) {
    setObjectName(QStringLiteral("member.") + QString::fromLatin1(member.Name));
    const char* kind = member.Kind == MemberKind::Get ? " (get)" : member.Kind == MemberKind::Put ? " (put)" : "";
    setWindowTitle(QString::fromLatin1(member.Name) + QString::fromLatin1(kind));
    auto* layout = new QVBoxLayout(this);
    if (member.Description) {
        auto* about = new QLabel(QString::fromUtf8(member.Description));
        about->setWordWrap(true);
        about->setMinimumWidth(360);
        layout->addWidget(about);
    }
    if (member.NotBuilt) layout->addWidget(new QLabel(tr("This member is not built yet.")));

    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Both stay 0 when there is no control, and RangeOf accepts that.
    LONG w = 0, h = 0;
    if (ITavlen* c = widget->control()) {
        c->get_ImageWidth(&w);
        c->get_ImageHeight(&h);
    }
    // Each pass appends one editor, whatever the type, so index i in m_editors is parameter i.
    // values and setValue depend on this.
    for (int i = 0; i < member.ParamCount; ++i) {
        const ParamRange range = RangeOf(member, i, w, h);
        QWidget* editor = nullptr;
        QWidget* row = nullptr;
        switch (member.Params[i].Type) {
        case ArgType::Int32:
        case ArgType::Byte: {
            QSpinBox* spin = nullptr;
            // A byte gets the full 0 to 255 even where the hint is narrower; just the start value
            // is taken over, capped at 255.
            row = IntEditor(member.Params[i].Type == ArgType::Byte ? ParamRange{0, 255, std::min(range.Start, 255.0)} : range, &spin);
            editor = spin;
            connect(spin, &QSpinBox::valueChanged, this, &MemberDialog::changed);
            break;
        }
        case ArgType::Double: {
            auto* spin = new QDoubleSpinBox;
            // The decimals come before the range because QDoubleSpinBox rounds its bounds to the
            // precision it has at that moment.
            spin->setDecimals(3);
            spin->setRange(range.Min, range.Max);
            // A range of 0.02 to 5 moves in steps of 0.05, one of -360 to 360 in steps of 1.
            spin->setSingleStep(range.Max - range.Min > 20 ? 1.0 : 0.05);
            spin->setValue(range.Start);
            connect(spin, &QDoubleSpinBox::valueChanged, this, &MemberDialog::changed);
            editor = spin;
            break;
        }
        case ArgType::Bool: {
            auto* check = new QCheckBox;
            connect(check, &QCheckBox::toggled, this, &MemberDialog::changed);
            editor = check;
            break;
        }
        case ArgType::Color: {
            auto* colour = new ColorButton;
            // RangeOf gives the start colour as RGB, while the button holds it in OLE byte order.
            colour->setOleColor(OleFromRgb(static_cast<unsigned>(range.Start)));
            connect(colour, &ColorButton::colorChanged, this, &MemberDialog::changed);
            editor = colour;
            break;
        }
        case ArgType::String: {
            // The choice rests on the parameter's name: one that contains "File", in this case,
            // gets a browse button, any other a plain line.
            if (QString::fromLatin1(member.Params[i].Name).contains(QLatin1String("File"))) {
                auto* file = new FileField(tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp);;All files (*)"));
                connect(file, &FileField::fileChosen, this, &MemberDialog::changed);
                editor = file;
            } else {
                auto* line = new QLineEdit;
                connect(line, &QLineEdit::textChanged, this, &MemberDialog::changed);
                editor = line;
            }
            break;
        }
        case ArgType::Int32ArrayRef: {
            auto* kernel = new KernelEditor;
            connect(kernel, &KernelEditor::changed, this, &MemberDialog::changed);
            editor = kernel;
            break;
        }
        case ArgType::ByteArrayRef: {
            // The bytes come from a file: raw ARGB32 pixels.
            auto* file = new FileField(tr("Raw pixels (*)"));
            connect(file, &FileField::fileChosen, this, &MemberDialog::changed);
            editor = file;
            break;
        }
        // The label keeps the indexes in step. values gives an invalid QVariant for it, which
        // Invoke turns down as a type mismatch.
        default: editor = new QLabel(tr("(no editor)")); break;
        }
        // The name goes on the editor itself, not on the row around a spin box, so a search by
        // parameter name finds the widget with the value.
        editor->setObjectName(QString::fromLatin1(member.Params[i].Name));
        m_editors << editor;
        form->addRow(QString::fromLatin1(member.Params[i].Name) + QStringLiteral(" (") +
                         QString::fromLatin1(ArgTypeName(member.Params[i].Type)) + QStringLiteral(")"),
                     row ? row : editor);
    }
    // A property's put starts from the value it has.
    if (member.Kind == MemberKind::Put && m_editors.size() == 1)
        if (const CallResult now = Get(widget->control(), member.Name); now.Ok()) setValue(0, now.Value);
    // The string_view makes this a comparison of text; two plain char pointers would be compared
    // by address. Parameters 1 and 2 then start from the current image's width and height.
    if (member.Name == std::string_view("LoadFromImageArray") && w > 0) {
        setValue(1, static_cast<int>(w));
        setValue(2, static_cast<int>(h));
    }

    m_resultLabel = new QLabel;
    m_resultLabel->setObjectName(QStringLiteral("result"));
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_resultLabel);

    auto* buttons = new QDialogButtonBox;
    if (mode == Mode::Effect) {
        m_previewBox = new QCheckBox(tr("Preview"));
        // The box is ticked before its signal is connected, so changed does not run while m_delay
        // is still null.
        m_previewBox->setChecked(true);
        layout->addWidget(m_previewBox);
        // Ticking the box again goes through changed and so waits for the timer, while clearing it
        // takes the preview back at once.
        connect(m_previewBox, &QCheckBox::toggled, this, [this](bool on) {
            if (on) changed();
            else undoPreview();
        });
        buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &MemberDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &MemberDialog::reject);
        m_delay = new QTimer(this);
        m_delay->setSingleShot(true);
        m_delay->setInterval(250);  // a drag of a slider applies once it rests
        connect(m_delay, &QTimer::timeout, this, &MemberDialog::preview);
    } else {
        QPushButton* run = buttons->addButton(tr("Call"), QDialogButtonBox::ActionRole);
        run->setObjectName(QStringLiteral("call"));
        run->setDefault(true);
        connect(run, &QPushButton::clicked, this, &MemberDialog::call);
        buttons->addButton(QDialogButtonBox::Close);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        if (m_member.Result == ArgType::ByteArray) {
            QPushButton* save = buttons->addButton(tr("Save result..."), QDialogButtonBox::ActionRole);
            connect(save, &QPushButton::clicked, this, [this] {
                // A cancelled file dialog returns an empty name, and nothing is written then. The
                // bytes are those call stored last.
                const QString name = QFileDialog::getSaveFileName(this, tr("Save the bytes"));
                QFile file(name);
                if (!name.isEmpty() && file.open(QIODevice::WriteOnly)) file.write(m_result.toByteArray());
            });
        }
    }
    layout->addWidget(buttons);
    // Queued so that the constructor finishes first; changed then starts the timer, and the start
    // values are previewed without any edit.
    if (mode == Mode::Effect) QTimer::singleShot(0, this, &MemberDialog::changed);
}

// Gives one value per editor in declaration order, the order Invoke expects.
QList<QVariant> MemberDialog::values() const {
    QList<QVariant> out;
    for (int i = 0; i < m_editors.size(); ++i) {
        QWidget* e = m_editors[i];
        if (auto* spin = qobject_cast<QSpinBox*>(e)) out << spin->value();
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(e)) out << dspin->value();
        else if (auto* check = qobject_cast<QCheckBox*>(e)) out << check->isChecked();
        else if (auto* colour = qobject_cast<ColorButton*>(e)) out << colour->oleColor();
        else if (auto* kernel = qobject_cast<KernelEditor*>(e)) out << QVariant::fromValue(kernel->weights());
        else if (auto* file = qobject_cast<FileField*>(e)) {
            // The file is read anew on each call, so changes on disk are picked up. One that
            // cannot be opened counts as an empty array.
            if (m_member.Params[i].Type == ArgType::ByteArrayRef) {
                QFile in(file->fileName());
                out << (in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
            } else {
                out << file->fileName();
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(e)) out << line->text();
        else out << QVariant();
    }
    return out;
}

// An index without an editor is ignored, and the spin boxes clamp the value to their range.
void MemberDialog::setValue(int param, const QVariant& value) {
    if (param < 0 || param >= m_editors.size()) return;
    QWidget* e = m_editors[param];
    if (auto* spin = qobject_cast<QSpinBox*>(e)) spin->setValue(value.toInt());
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(e)) dspin->setValue(value.toDouble());
    else if (auto* check = qobject_cast<QCheckBox*>(e)) check->setChecked(value.toBool());
    else if (auto* colour = qobject_cast<ColorButton*>(e)) {
        // changed is called directly for colours and files, so the preview does not depend on the
        // editor sending a signal when it is set from code.
        colour->setOleColor(value.toUInt());
        changed();
    } else if (auto* kernel = qobject_cast<KernelEditor*>(e)) kernel->setWeights(value.value<QList<int>>());
    else if (auto* file = qobject_cast<FileField*>(e)) {
        file->setFileName(value.toString());
        changed();
    } else if (auto* line = qobject_cast<QLineEdit*>(e)) line->setText(value.toString());
}

// Starting a running timer restarts it: edits at 0, 100 and 200 ms lead to one preview at about
// 450 ms. m_stale is set even with the preview off, since accept reads it.
void MemberDialog::changed() {
    m_stale = true;
    if (m_mode == Mode::Effect && m_previewBox && m_previewBox->isChecked()) m_delay->start();
}

// Returns whether the call added a step to the history, which is not the same as success: a call
// may succeed and change nothing. Callers keep the answer in m_applied, which decides whether
// there is something to undo.
bool MemberDialog::apply() {
    // Has to be read before the call, as the comparison afterwards is what detects a step.
    const int before = m_widget->historyPosition();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CallResult r = Invoke(m_widget->control(), m_member, values());
    QApplication::restoreOverrideCursor();
    m_stale = false;
    if (r.NotBuilt()) m_resultLabel->setText(tr("%1 is not built yet.").arg(QString::fromLatin1(m_member.Name)));
    // A value the member turns down makes no step: nothing to undo then.
    const bool stepped = m_widget->historyPosition() != before;
    if (r.Ok()) m_resultLabel->setText(stepped ? QString() : tr("These values leave the image as it is."));
    return stepped;
}

void MemberDialog::undoPreview() {
    // Without this test, Undo would take back a step that was there before the dialog opened.
    if (!m_applied) return;
    m_widget->control()->Undo();
    m_applied = false;
    m_stale = true;
}

void MemberDialog::preview() {
    if (m_delay) m_delay->stop();
    // Undoing first makes the effect start from the unpreviewed image. Brightness 20 followed by
    // 30 thus shows 30, not both added up.
    undoPreview();
    m_applied = apply();
}

void MemberDialog::accept() {
    if (m_mode == Mode::Effect) {
        // A pending timer must not fire a further preview once the dialog has been accepted.
        m_delay->stop();
        // A preview that matches the editors is kept as the final step. The effect is applied here
        // when an edit has not been previewed yet or the preview is off.
        if (m_stale || !m_applied) {
            undoPreview();
            m_applied = apply();
        }
    }
    QDialog::accept();
}

// Escape also ends up here through QDialog, so it takes the preview back just as Cancel does.
void MemberDialog::reject() {
    if (m_mode == Mode::Effect) {
        m_delay->stop();
        undoPreview();
    }
    QDialog::reject();
}

void MemberDialog::call() {
    const CallResult r = Invoke(m_widget->control(), m_member, values());
    // Stored before the status is checked: a failed call has an invalid Value, so an earlier
    // result does not linger for saving.
    m_result = r.Value;
    if (r.NotBuilt()) {
        m_resultLabel->setText(tr("%1 is not built yet (E_NOTIMPL).").arg(QString::fromLatin1(m_member.Name)));
        return;
    }
    if (!r.Ok()) {
        // Failure codes are negative as HRESULT, so the cast makes them print as eight hex digits,
        // such as 0x80004003 for E_POINTER.
        m_resultLabel->setText(tr("The call failed: 0x%1").arg(static_cast<unsigned>(r.Status), 8, 16, QLatin1Char('0')));
        return;
    }
    m_resultLabel->setText(resultText());
}

QString MemberDialog::resultText() const {
    // The declared result type picks the format, not the type of the value that came back.
    switch (m_member.Result) {
    case ArgType::None: return tr("Done.");
    case ArgType::Bool: return m_result.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Six digits in OLE order, blue first: pure red, 0x0000FF, shows as &H0000FF.
    case ArgType::Color: return QStringLiteral("&H%1").arg(m_result.toUInt(), 6, 16, QLatin1Char('0')).toUpper();
    case ArgType::Int32Array: {
        const QList<int> values = m_result.value<QList<int>>();
        // FromVariant turns a null array into an empty list, so null and empty arrays look alike
        // here.
        if (values.isEmpty()) return QStringLiteral("Null");
        QStringList parts;
        for (int v : values) parts << QString::number(v);
        return tr("%1 values: %2").arg(values.size()).arg(parts.join(QLatin1Char(' ')));
    }
    case ArgType::ByteArray: {
        const QByteArray bytes = m_result.toByteArray();
        return bytes.isEmpty() ? QStringLiteral("Null") : tr("%1 bytes").arg(bytes.size());
    }
    default: return m_result.toString();
    }
}

}  // namespace orv::studio
