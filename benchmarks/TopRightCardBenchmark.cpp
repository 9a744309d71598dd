// The window a stop brings up, as a stop brings it up on a real X display: a top-right card made, given the
// application's icon as its native window is made, placed, mapped and kept on every desktop through the workspace
// the application runs with. Times `present()` alone, the part the UI thread holds while the hot key's stop waits;
// the card is painted and taken away again between rounds. The argument 1 makes the card's window ahead, unshown, as
// the stop card's controller does, so that `present()` only maps it; 0 makes it in `present()`, as before. Needs an X
// display with a window manager, e.g. scripts/desktop's:
//   DISPLAY=:42 QT_QPA_PLATFORM=xcb build/benchmarks/forvale_benchmarks --benchmark_filter=TopRightCardPresented

#include "WidgetApplication.h"
#include "kit/ApplicationWindowIcon.h"
#include "kit/MenuBarIcon.h"
#include "kit/TopRightCard.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace forvale;

namespace {

void settle(int ms)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_TopRightCardPresented(benchmark::State& state)
{
    if (!bench::widgetApplication() || QGuiApplication::platformName() != QStringLiteral("xcb")
        || qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display with a window manager (DISPLAY, QT_QPA_PLATFORM=xcb)");
        return;
    }
    // No bus: the cards ask the workspace only about the display.
    const LinuxWorkspace workspace(
        QDBusConnection(QStringLiteral("forvale-no-system-bus")), QDBusConnection(QStringLiteral("forvale-no-bus")));
    // As the application installs it before its first window.
    ApplicationWindowIcon icon(MenuBarIcon::applicationIcon());
    QCoreApplication::instance()->installEventFilter(&icon);
    for (auto _ : state) {
        state.PauseTiming();
        TopRightCard::Options options;
        options.workspace = &workspace;
        auto card = std::make_unique<TopRightCard>(std::move(options));
        if (state.range(0) == 1) {
            card->makeWindowAhead();
            settle(50);
        }
        card->contentLayout()->addWidget(new QLabel(QStringLiteral("25 minutes of building"), card.get()));
        state.ResumeTiming();

        if (!card->present()) {
            state.SkipWithError("no screen to place the card on");
            break;
        }

        state.PauseTiming();
        settle(150);
        card.reset();
        settle(150);
        state.ResumeTiming();
    }
    QCoreApplication::instance()->removeEventFilter(&icon);
}

} // namespace

BENCHMARK(BM_TopRightCardPresented)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
