// The dashboard over a long history: opening the window (reading the tracker's history and computing every figure)
// and reloading it must stay well under 100 ms at 100,000 sessions, and the per-second tick of a running session
// must cost the same whatever the history's length. And what a change of the sessions costs the UI thread in every
// window that follows them but "Your notes" ("Your hours", the Command Center panel, Settings, "Wrapped"): the event
// loop's longest stall, read from the lateness of a 1 ms timer, from the change until the window shows it. Run with
// --benchmark_filter=OnSessionsChanged.

#include "WidgetApplication.h"
#include "dashboard/DashboardController.h"
#include "dashboard/DashboardView.h"
#include "panel/CommandCenterController.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "settings/SettingsView.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeLoginItem.h"
#include "support/FakeMotionClock.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeSavePanel.h"
#include "support/FakeWorkspace.h"
#include "tracking/AppSettings.h"
#include "tracking/AppPaths.h"
#include "tracking/FocusLink.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"
#include "wrapped/WrappedView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace forvale;

namespace {

const QDateTime dashboardNow(QDate(2026, 3, 4), QTime(18, 0), QTimeZone::utc());

// Its steady time follows its wall clock, which never goes back here.
class FixedClock final : public Clock, public SteadyClock {
public:
    qint64 elapsedMs() const override { return now().toMSecsSinceEpoch(); }
    QDateTime now() const override { return m_now; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now = dashboardNow;
};

// A temporary home; the run's application object (made in main) serves the tracker's timers.
void prepareDashboard()
{
    bench::temporaryHome();
}

// A log of `count` sessions ending now, earliest first: one minute to four hours each, in the default skills and
// one retired skill, some typed in by hand, some back to back so that runs form.
QByteArray generatedDashboardLog(qsizetype count)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<qint64> active(60, 4 * 3600);
    std::uniform_int_distribution<qint64> gap(0, 6 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, Skill::defaults().size());
    std::uniform_int_distribution<int> percent(0, 99);
    QList<Session> sessions;
    sessions.reserve(count);
    QDateTime end = dashboardNow;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 seconds = active(random);
        const qsizetype pick = skill(random);
        const QString id
            = pick < Skill::defaults().size() ? Skill::defaults().at(pick).id() : QStringLiteral("retired");
        const QString& source = percent(random) < 10 ? Session::sourceManual : Session::sourceMacApp;
        sessions.append(Session(QUuid::createUuid(), id, end.addSecs(-seconds), end, seconds, QString(), source));
        end = end.addSecs(-seconds - gap(random));
    }
    QByteArray log;
    for (auto it = sessions.crbegin(); it != sessions.crend(); ++it)
        log += *TrackerJson::encode(*it) + '\n';
    return log;
}

