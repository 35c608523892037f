/*
 * Support for the Qt tests: waiting with a running event loop, moving pixels in and out of the
 * control, and a second process that plays another program on the clipboard. That process is this
 * same test program started with --clipboard-helper. Clipboard bytes pass between the two through
 * files in TestDir, while the word "ready", the exit code and the end of the helper's input carry
 * the control flow. The parent keeps handling events while it waits, since it may have to answer
 * the helper's clipboard requests.
 */
#include "hosts/qt/tests/QtTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace orv::qt::test {

QString TestDir() {
    const char* dir = std::getenv("ORVANTA_TEST_TMP");
    // A variable that is set but empty counts as unset.
    QString path = dir && *dir ? QString::fromLocal8Bit(dir) : QDir::tempPath() + QStringLiteral("/orvanta-qt-tests");
    QDir().mkpath(path);
    return path;
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. It runs on the calling thread, between rounds of events.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool ShowAndExpose(QWidget& widget) {
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 5000)) return false;
    QCoreApplication::processEvents();
    return true;
}

bool LoadPixels(ITavlen* control, int w, int h, const std::function<std::uint32_t(int, int)>& f) {
    // An array of bytes, four for each pixel: 3 x 2 pixels make 24. The casts come first so that
    // the product is worked out unsigned.
    SafeArrayPtr array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(w) * static_cast<ULONG>(h) * 4));
    if (!array) return false;
    auto* px = array.Data<std::uint32_t>();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = f(x, y);
    SAFEARRAY* raw = array.Get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Both answers count: the call may return S_OK and still report through ok that it did not
    // load the pixels.
    return control->LoadFromImageArray(&raw, w, h, &ok) == S_OK && ok == VARIANT_TRUE;
}

std::vector<std::uint32_t> ImagePixels(ITavlen* control) {
    SafeArrayPtr array;
    if (control->GetImageArray(array.Out()) != S_OK || !array) return {};
    const auto* px = array.Data<std::uint32_t>();
    // Count() is in bytes, so a quarter of it is the number of pixels. They are copied out because
    // the array ends with this function.
    return std::vector<std::uint32_t>(px, px + array.Count() / 4);
}

namespace {

// Exit codes: 0 when the bytes are written, 1 when the type did not turn up within 5 seconds, 2
// when the file could not be written.
int HelperGet(const QString& type, const QString& file) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QByteArray bytes;
    const bool found = WaitUntil(
        [&] {
            // Fetched anew on each try, as the offer may arrive or change while events are
            // handled.
            const QMimeData* data = clipboard->mimeData();
            if (!data || !data->hasFormat(type)) return false;
            bytes = data->data(type);
            return !bytes.isEmpty();
        },
        5000);
    if (!found) return 1;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 2;
    return 0;
}

int HelperPut(const QString& type, const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return 2;
    auto* data = new QMimeData;
    if (type == QStringLiteral("text/plain")) data->setText(QString::fromUtf8(in.readAll()));
    else data->setData(type, in.readAll());
    // The clipboard takes ownership of data here.
    QGuiApplication::clipboard()->setMimeData(data);
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush the test would wait in vain for its line.
    std::fflush(stdout);
    // Serve the clipboard until the test closes our input (or a while has passed).
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        // Closing the other end of the pipe makes the input readable with nothing in it; fread
        // then returns 0 and the helper quits.
        if (std::fread(&c, 1, 1, stdin) != 1) QCoreApplication::quit();
    });
    QTimer::singleShot(20000, [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

}  // namespace

int RunClipboardHelper(int argc, char** argv) {
    // The program name and the switch are already taken off, which leaves mode, type and file.
    if (argc != 3) return 2;
    const QString mode = QString::fromLocal8Bit(argv[0]);
    const QString type = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == QStringLiteral("get")) return HelperGet(type, file);
    if (mode == QStringLiteral("put")) return HelperPut(type, file);
    return 2;
}

QByteArray ReadClipboardElsewhere(const QString& type) {
    const QString file = TestDir() + QStringLiteral("/clipboard-read.bin");
    // An earlier result must not pass for this one, for instance when the helper fails to start.
    QFile::remove(file);
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--clipboard-helper"), QStringLiteral("get"), type, file});
    // Our clipboard answers the helper's requests from this event loop.
    if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        // The helper gives up by itself after 5 seconds, so after 10 it is taken to hang.
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

ClipboardElsewhere::ClipboardElsewhere(const QString& type, const QByteArray& bytes) {
    const QString file = TestDir() + QStringLiteral("/clipboard-offer.bin");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return;
    // Closing flushes the buffered bytes, so the helper finds the whole file.
    out.close();
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--clipboard-helper"), QStringLiteral("put"), type, file});
    m_ready = WaitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 10000) &&
              m_process.readLine().trimmed() == "ready";
    // Until the helper's offer reaches us, the clipboard may still be ours.
    if (m_ready) m_ready = WaitUntil([&] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && (type == QStringLiteral("text/plain") ? data->hasText() : data->hasFormat(type));
    });
}

ClipboardElsewhere::~ClipboardElsewhere() {
    // A helper that did not start or has already ended needs no stopping.
    if (m_process.state() == QProcess::NotRunning) return;
    // This is the end of input that the helper's loop waits for; killing is for one that does not
    // react within 5 seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

}  // namespace orv::qt::test
