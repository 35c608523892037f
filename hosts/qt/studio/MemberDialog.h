#pragma once
// The dialog of one member of the control, made from its row of the member
// table: its description, an editor for each parameter (or for the value of
// a property), and what the call gave back.
//
// Effect mode: every change applies the member to the image at once (a
// preview), the one before it undone first; OK keeps the last, Cancel
// undoes it. Call mode (the Members menu): Call runs the member and shows
// its result; the dialog stays until closed.
#include <QDialog>
#include <QList>
#include <QVariant>

#include "control/MemberTable.h"

class QLabel;
class QCheckBox;
class QTimer;

namespace orv::qt {
class OrvantaWidget;
}

namespace orv::studio {

class MemberDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Effect, Call };
    MemberDialog(qt::OrvantaWidget* widget, const MemberInfo& member, Mode mode, QWidget* parent = nullptr);

    const MemberInfo& member() const { return m_member; }
    // The arguments as the editors hold them, in declaration order.
    QList<QVariant> values() const;
    // Sets an editor (for tests and for callers that know better starts).
    void setValue(int param, const QVariant& value);
    // Effect mode: whether a preview is on the image now.
    bool previewApplied() const { return m_applied; }
    // Call mode: runs the member now; the text of its result.
    void call();
    QString resultText() const;
    // The bytes of the last array result, if any.
    const QVariant& lastResult() const { return m_result; }

public slots:
    void accept() override;
    void reject() override;
    // Effect mode: applies the preview now instead of when the editors rest.
    void preview();

private:
    void changed();
    // Applies the member once; whether it made a step of the history.
    bool apply();
    void undoPreview();

    qt::OrvantaWidget* m_widget;
    const MemberInfo& m_member;
    Mode m_mode;
    QList<QWidget*> m_editors;
    QCheckBox* m_previewBox = nullptr;
    QLabel* m_resultLabel = nullptr;
    QTimer* m_delay = nullptr;
    QVariant m_result;
    bool m_applied = false;
    bool m_stale = true;  // the editors changed since the last application
};

}  // namespace orv::studio
