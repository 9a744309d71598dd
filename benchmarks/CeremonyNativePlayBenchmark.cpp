// What the native start ceremony costs the application while it plays, as a user's machine pays it: one full play
// through RippleOverlayController (no page), from the play to its hard stop, on a real X display. Reports the
// process's processor time as a share of one core (user and system, every thread), its context switches a second
// (voluntary: a thread that slept and was woken; involuntary: one that was preempted), those of Qt's pooled threads
// apart, and the frames the layer view drew a second while the ceremony ran. Needs an X display with a compositing
// manager, e.g. scripts/desktop's:
//   DISPLAY=:42 QT_QPA_PLATFORM=xcb build/benchmarks/forvale_benchmarks --benchmark_filter=ceremonyNativePlay

#include "WidgetApplication.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/RippleOverlayController.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "support/FakeWorkspace.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace forvale;

namespace {

struct Usage {
    double cpuSeconds = 0;
    long voluntary = 0;
    long involuntary = 0;
};

Usage usageNow()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds
        = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return { seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw };
}

// Voluntary context switches of Qt's pooled threads so far: what woke them.
long pooledThreadSwitches()
{
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/status")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.isEmpty() || !lines.first().contains("Thread (pooled)"))
            continue;
        for (const QByteArray& line : lines) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
        }
    }
    return total;
}

int framesDrawn(const RippleOverlayController& controller)
{
    int frames = 0;
    for (const auto& window : controller.windows()) {
        if (const auto* layers = window ? dynamic_cast<const CeremonyLayerView*>(window->content()) : nullptr)
            frames = std::max(frames, layers->framesDrawn());
    }
    return frames;
}

// The event loop as the application runs it: it sleeps until something is due.
void run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void ceremonyNativePlay(benchmark::State& state)
{
    if (!bench::widgetApplication() || QGuiApplication::platformName() != QStringLiteral("xcb")
        || qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display with a compositing manager (DISPLAY, QT_QPA_PLATFORM=xcb)");
        return;
    }
    SystemClock clock;
    AppSettings settings;
    test::FakeWorkspace workspace;
    workspace.composites = true;
    RippleOverlayController controller(RippleOverlayController::Services { clock, settings, workspace });
    // As in the application: the first full play's native ceremony is built a few seconds after launch.
    run(static_cast<int>(RippleOverlayController::prepareAheadDelay.count()) + 1500);

    const int playMs = static_cast<int>(RippleOverlayController::hardStopDelay(CeremonyShow::full()).count());
    double cpu = 0;
    double voluntary = 0;
    double involuntary = 0;
    double frames = 0;
    double pooled = 0;
    double seconds = 0;
    for (auto _ : state) {
        QDeadlineTimer ready(10000);
        while (!controller.isPreparedAhead() && !ready.hasExpired())
            run(20);
        const Usage before = usageNow();
        const long pooledBefore = pooledThreadSwitches();
        QElapsedTimer timer;
        timer.start();
        controller.play(CeremonyShow::full(), QColor(0x7A78FF), 0x7A78FF, QStringLiteral("Design"));
        // Frames are counted until the ceremony's end; the play's cost until its hard stop.
        run(static_cast<int>(CeremonyGridModel::endTime * 1000) - 50);
        frames += framesDrawn(controller);
        run(std::max(0, playMs - static_cast<int>(timer.elapsed())));
        const Usage after = usageNow();
        pooled += static_cast<double>(pooledThreadSwitches() - pooledBefore);
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        seconds += elapsed;
        cpu += after.cpuSeconds - before.cpuSeconds;
        voluntary += static_cast<double>(after.voluntary - before.voluntary);
        involuntary += static_cast<double>(after.involuntary - before.involuntary);
        state.SetIterationTime(elapsed);
        // The next ceremony is built once this one is over; its cost is not the play's.
        run(2000);
    }
    state.counters["cpu_percent"] = 100 * cpu / seconds;
    state.counters["voluntary_switches_per_s"] = voluntary / seconds;
    state.counters["involuntary_switches_per_s"] = involuntary / seconds;
    state.counters["pooled_thread_switches_per_s"] = pooled / seconds;
    state.counters["frames_per_s"] = frames / (seconds * CeremonyGridModel::endTime * 1000 / playMs);
}

} // namespace

BENCHMARK(ceremonyNativePlay)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
