// The dashboard over a long history: opening the window (reading the tracker's history and computing every figure)
// and reloading it must stay well under 100 ms at 100,000 sessions, and the per-second tick of a running session
// must cost the same whatever the history's length.

#include "WidgetApplication.h"
#include "dashboard/DashboardController.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "tracking/AppPaths.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QHash>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <random>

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

// "OstrandSessionsChanged" or a change of the tracker's state: the open window reads and computes again.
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

} // namespace

BENCHMARK(BM_DashboardOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardReload)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashboardTick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
