/*
 * Hosts the control inside a Qt widget by playing the part of its window. Qt events are turned
 * into window messages and handed synchronously to the control through send, and the control calls
 * back through Site for size, capture, timers, cursor and drawing. Frames arrive in present, are
 * copied into m_frame and reach the screen in paintEvent; m_presentPending and m_inPaint tell a
 * paint the control asked for from one it must render first. Events travel the other way, through
 * EventSink, and leave as Qt signals. The site must be attached before WM_CREATE and stay until
 * WM_DESTROY has been handled.
 */
#include "hosts/qt/OrvantaWidget.h"

#include "control/EventSink.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "control/Tavlen.h"
#include "hosts/qt/QtClipboard.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Window.h"

namespace orv::qt {

// ---------------------------------------------------------------- the window site

class OrvantaWidget::Site final : public ui::WindowSite {
public:
    explicit Site(OrvantaWidget& w) : m_w(w) {}

    int ClientWidth() const override { return m_w.width(); }
    int ClientHeight() const override { return m_w.height(); }
    img::Rect WindowRect() const override {
        // A child widget has no border: its outer rectangle is its client area.
        const QPoint origin = m_w.mapToGlobal(QPoint(0, 0));
        return {origin.x(), origin.y(), m_w.width(), m_w.height()};
    }
    void Present(const img::Bitmap& frame) override {
        // The flag only separates RGB24 from the rest: present reads a frame of another format as
        // 32-bit pixels.
        m_w.present(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(),
                    frame.Format() == img::PixelFormat::Rgb24);
    }
    void CaptureMouse() override {
        // A widget that is not shown cannot hold the pointer; the capture then
        // is only the control's wish, as a hidden window's would be.
        if (m_w.isVisible()) m_w.grabMouse();
        m_w.m_captured = true;
    }
    void ReleaseMouse() override {
        // The grab is given back only if this widget still holds it, since hiding the widget or
        // another grabber may have ended it; the flag is cleared in either case.
        if (m_w.m_captured && QWidget::mouseGrabber() == &m_w) m_w.releaseMouse();
        m_w.m_captured = false;
    }
    bool MouseCaptured() const override { return m_w.m_captured; }
    void SetCursorKind(int kind) override {
        m_w.m_cursorKind = kind;
        m_w.setCursor(CursorForKind(kind));
    }
    void SetTimer(unsigned id, unsigned periodMs) override {
        // A reference into the map: a new id gets a null entry here, and assigning timer below
        // fills that entry.
        QTimer*& timer = m_w.m_timers[id];
        if (!timer) {
            timer = new QTimer(&m_w);
            // The id is captured by value because the lambda outlives this call.
            QObject::connect(timer, &QTimer::timeout, &m_w, [w = &m_w, id] { w->send(ui::WM_TIMER, id, 0); });
        }
        // Starting a running timer restarts it with the new period. The period is held within
        // 1..INT_MAX, so 0 becomes 1 ms and a large unsigned value does not turn negative in the
        // cast.
        timer->start(static_cast<int>(std::min<unsigned>(std::max(periodMs, 1u), std::numeric_limits<int>::max())));
    }
    void KillTimer(unsigned id) override {
        const auto it = m_w.m_timers.find(id);
        if (it == m_w.m_timers.end()) return;
        it->second->stop();
        // The control may kill a timer while handling that timer's own WM_TIMER, inside its
        // timeout signal, so deletion waits for the event loop. Erasing the entry makes a later
        // SetTimer create a fresh timer.
        it->second->deleteLater();
        m_w.m_timers.erase(it);
    }
    void AcceptDroppedFiles(bool accept) override { m_w.setAcceptDrops(accept); }
    img::Point CursorPosition() const override {
        const QPoint p = m_w.mapFromGlobal(QCursor::pos());
        // Client coordinates; they are negative or beyond the size when the pointer is outside the
        // widget.
        return {p.x(), p.y()};
    }
    ui::Clipboard* GetClipboard() override { return m_w.m_clipboard.get(); }

private:
    OrvantaWidget& m_w;
};

// ---------------------------------------------------------------- the event sink

// Hears _ITavlenEvents through the connection point and emits the signals.
// It lives as long as the widget, so its reference count only keeps score.
class OrvantaWidget::EventSink final : public EventSinkBase {
public:
    explicit EventSink(OrvantaWidget& w) : m_w(w) {}

    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Arguments come last first.
        const UINT count = params ? params->cArgs : 0;
        // Maps a declaration-order index to the reversed array: with two arguments, arg(0) reads
        // rgvarg[1] and arg(1) reads rgvarg[0]. An index past the end gives null.
        auto arg = [&](UINT index) -> const VARIANT* {
            return index < count ? &params->rgvarg[count - 1 - index] : nullptr;
        };
        // A missing argument, or one that is not VT_I4, counts as 0, so the signal is emitted all
        // the same.
        auto number = [&](UINT index) {
            const VARIANT* v = arg(index);
            return v && v->vt == VT_I4 ? static_cast<int>(v->lVal) : 0;
        };
        switch (id) {
        case 1: {
            const VARIANT* v = arg(0);
            const std::string name = v && v->vt == VT_BSTR ? Utf8FromBstr(v->bstrVal) : std::string();
            // The UTF-8 bytes are read as a file-system name. An absent or non-string argument
            // emits an empty name.
            emit m_w.dropFile(QFile::decodeName(QByteArray::fromStdString(name)));
            break;
        }
        case 2: emit m_w.trackPointMouseDown(number(0), number(1)); break;
        case 3: emit m_w.trackPointMouseMove(number(0), number(1)); break;
        case 4: emit m_w.trackPointMouseUp(number(0), number(1)); break;
        case 5: emit m_w.hitApplyRotate(); break;
        case 6: emit m_w.hitCancelRotate(); break;
        case 7: emit m_w.hitCloseScrollWindow(); break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        return S_OK;
    }

private:
    OrvantaWidget& m_w;
};

// ---------------------------------------------------------------- the widget

OrvantaWidget::OrvantaWidget(QWidget* parent)
    : QWidget(parent), m_site(std::make_unique<Site>(*this)), m_sink(std::make_unique<EventSink>(*this)),
      m_clipboard(std::make_unique<QtClipboard>()) {
    // Every paint covers the whole widget with the control's frame: nothing
    // is erased first (the control answers WM_ERASEBKGND without drawing).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // hover cursors and the brush preview follow the free pointer
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(16, 16);

    m_control = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    // Without a control the widget stays usable but inert: send answers 0 and paintEvent fills it
    // with black.
    if (!m_control) return;
    ComPtr<IConnectionPointContainer> container;
    if (m_control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()) == S_OK) {
        ComPtr<IConnectionPoint> point;
        if (container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()) == S_OK) {
            DWORD cookie = 0;
            // A zero m_cookie means not connected, and the destructor then skips Unadvise. A
            // failed connection costs only the signals; the control still works.
            if (point->Advise(m_sink.get(), &cookie) == S_OK) m_cookie = cookie;
        }
    }
    // The site comes before WM_CREATE so that the control has a window to call while it handles
    // that message.
    impl()->SetWindowSite(m_site.get());
    send(ui::WM_CREATE, 0, 0);
    m_created = true;
    send(ui::WM_SIZE, 0, ui::MakeLParam(width(), height()));
}

