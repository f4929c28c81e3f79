// The Qt binding on the offscreen platform. One pointer move: the synthesised mouse move is
// delivered and queued, handed out by the wait, drawn and put on screen. One pass alone: drawn
// and put on screen, with the outline moving to the next cell or staying where it was.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <variant>

#include "app/qt/qt_toolkit.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {
namespace {

void BM_PointerMoveToScreen(benchmark::State& state) {
    QtToolkit toolkit;
    if (!toolkit.openWindow("bench", kChartWidth, kChartHeight) ||
        !toolkit.createCanvas(0, 0, kChartWidth, kChartHeight)) {
        state.SkipWithError("no window");
        return;
    }
    QWindow* window = toolkit.windowWidget()->windowHandle();
    if (!QTest::qWaitForWindowExposed(window)) {
        state.SkipWithError("window not exposed");
        return;
    }
    // Enter first. Qt drops a move to where the pointer already is, so the moves alternate
    // between two cells, and a run never waits for a move that did not come.
    QTest::mouseMove(window, QPoint(2, 2));
    QTest::mouseMove(window, QPoint(1, 1));
    while (toolkit.queuedEvents() > 0) {
        toolkit.waitEvent();
    }
    const QPoint points[] = {QPoint(100, 100), QPoint(200, 60)};
    int next = 0;
    for (auto _ : state) {
        QTest::mouseMove(window, points[next]);
        next ^= 1;
        const ToolkitEvent event =
            toolkit.queuedEvents() == 1 ? toolkit.waitEvent() : ToolkitEvent{};
        const auto* moved = std::get_if<PointerMoved>(&event);
        if (moved == nullptr) {
            state.SkipWithError("the move was not queued as one pointer-move event");
            break;
        }
        ChartRenderer::draw(toolkit.canvas(), CodePage::Cp866, moved->at);
    }
}
BENCHMARK(BM_PointerMoveToScreen)->Unit(benchmark::kMicrosecond);

void BM_Pass(benchmark::State& state) {
    QtToolkit toolkit;
    if (!toolkit.openWindow("bench", kChartWidth, kChartHeight) ||
        !toolkit.createCanvas(0, 0, kChartWidth, kChartHeight) ||
        !QTest::qWaitForWindowExposed(toolkit.windowWidget()->windowHandle())) {
        state.SkipWithError("no window");
        return;
    }
    // Cells 0x66 and 0x67 side by side, or two points of cell 0x66.
    const bool oneCell = state.range(0) == 1;
    const PointerPos points[] = {{100, 100}, oneCell ? PointerPos{117, 100} : PointerPos{101, 101}};
    Canvas& canvas = toolkit.canvas();
    ChartRenderer::draw(canvas, CodePage::Cp866, points[1]);
    int next = 0;
    for (auto _ : state) {
        ChartRenderer::draw(canvas, CodePage::Cp866, points[next]);
        next ^= 1;
    }
    state.SetLabel(oneCell ? "outline to the next cell" : "no change");
}
BENCHMARK(BM_Pass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glyphgrid

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
