// The full chart repaint against its floor, a white fill of the same image.
#include <benchmark/benchmark.h>

#include "chart/chart_renderer.h"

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

}  // namespace