OrvantaWidget::~OrvantaWidget() {
    if (!m_control) return;
    // Sent while the site and the timers still exist, because the control may release the mouse or
    // kill timers in response.
    if (m_created) send(ui::WM_DESTROY, 0, 0);
    m_created = false;
    // Timers the control did not kill are deleted at once, so no WM_TIMER can follow WM_DESTROY.
    for (auto& [id, timer] : m_timers) delete timer;
    m_timers.clear();
    impl()->SetWindowSite(nullptr);
    // The sink's reference count does not keep it alive, so it has to be disconnected before
    // m_sink is destroyed with the other members.
    if (m_cookie) {
        ComPtr<IConnectionPointContainer> container;
        if (m_control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()) == S_OK) {
            ComPtr<IConnectionPoint> point;
            if (container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()) == S_OK) point->Unadvise(m_cookie);
        }
    }
    // Released here rather than with the members, so that the control lets go while the site, sink
    // and clipboard are still there.
    m_control = ComPtr<ITavlen>();
}

// The downcast holds because m_control is filled only from CTavlen::Create.
CTavlen* OrvantaWidget::impl() const { return static_cast<CTavlen*>(m_control.Get()); }

// The control handles the message before this returns and may call back into Site meanwhile, so
// present, SetTimer or a signal can run inside any send.
long long OrvantaWidget::send(unsigned message, unsigned long long wParam, long long lParam) {
    if (!m_control) return 0;
    return impl()->WindowProc(message, static_cast<ui::WPARAM>(wParam), static_cast<ui::LPARAM>(lParam));
}

// Converts a widget point to image coordinates at the engine's current zoom; (0, 0) without a
// control.
QPoint OrvantaWidget::imagePoint(QPoint p) const {
    if (!m_control) return {};
    const CImageEngine& e = impl()->Engine();
    const IntPoint ip = e.WindowToImage(e.Zoom, p.x(), p.y());
    return {ip.X, ip.Y};
}

