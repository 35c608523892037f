// Frames per second of a rectangle drag in a 1920 x 1080 OrvantaWidget
// showing the 12-megapixel photo at fit zoom: each step is one QTest mouse
// move with the button held, the control's redraw, the widget's copy of the
// frame and its paint to the display. Target: 60 frames per second or more.
// Needs an X display (it starts its own under xvfb-run when there is none).
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/Photo.h"
#include "control/Tavlen.h"
#include "hosts/qt/OrvantaWidget.h"
#include "hosts/qt/OwnDisplay.h"

namespace {

using namespace orv;

void DragRectangleFramesPerSecond(benchmark::State& state) {
    qt::OrvantaWidget widget;
    widget.resize(1920, 1080);
    widget.move(0, 0);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 5000)) {
        state.SkipWithError("the widget was never shown");
        return;
    }
    ITavlen* c = widget.control();
    bench::LoadPhoto(static_cast<CTavlen*>(c)->Engine());
    c->ZoomToFit();
    c->put_PaintStatus(11);
    // A complete rectangle, then a press inside it: the moves drag the box.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&widget, QPoint(1200, 800));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(1200, 800));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(800, 500));
    QCoreApplication::processEvents();

    int step = 0;
    std::uint64_t frames = 0;
    const quint64 paintsBefore = widget.paintCount();
    double seconds = 0;
    for (auto _ : state) {
        const quint64 paints = widget.paintCount();
        const auto start = std::chrono::steady_clock::now();
        step = (step + 1) % 40;
        QTest::mouseMove(&widget, QPoint(800 + step * 5, 500 + step * 2), 0);
        // The paint the move asked for, and its flush to the display.
        while (widget.paintCount() == paints) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        ++frames;
    }
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(800, 500));
    if (widget.paintCount() - paintsBefore < frames) state.SkipWithError("a step painted nothing");
    state.counters["fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0;
    state.counters["zoom"] = static_cast<CTavlen*>(c)->Engine().Zoom;
}

BENCHMARK(DragRectangleFramesPerSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    orv::qt::RunOnOwnDisplayIfNone(argc, argv);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
