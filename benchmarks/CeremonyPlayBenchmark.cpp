// One start ceremony as the application plays it, through RippleOverlayController with the real host process
// (a cold host for each play, as sessions starting minutes apart meet it; or, with the second argument 1, a host
// started ahead, as a start that comes after the panel opened or an Auto mode question finds it): the time from the
// play to its first frame
// (the native ceremony's first frame drawn, or the page's "started" when it comes first), and how many plays showed
// the page (it took over), the native ceremony only, or nothing, and how many host processes served them. Needs an X
// display with a compositing manager, e.g. scripts/desktop's:
//   DISPLAY=:42 QT_QPA_PLATFORM=xcb build/benchmarks/forvale_benchmarks --benchmark_filter=ceremonyPlay

#include "WidgetApplication.h"
#include "ceremony/CeremonyHostProcess.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/RippleOverlayController.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "support/FakeWorkspace.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <benchmark/benchmark.h>

#include <optional>
#include <set>
#include <string>

using namespace forvale;

namespace {

void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

bool nativeDrew(const RippleOverlayController& controller)
{
    for (const auto& window : controller.windows()) {
        const auto* layers = window ? dynamic_cast<const CeremonyLayerView*>(window->content()) : nullptr;
        if (layers && layers->framesDrawn() > 0)
            return true;
    }
    return false;
}

// How long a host started ahead has before the play: a cold host shows its first frame in about a second.
constexpr int hostWarmUpMs = 5000;

CeremonyShow showFor(int kind)
{
    switch (kind) {
    case 1:
        return CeremonyShow::quick();
    case 2:
        return CeremonyShow::milestone(10);
    default:
        return CeremonyShow::full();
    }
}

void ceremonyPlay(benchmark::State& state)
{
    if (!bench::widgetApplication() || QGuiApplication::platformName() != QStringLiteral("xcb")
        || qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display with a compositing manager (DISPLAY, QT_QPA_PLATFORM=xcb)");
        return;
    }
    const CeremonyShow show = showFor(static_cast<int>(state.range(0)));
    const bool hostAhead = state.range(1) != 0;
    SystemClock clock;
    AppSettings settings;
    test::FakeWorkspace workspace;
    workspace.composites = true;
    CeremonyHostProcess host(QStringLiteral(FORVALE_CEREMONY_HOST_PATH), CeremonyHostProcess::RendererCheck::skip);
    RippleOverlayController controller(RippleOverlayController::Services { clock, settings, workspace, {}, {}, &host });
    // As in the application: the first full play's native ceremony is built a few seconds after launch.
    pump(static_cast<int>(RippleOverlayController::prepareAheadDelay.count()) + 2000);

    int page = 0;
    int native = 0;
    int nothing = 0;
    // The host processes the plays met: with a host started ahead, one for all of them, late pages included.
    std::set<qint64> hosts;
    for (auto _ : state) {
        // Sessions minutes apart find the next full ceremony built ahead, 3.2 s after the last play.
        QDeadlineTimer ready(10000);
        while (show == CeremonyShow::full() && !controller.isPreparedAhead() && !ready.hasExpired())
            pump(20);
        if (hostAhead && !host.isRunning()) {
            // Started as the application starts it ahead (the controller does not while pages keep coming late), and
            // given the while a start takes to follow: up, its web engine loaded.
            controller.preparePage();
            if (host.isRunning())
                pump(hostWarmUpMs);
        }
        QElapsedTimer timer;
        timer.start();
        controller.play(show, QColor(0x7A78FF), 0x7A78FF, QStringLiteral("Design"));
        std::optional<qint64> first;
        bool sawNative = false;
        // The native ceremony comes from its queue, the page from its host a little later: the play is watched
        // until its hard stop, and on while a page that began holds it.
        QDeadlineTimer deadline(8000);
        const qint64 hardStop = RippleOverlayController::hardStopDelay(show).count();
        while (!deadline.hasExpired()
            && (timer.elapsed() < hardStop || controller.isPageShowing() || !controller.windows().empty())) {
            sawNative = sawNative || nativeDrew(controller);
            if (host.processId() != 0)
                hosts.insert(host.processId());
            if (!first && (sawNative || controller.didRearmHardStop()))
                first = timer.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        if (controller.didRearmHardStop())
            ++page;
        else if (sawNative)
            ++native;
        else
            ++nothing;
        // Nothing seen: the whole of the show's time.
        state.SetIterationTime(static_cast<double>(first.value_or(timer.nsecsElapsed())) / 1e9);
        // A host stays up after its play, a late one's too: taken down here, so that the next play starts one of its
        // own.
        if (!hostAhead)
            host.kill();
        pump(500);
    }
    state.counters["page"] = page;
    state.counters["native"] = native;
    state.counters["nothing"] = nothing;
    state.counters["hosts"] = static_cast<double>(hosts.size());
    const char* kind = show.kind() == CeremonyShow::Kind::full ? "full"
        : show.kind() == CeremonyShow::Kind::quick             ? "quick"
                                                               : "milestone";
    state.SetLabel(std::string(kind) + (hostAhead ? ", host started ahead" : ", cold host"));
}

} // namespace

BENCHMARK(ceremonyPlay)
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
