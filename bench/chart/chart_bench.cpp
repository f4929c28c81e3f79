// The full chart repaint against its floor, a white fill of the same image; a pass as a
// binding makes it, the repaint and what it then sends the screen; and the memory that finding
// what it sends takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "chart/chart_renderer.h"
#include "chart/damage.h"

namespace {

using namespace glyphgrid;

void BM_Draw(benchmark::State& state) {
    MemoryCanvas canvas(kChartWidth, kChartHeight);
    const auto page = static_cast<CodePage>(state.range(0));
    for (auto _ : state) {
        ChartRenderer::draw(canvas, page, {100, 100});
        benchmark::DoNotOptimize(canvas.image().bytes().data());
    }
}
BENCHMARK(BM_Draw)->Arg(0)->Arg(1)->Arg(2);

void BM_FillFloor(benchmark::State& state) {
    MemoryCanvas canvas(kChartWidth, kChartHeight);
    for (auto _ : state) {
        RgbImage* image = canvas.beginPass();
        DrawingPass(*image).rect(0, 0, kChartWidth, kChartHeight, kWhite);
        canvas.endPass();
        benchmark::DoNotOptimize(image->bytes().data());
    }
}
BENCHMARK(BM_FillFloor);

// Cells 0x66 and 0x67 side by side, or two points of cell 0x66.
void BM_PassAndDamage(benchmark::State& state) {
    MemoryCanvas canvas(kChartWidth, kChartHeight);
    Damage damage(canvas.image());
    const bool nextCell = state.range(0) == 1;
    const PointerPos points[] = {{100, 100},
                                 nextCell ? PointerPos{117, 100} : PointerPos{101, 101}};
    ChartRenderer::draw(canvas, CodePage::Cp866, points[1]);
    damage.takeChangedRects(canvas.image());
    int next = 0;
    for (auto _ : state) {
        ChartRenderer::draw(canvas, CodePage::Cp866, points[next]);
        benchmark::DoNotOptimize(damage.takeChangedRects(canvas.image()));
        next ^= 1;
    }
    state.SetLabel(nextCell ? "outline to the next cell" : "no change");
}
BENCHMARK(BM_PassAndDamage)->Arg(0)->Arg(1);

// The heap a Damage holds once the pointer has been over every cell of every page, a pass and
// a take for each, against the image it watches: the frame a copy would cost.
void BM_DamageHeldOverEveryCell(benchmark::State& state) {
    MemoryCanvas canvas(kChartWidth, kChartHeight);
    const auto inUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        return static_cast<double>(heap.uordblks + heap.hblkhd);
    };
    double held = 0;
    for (auto _ : state) {
        const double before = inUse();
        Damage damage(canvas.image());
        for (const CodePage page : {CodePage::Koi8r, CodePage::Cp866, CodePage::Cp1251}) {
            for (int cell = 0; cell < 256; ++cell) {
                const PointerPos corner =
                    ChartRenderer::outlineCorner(static_cast<std::uint8_t>(cell));
                ChartRenderer::draw(canvas, page, {corner.x + 5, corner.y + 5});
                benchmark::DoNotOptimize(damage.takeChangedRects(canvas.image()));
            }
        }
        held = inUse() - before;
    }
    state.counters["held_kB"] = held / 1024;
    state.counters["frame_kB"] = static_cast<double>(canvas.image().bytes().size()) / 1024;
}
BENCHMARK(BM_DamageHeldOverEveryCell)->Unit(benchmark::kMillisecond);

}  // namespace
