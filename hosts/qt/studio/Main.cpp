// orvanta-studio [IMAGE] [--screenshot FILE]: Orvanta Studio, opening IMAGE
// when given. With --screenshot it saves the main window as a PNG once it is
// shown and quits (status 1 when the image or the screenshot fails).
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "hosts/qt/studio/StudioWindow.h"

// The sanitizer build's leak check: libdbus keeps a buffer of the session
// connection Qt opens at start-up until the process ends. This list takes
// the place of the library's own (platform/imaging/linux/Text.cpp), so it
// repeats fontconfig's entry, which text drawn with pango needs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

int Usage() {
    std::fprintf(stderr, "usage: orvanta-studio [IMAGE] [--screenshot FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta Studio"));
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QString image, screenshot;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot")) {
            if (++i >= args.size()) return Usage();
            screenshot = args[i];
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            Usage();
            return 0;
        } else if (args[i].startsWith(QLatin1String("--")) || !image.isEmpty()) {
            return Usage();
        } else {
            image = args[i];
        }
    }

    orv::studio::StudioWindow window;
    window.show();
    const bool opened = image.isEmpty() || window.openImage(image);
    if (!opened) std::fprintf(stderr, "orvanta-studio: %s could not be opened\n", image.toLocal8Bit().constData());
    if (screenshot.isEmpty()) return QApplication::exec();

    // Once the window is on the display and has painted, take its picture.
    int status = 1;
    QTimer::singleShot(0, [&] {
        QWindow* handle = window.windowHandle();
        for (int i = 0; i < 200 && handle && !handle->isExposed(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        const QPixmap shot = window.grab();
        if (shot.save(screenshot, "PNG") && opened) status = 0;
        else if (!opened) status = 1;
        else std::fprintf(stderr, "orvanta-studio: %s could not be written\n", screenshot.toLocal8Bit().constData());
        QCoreApplication::exit(status);
    });
    QApplication::exec();
    return status;
}
