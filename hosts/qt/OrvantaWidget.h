#pragma once
// OrvantaWidget: the control in a Qt widget. The widget is the control's
// window: it creates the control, is its window site (client size, frames,
// mouse capture, cursors, timers, dropped files, the system clipboard) and
// turns Qt's events into the control's window messages. Hosts call the
// control through control() and hear its events as the widget's signals.
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <map>
#include <memory>

#include "control/ITavlen.h"
#include "platform/com/ComPtr.h"

class QTimer;

namespace orv {
class CTavlen;
}

namespace orv::qt {

class QtClipboard;

class OrvantaWidget : public QWidget {
    Q_OBJECT

public:
    explicit OrvantaWidget(QWidget* parent = nullptr);
    ~OrvantaWidget() override;

    // The control's automation interface; the widget holds a reference for
    // its whole life. Null only when the control could not be created.
    ITavlen* control() const { return m_control.Get(); }

    // For hosts in this process: the image pixel under a widget point at the
    // present zoom (meaningful while there is an image), and a number that
    // changes with every step of the history (an edit, Undo, Redo).
    QPoint imagePoint(QPoint widgetPoint) const;
    bool hasImage() const;
    int historyPosition() const;

    // What the window shows: the last frame the control presented, and how
    // many frames it has presented and the widget has painted.
    const QImage& frame() const { return m_frame; }
    quint64 presentCount() const { return m_presents; }
    quint64 paintCount() const { return m_paints; }
    // What the control asked of its window: the cursor kind (0..9, see
    // platform/ui/Window.h), the mouse capture, timer id's period (0: not set).
    int cursorKind() const { return m_cursorKind; }
    bool mouseCaptured() const { return m_captured; }
    int timerInterval(unsigned id) const;

    // The Qt cursor of a kind the control asks for: the system's arrow and
    // resize shapes for 0..5, the control's own images for 6..9.
    static QCursor CursorForKind(int kind);

signals:
    // The events of _ITavlenEvents.
    void dropFile(const QString& fileName);
    void trackPointMouseDown(int x, int y);
    void trackPointMouseMove(int x, int y);
    void trackPointMouseUp(int x, int y);
    void hitApplyRotate();
    void hitCancelRotate();
    void hitCloseScrollWindow();
    // A new frame was presented (the image, the view or a tool changed).
    void framePresented();
    // The pointer moved over the widget (widget coordinates).
    void pointerMoved(QPoint widgetPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Site;
    class EventSink;
    friend class Site;
    friend class EventSink;

    CTavlen* impl() const;
    // Sends a message to the control's window procedure.
    long long send(unsigned message, unsigned long long wParam, long long lParam);
    void sendMouse(unsigned message, QMouseEvent* event);
    void present(const void* bits, int width, int height, int stride, bool rgb24);

    ComPtr<ITavlen> m_control;
    std::unique_ptr<Site> m_site;
    std::unique_ptr<EventSink> m_sink;
    std::unique_ptr<QtClipboard> m_clipboard;
    DWORD m_cookie = 0;
    bool m_created = false;

    QImage m_frame;
    quint64 m_presents = 0;
    quint64 m_paints = 0;
    // A frame presented since the last paint: the paint shows it as it is.
    // Other paints (the window system's) ask the control to render first.
    bool m_presentPending = false;
    bool m_inPaint = false;

    int m_cursorKind = 0;
    bool m_captured = false;
    std::map<unsigned, QTimer*> m_timers;
};

}  // namespace orv::qt