bool OrvantaWidget::hasImage() const { return m_control && impl()->Engine().Count > 0; }

// A fingerprint to compare for equality, not a step number. Current 2, Count 5 and RedoCount 1
// give 20000 + 500 + 1 = 20501. The parts stay apart while Count and RedoCount are below 100.
int OrvantaWidget::historyPosition() const {
    if (!m_control) return 0;
    const CImageEngine& e = impl()->Engine();
    // The slot moves with every step of the ring; the counts tell a new
    // image in the same slot apart.
    return e.Current * 10000 + e.Count * 100 + e.RedoCount;
}

// The period in ms as SetTimer limited it, or 0 for a timer that is unknown or stopped.
int OrvantaWidget::timerInterval(unsigned id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive() ? it->second->interval() : 0;
}

// Kinds 1 to 5 are stock Qt shapes, 6 to 9 are loaded from the resources, and other values give
// the arrow.
QCursor OrvantaWidget::CursorForKind(int kind) {
    switch (kind) {
    case 1: return Qt::SizeVerCursor;
    case 2: return Qt::SizeHorCursor;
    case 3: return Qt::SizeFDiagCursor;
    case 4: return Qt::SizeBDiagCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: case 7: case 8: case 9: break;
    default: return Qt::ArrowCursor;
    }
    // The control's own drawings, read once.
    static std::array<QCursor, 4> own;
    static std::array<bool, 4> loaded{};
    const int slot = kind - 6;
    if (!loaded[slot]) {
        // Marked before the attempt, so a file that is missing or does not parse is tried once and
        // its slot keeps the arrow.
        loaded[slot] = true;
        own[slot] = QCursor(Qt::ArrowCursor);
        QFile file(QStringLiteral(":/orvanta/cursors/") + QString::fromStdString(ui::CursorImageFile(kind)));
        ui::CursorImage image;
        if (file.open(QIODevice::ReadOnly) && ui::ParseCursorImage(file.readAll().toStdString(), image)) {
            // Rows are copied one by one: the source rows are packed, while each target row starts
            // where scanLine says.
            QImage q(image.Width, image.Height, QImage::Format_ARGB32);
            for (int y = 0; y < image.Height; ++y)
                std::memcpy(q.scanLine(y), &image.Pixels[static_cast<std::size_t>(y) * image.Width],
                            static_cast<std::size_t>(image.Width) * 4);
            own[slot] = QCursor(QPixmap::fromImage(q), image.HotX, image.HotY);
        }
    }
    return own[slot];
}

void OrvantaWidget::present(const void* bits, int width, int height, int stride, bool rgb24) {
    ++m_presents;
    // The image is reallocated only when the size changes; the loop below overwrites each pixel,
    // so no old content shows.
    if (m_frame.width() != width || m_frame.height() != height) m_frame = QImage(width, height, QImage::Format_RGB32);
    // The frame becomes the widget's own copy in the painter's native
    // format, so that every paint is a plain copy.
    const auto* src = static_cast<const std::uint8_t*>(bits);
    // Rows advance by stride, not by the pixel bytes, because a row may end in padding: five RGB24
    // pixels take 15 bytes, a stride of 16 skips one more.
    for (int y = 0; y < height; ++y, src += stride) {
        auto* dst = reinterpret_cast<std::uint32_t*>(m_frame.scanLine(y));
        if (rgb24) {
            const std::uint8_t* s = src;
            // The bytes lie in the order B, G, R: 0x10, 0x20, 0x30 become 0xFF302010.
            for (int x = 0; x < width; ++x, s += 3)
                dst[x] = 0xFF000000u | static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[1]) << 8 | s[0];
        } else {
            const auto* s = reinterpret_cast<const std::uint32_t*>(src);
            for (int x = 0; x < width; ++x) dst[x] = 0xFF000000u | s[x];  // colour only: alpha is not blended
        }
    }
    // During a WM_PAINT sent by paintEvent the frame is drawn as soon as that call returns.
    // Calling update there would schedule another paint each time and the widget would never stop
    // repainting.
    if (!m_inPaint) {
        m_presentPending = true;
        update();
    }
    emit framePresented();
}