struct Dashboard {
    explicit Dashboard(benchmark::State& state)
    {
        static QHash<qsizetype, QByteArray> logs;
        auto it = logs.find(state.range(0));
        if (it == logs.end())
            it = logs.insert(state.range(0), generatedDashboardLog(state.range(0)));
        QDir().mkpath(AppPaths::supportDir());
        if (AppPaths::writeProtected(*it, AppPaths::sessionsFile()))
            state.SkipWithError("could not write the log");
        catalogue.load(tracker);
        // The tracker reads the whole log at launch; a window opened later finds it in memory.
        (void)tracker.allSessions();
    }
    FixedClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

DashboardController::Services services(Dashboard& d)
{
    return { d.tracker, d.settings, d.clock, d.catalogue, [] { return Skill::defaults().first().id(); } };
}

// The window comes on screen: a fresh controller reads the history and computes every figure.
void BM_DashboardOpen(benchmark::State& state)
{
    prepareDashboard();
    Dashboard d(state);
    for (auto _ : state) {
        DashboardController controller(services(d));
        controller.load();
        benchmark::DoNotOptimize(controller.figures().dotCount);
    }
    state.SetComplexityN(state.range(0));
}

// The window read and summed afresh, as it is when it comes on screen.
void BM_DashboardReload(benchmark::State& state)
{
    prepareDashboard();
    Dashboard d(state);
    DashboardController controller(services(d));
    controller.load();
    for (auto _ : state) {
        controller.load();
        benchmark::DoNotOptimize(controller.figures().dotCount);
    }
    state.SetComplexityN(state.range(0));
}

// One second of a running session: the hour in progress and the chip, nothing that walks the history.
void BM_DashboardTick(benchmark::State& state)
{
    prepareDashboard();
    Dashboard d(state);
    (void)d.tracker.start(d.catalogue.skills().first(), 0);
    DashboardController controller(services(d));
    controller.load();
    for (auto _ : state) {
        d.clock.advance(1);
        controller.tick();
        benchmark::DoNotOptimize(controller.hourWall().partialFraction);
        benchmark::DoNotOptimize(controller.chip().elapsed);
    }
    (void)d.tracker.stop();
    state.SetComplexityN(state.range(0));
}

// The event loop's longest stall, in milliseconds, while `act` runs on it and until `done` holds (at most 10 s): the
// most a 1 ms precise timer came late.
double longestStallUntil(const std::function<void()>& act, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    bool acted = false;
    QTimer::singleShot(0, [&] {
        act();
        acted = true;
    });
    // A few ticks after it is done, so the last stall's end is seen.
    qint64 doneAt = -1;
    while (clock.elapsed() < 10000) {
        if (acted && done()) {
            if (doneAt < 0)
                doneAt = clock.elapsed();
            else if (clock.elapsed() - doneAt >= 5)
                break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return std::max(0.0, double(longest) / 1e6 - 1.0);
}

// What comes to the log, as the tracker's `sessionsChanged` follows it.
enum class Change {
    // Another program's line dated after every session (another computer's stop, synced): the tracker is told.
    appendedAfter,
    // Another program's line dated a minute before the newest session (another computer's, synced after our stop):
    // it goes in among the newest.
    appendedAmongNewest,
    // Another program's line dated twenty years back (the generated log has a session every five hours or so): it goes
    // in among the settled sessions.
    appendedAmongSettled,
    // A session of ours stopped (started ten minutes before, outside the measure): the stop logs it after every other.
    stop,
};

struct ChangeMaker {
    Dashboard& d;
    int made = 0;
    // What comes before the change, outside the measure.
    void prepare(Change change)
    {
        if (change != Change::stop)
            return;
        (void)d.tracker.start(d.catalogue.skills().first(), 0);
        d.clock.advance(600);
        QCoreApplication::processEvents();
    }
    void make(Change change)
    {
        ++made;
        if (change == Change::stop) {
            (void)d.tracker.stop();
            return;
        }
        // A second apart, each after the last (or before the newest): every line another session.
        const QDateTime end = change == Change::appendedAfter ? d.clock.now()
            : change == Change::appendedAmongNewest           ? d.clock.now().addSecs(-60)
                                                              : d.clock.now().addDays(-20 * 365);
        d.clock.advance(1);
        QFile log(AppPaths::sessionsFile());
        if (!log.open(QIODevice::Append))
            return;
        log.write(*TrackerJson::encode(Session(QUuid::createUuid(), Skill::defaults().first().id(),
                      end.addSecs(-300 - made), end, 300, QString(), Session::sourceManual))
            + '\n');
        log.close();
        d.tracker.notifySessionsChanged();
    }
};

// The median and the most of a run's stalls.
void reportStalls(benchmark::State& state, std::vector<double> stalls)
{
    std::sort(stalls.begin(), stalls.end());
    state.counters["stall_ms"] = stalls.empty() ? 0.0 : stalls[stalls.size() / 2];
    state.counters["most_ms"] = stalls.empty() ? 0.0 : stalls.back();
}

// "Your hours" open (painted on the offscreen platform, its sums of the whole history on a pooled thread as the
// application gives them) while sessions come: the longest stall from the change until the window shows it; with
// the second argument 0, the same change with no window open, for what the tracker itself takes.
void BM_HoursOnSessionsChanged(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    Dashboard d(state);
    const auto change = static_cast<Change>(state.range(1));
    std::unique_ptr<DashboardView> view;
    if (state.range(2) != 0) {
        DashboardController::Services hours = services(d);
        hours.sumInBackground = [](std::function<void()> sum) { startOnThreadPool(std::move(sum)); };
        view = std::make_unique<DashboardView>(std::move(hours), DashboardActions {});
        view->resize(DashboardView::idealWidth, DashboardView::fixedHeight);
        view->show();
        QCoreApplication::processEvents();
    }
    ChangeMaker maker { d };
    std::vector<double> stalls;
    for (auto _ : state) {
        state.PauseTiming();
        maker.prepare(change);
        state.ResumeTiming();
        const qsizetype before = view ? view->controller().figures().sessionCount : 0;
        stalls.push_back(longestStallUntil([&] { maker.make(change); },
            [&] {
                return !view || (view->controller().isSettled() && view->controller().figures().sessionCount > before);
            }));
    }
    QThreadPool::globalInstance()->waitForDone();
    reportStalls(state, stalls);
}

// The other windows that follow the sessions, open while another program's line comes and the tracker is told: the
// Command Center panel (its state taken afresh, as the application takes it), Settings (the goal's label), "Wrapped"
// on its week and on all time (the history read again and its figures computed on a queue of their own, as the
// application does, then shown), by the second argument 0 to 3. The longest stall from the change until the window
// shows it.
void BM_WindowsOnSessionsChanged(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    Dashboard d(state);
    const int window = static_cast<int>(state.range(1));
    std::unique_ptr<QObject> keep;
    // Notes what the window shows before the change, then whether it shows the change.
    std::function<void()> beforeChange = [] {};
    std::function<bool()> shown = [] { return true; };

    test::FakeProcessRunner runner;
    FocusLink focusLink { d.settings, runner };
    test::FakeLoginItem loginItem;
    test::FakeWorkspace workspace;
    test::FakeSavePanel savePanel;
    test::FakeLanguageModel languageModel;
    languageModel.available = false;
    test::FakeMotionClock motion;
    SerialQueue recapQueue(QStringLiteral("recap"));
    if (window == 0) {
        TrackerCore& tracker = d.tracker;
        SkillCatalogue& catalogue = d.catalogue;
        AppSettings& settings = d.settings;
        auto panel = std::make_unique<CommandCenterController>(
            CommandCenterActions {},
            [&tracker, &catalogue, &settings] {
                CommandCenterState state;
                const Skill skill = catalogue.by(tracker.currentSkillId().value_or(catalogue.skills().first().id()));
                state.skillName = skill.name();
                state.skillHexRGB = skill.hexRGB();
                state.activeSeconds = tracker.displayActiveSeconds();
                state.welcomeBack = tracker.welcomeBack();
                state.durationStyle = settings.durationStyle();
                return state;
            },
            [] { return QRect(1200, 0, 24, 24); }, d.clock);
        QObject::connect(
            &d.tracker, &TrackerCore::sessionsChanged, panel.get(), &CommandCenterController::stateChanged);
        panel->show();
        keep = std::move(panel);
    } else if (window == 1) {
        auto settingsView = std::make_unique<SettingsView>(SettingsServices {
            d.settings, d.tracker, focusLink, loginItem, workspace, savePanel, nullptr, {}, {}, {} });
        settingsView->resize(560, 700);
        settingsView->show();
        keep = std::move(settingsView);
    } else {
        TrackerCore& tracker = d.tracker;
        FixedClock& clock = d.clock;
        auto recap = std::make_unique<WrappedView>(
            WrappedServices { [&tracker] { return tracker.allSessions(); },
                [&clock] {
                    return WrappedStats::Context { clock.now(),
                        LocaleCalendar(QLocale(QLocale::English), QTimeZone::utc()), 2, DurationStyle::natural };
                },
                [] {}, d.tracker, d.settings, languageModel, motion,
                [&recapQueue](std::function<void()> work) { recapQueue.async(std::move(work)); },
                [](std::function<void()> work) { work(); }, savePanel, [](const QByteArray&) { return true; }, {} },
            window == 2 ? WrappedPeriod::week : WrappedPeriod::allTime);
        recap->show();
        WrappedView* view = recap.get();
        while (!view->stats())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        keep = std::move(recap);
        auto before = std::make_shared<std::shared_ptr<const WrappedStats>>();
        beforeChange = [view, before] { *before = view->stats(); };
        shown = [view, before] { return view->stats() != *before; };
    }
    QCoreApplication::processEvents();
    ChangeMaker maker { d };
    std::vector<double> stalls;
    for (auto _ : state) {
        beforeChange();
        stalls.push_back(longestStallUntil([&] { maker.make(Change::appendedAfter); }, shown));
    }
    keep.reset();
    reportStalls(state, stalls);
}

} // namespace

BENCHMARK(BM_HoursOnSessionsChanged)
    ->ArgsProduct({ { 100000, 1000000 }, { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_WindowsOnSessionsChanged)
    ->ArgsProduct({ { 100000, 1000000 }, { 0, 1, 2, 3 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_DashboardOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardReload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardTick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
