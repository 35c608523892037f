#pragma once
// Small editors of the studio: a colour button, a kernel grid, a file field,
// and the binding of editors to properties of the control by name.
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

#include "control/ITavlen.h"

class QGridLayout;

namespace orv::studio {

// Shows a colour; a click chooses another. The value is an OLE_COLOR.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    unsigned oleColor() const { return m_ole; }
    void setOleColor(unsigned ole);

signals:
    void colorChanged(unsigned ole);

private:
    void choose();
    unsigned m_ole = 0;
};

// The square kernel of UserEffect: 3 x 3 or 5 x 5 weights, handed out
// column by column.
class KernelEditor : public QWidget {
    Q_OBJECT
public:
    explicit KernelEditor(QWidget* parent = nullptr);
    QList<int> weights() const;
    void setWeights(const QList<int>& columnByColumn);

signals:
    void changed();

private:
    void build(int side);
    QComboBox* m_size = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<QSpinBox*> m_cells;
    int m_side = 3;
};

// A file name with a button that browses for it.
class FileField : public QWidget {
    Q_OBJECT
public:
    explicit FileField(const QString& filter, QWidget* parent = nullptr);
    QString fileName() const { return m_edit->text(); }
    void setFileName(const QString& name);

signals:
    void fileChosen(const QString& name);

private:
    QLineEdit* m_edit;
    QString m_filter;
};

// Editors bound to properties of the control by name: each shows the value
// the control has (refresh) and puts what the user sets. An editor whose
// property is not built yet is disabled and says so. The property's
// description becomes the editor's tool tip.
class PropertyBindings : public QObject {
    Q_OBJECT
public:
    explicit PropertyBindings(ITavlen* control, QObject* parent = nullptr);
    // QSpinBox, QSlider and QComboBox (the value is the index, or the item's
    // data when it has some) for numbers, QCheckBox for True/False,
    // ColorButton for colours, QLineEdit and FileField for text.
    void bind(QWidget* editor, const char* property);
    void refresh();

signals:
    // A property was put (the view may show it, other editors may follow).
    void changed(const QString& property);

private:
    struct Binding {
        QWidget* Editor;
        const char* Property;
    };
    void show(const Binding& b);
    void put(const char* property, const QVariant& value);
    ITavlen* m_control;
    QList<Binding> m_bindings;
    bool m_showing = false;
};

}  // namespace orv::studio
