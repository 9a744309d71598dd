// From handing a play to the ceremony's host to the page's first frame (its "started", sent from the first
// animation frame): cold, a host started for the play; warm, a second play given to a host that is already showing
// one; ahead, the first play of a host started ahead of it (prepare) and left idle for the second argument's
// seconds. Needs an X display with a compositing manager, e.g. scripts/desktop's:
//   DISPLAY=:42 build/benchmarks/forvale_benchmarks --benchmark_filter=ceremonyHost

#include "WidgetApplication.h"
#include "ceremony/CeremonyHostProcess.h"
#include "ceremony/CeremonyPageConfig.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

using namespace forvale;

namespace {

// Plays once on `host` and waits for its first frame; false when the host failed or took longer than 30 s.
bool playUntilFirstFrame(CeremonyHostProcess& host, int generation)
{
    bool started = false;
    bool failed = false;
    host.onMessage = [&](int played, int, const QJsonValue& body) {
        started = started
            || (played == generation && body.toObject().value(QStringLiteral("type")) == QStringLiteral("started"));
    };
    host.onFailure = [&](int) { failed = true; };
    const QJsonObject configuration = CeremonyPageConfig::configuration(
        CeremonyShow::full(), CeremonyVariant::nova, 0x7A78FF, QStringLiteral("Design"), true);
    if (!host.play(generation, { QRect(0, 0, 1440, 900) }, configuration))
        return false;
    QDeadlineTimer deadline(30000);
    while (!started && !failed && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return started;
}

void ceremonyHostFirstFrame(benchmark::State& state)
{
    // A widget application, as the other benchmarks of the run may need one; its own windows are never shown.
    bench::widgetApplication();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display (DISPLAY)");
        return;
    }
    // The host shows real windows, whatever platform this process uses.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    const bool warm = state.range(0) == 1;
    const bool ahead = state.range(0) == 2;
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<CeremonyHostProcess>(
            QStringLiteral(FORVALE_CEREMONY_HOST_PATH), CeremonyHostProcess::RendererCheck::skip);
        if (warm && !playUntilFirstFrame(*host, ++generation)) {
            state.SkipWithError("the host showed no first frame");
            break;
        }
        if (ahead) {
            host->prepare();
            QDeadlineTimer idle(state.range(1) * 1000);
            while (!idle.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!host->isRunning()) {
                state.SkipWithError("the host started ahead went away");
                break;
            }
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const bool shown = playUntilFirstFrame(*host, ++generation);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        host->kill();
        if (!shown) {
            state.SkipWithError("the host showed no first frame");
            break;
        }
    }
    if (platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platform);
    state.SetLabel(warm ? "warm" : ahead ? "ahead" : "cold");
}

} // namespace

BENCHMARK(ceremonyHostFirstFrame)
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 5 })
    ->Args({ 2, 30 })
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
