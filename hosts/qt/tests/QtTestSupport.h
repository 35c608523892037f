#pragma once
// What the Qt tests share: a scratch folder, waiting for the event loop,
// and "another program" on the clipboard (this test program run again with
// --clipboard-helper).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "control/ITavlen.h"

class QWidget;

namespace orv::qt::test {

// The folder for the tests' files (ORVANTA_TEST_TMP, or the system's).
QString TestDir();
// Runs the event loop until done() holds or ms milliseconds have passed;
// whether it held.
bool WaitUntil(const std::function<bool()>& done, int ms = 3000);
// Shows a top-level widget and waits until the display shows it.
bool ShowAndExpose(QWidget& widget);

// Gives the control a w x h image whose ARGB32 pixels come from f(x, y),
// through its pixel array member; whether it took it.
bool LoadPixels(ITavlen* control, int w, int h, const std::function<std::uint32_t(int, int)>& f);
// The current image's pixels, row by row (empty without an image).
std::vector<std::uint32_t> ImagePixels(ITavlen* control);

// The clipboard helper's modes:
//   get TYPE FILE   waits (up to 5 s) until the clipboard offers TYPE, then
//                   writes its bytes to FILE; status 1 when it never does
//   put TYPE FILE   offers FILE's bytes as TYPE ("text/plain": as text),
//                   prints "ready" and serves until its input closes
int RunClipboardHelper(int argc, char** argv);

// Another program reading the clipboard: the bytes of TYPE, or empty.
QByteArray ReadClipboardElsewhere(const QString& type);
// Another program holding the clipboard with bytes as TYPE, until it goes.
class ClipboardElsewhere {
public:
    ClipboardElsewhere(const QString& type, const QByteArray& bytes);
    ~ClipboardElsewhere();
    bool Ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

}  // namespace orv::qt::test