void OrvantaWidget::paintEvent(QPaintEvent*) {
    ++m_paints;
    // A paint that no present asked for (the window appeared, was uncovered
    // or resized) is the window system's WM_PAINT: the control renders anew.
    if (!m_presentPending || m_frame.size() != size()) {
        // The flag spans the whole send, since present is called from inside it.
        m_inPaint = true;
        send(ui::WM_PAINT, 0, 0);
        m_inPaint = false;
    }
    // Cleared so that the next paint renders anew unless another present comes first.
    m_presentPending = false;
    QPainter painter(this);
    // Source mode copies the pixels without blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_frame);
    // Beyond the frame (none yet, or an older size): black, as an unpainted window.
    if (m_frame.width() < width()) painter.fillRect(m_frame.width(), 0, width() - m_frame.width(), height(), Qt::black);
    // The strip below the frame stops at the frame's width because the fill on the right already
    // took the full height. For a 100 x 80 widget and a 60 x 50 frame, that one covers x 60..99
    // and this one is 60 wide and 30 high.
    if (m_frame.height() < height())
        painter.fillRect(0, m_frame.height(), std::min(m_frame.width(), width()), height() - m_frame.height(), Qt::black);
}

void OrvantaWidget::resizeEvent(QResizeEvent*) {
    // WM_SIZE carries 16-bit sides.
    send(ui::WM_SIZE, 0, ui::MakeLParam(std::min(width(), 0xFFFF), std::min(height(), 0xFFFF)));
    // Must follow the send: a present made while WM_SIZE is handled sets the flag, and the paint
    // would then reuse that frame.
    m_presentPending = false;  // the next paint renders at the new size
    update();
}

namespace {

// Only the left and right buttons are passed on; others leave no trace in the state.
ui::WPARAM ButtonState(Qt::MouseButtons buttons) {
    ui::WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= ui::MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= ui::MK_RBUTTON;
    return state;
}

// Mouse coordinates travel as signed 16-bit numbers.
int Clamp16(double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

void OrvantaWidget::sendMouse(unsigned message, QMouseEvent* event) {
    const QPointF p = event->position();
    // Floor keeps points just outside on the outside: -0.5 becomes -1, where a plain cast would
    // give 0, a point within the widget. Such points occur while the mouse is captured.
    send(message, ButtonState(event->buttons()), ui::MakeLParam(Clamp16(std::floor(p.x())), Clamp16(std::floor(p.y()))));
}

void OrvantaWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) sendMouse(ui::WM_LBUTTONDOWN, event);
    else if (event->button() == Qt::RightButton) sendMouse(ui::WM_RBUTTONDOWN, event);
    // Accepted for other buttons too, so that no press travels on to the parent widget.
    event->accept();
}

void OrvantaWidget::mouseMoveEvent(QMouseEvent* event) {
    sendMouse(ui::WM_MOUSEMOVE, event);
    // Emitted after the control has handled the move, so slots see its updated state.
    emit pointerMoved(event->position().toPoint());
    event->accept();
}

void OrvantaWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The control has no use for the right button's release.
    if (event->button() == Qt::LeftButton) sendMouse(ui::WM_LBUTTONUP, event);
    event->accept();
}

namespace {

// The local files a drag carries, as the file system names them.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        // Remote URLs are skipped, so a mixed drag yields just its local files and a purely remote
        // one an empty list.
        if (!url.isLocalFile()) continue;
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        files.push_back(QFile::encodeName(path).toStdString());
    }
    return files;
}

}  // namespace

void OrvantaWidget::dragEnterEvent(QDragEnterEvent* event) {
    // A drag without a local file is not accepted here; dragMoveEvent applies the same test so
    // that the answer holds throughout the drag.
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void OrvantaWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void OrvantaWidget::dropEvent(QDropEvent* event) {
    ui::DroppedFiles drop;
    drop.Paths = LocalFiles(event->mimeData());
    if (drop.Paths.empty()) return;
    event->acceptProposedAction();
    // The handle is made from the address of a local, so it is valid only during this call; that
    // is enough because send is synchronous.
    send(ui::WM_DROPFILES, ui::DropHandle(&drop), 0);
}

void OrvantaWidget::focusInEvent(QFocusEvent* event) {
    send(ui::WM_SETFOCUS, 0, 0);
    // The base handler requests a repaint, so a focus change normally leads to a WM_PAINT as well;
    // the control has heard of the focus by then.
    QWidget::focusInEvent(event);
}

void OrvantaWidget::focusOutEvent(QFocusEvent* event) {
    send(ui::WM_KILLFOCUS, 0, 0);
    QWidget::focusOutEvent(event);
}

// m_captured is left as it is: the control still counts as capturing until it calls ReleaseMouse,
// which then only clears the flag.
void OrvantaWidget::hideEvent(QHideEvent* event) {
    // A hidden window loses the pointer it held.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    QWidget::hideEvent(event);
}

}  // namespace orv::qt
