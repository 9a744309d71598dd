// One frame of the native ceremony per variant at two common screen sizes. A frame is drawn on the main thread
// at up to 60 frames a second, so it must stay well under half a frame (8 ms) on one core.

#include "ceremony/CeremonyFrameRenderer.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace forvale;

namespace {

void ceremonyFrame(benchmark::State& state)
{
    const auto variant = CeremonyVariants::fromRawValue(static_cast<int>(state.range(0))).value();
    const QSizeF size(static_cast<double>(state.range(1)), static_cast<double>(state.range(2)));
    QRandomGenerator random(11);
    CeremonyFrameRenderer renderer(CeremonyGridModel::build(variant, size, QStringLiteral("Design"), random));
    // Walk through the whole ceremony so every stage is measured, the busiest ones included.
    double t = 0;
    for (auto _ : state) {
        renderer.fillField(t);
        benchmark::DoNotOptimize(renderer.fieldBytes());
        t += 1.0 / 60;
        if (t >= CeremonyGridModel::endTime)
            t = 0;
    }
    state.SetLabel(CeremonyVariants::configurationText(variant).toStdString());
}

void frameSizes(benchmark::internal::Benchmark* benchmark)
{
    for (int variant = 0; variant < 5; ++variant) {
        benchmark->Args({ variant, 1440, 900 });
        benchmark->Args({ variant, 2560, 1440 });
    }
}

} // namespace

BENCHMARK(ceremonyFrame)->Apply(frameSizes)->Unit(benchmark::kMillisecond);
