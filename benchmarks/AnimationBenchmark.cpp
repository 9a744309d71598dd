// What the interface's animations cost while they run: one frame of the recap window left open and idle (its dots
// drifting over the pages), one frame of the capsule's pulse while the pointer rests on it, and the processor time
// of a whole launch. A frame must stay far below the 33 ms the recap allows itself (2 ms is the aim) so an idle
// window costs a few per cent of a core.

#include "RecapRig.h"
#include "WidgetApplication.h"
#include "notch/NotchCapsuleMotion.h"
#include "notch/NotchCapsuleView.h"
#include "tracking/AppSettings.h"
#include "recap/WrappedStats.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/TrackerCore.h"
#include "wrapped/AmbientDotField.h"
#include "wrapped/WrappedPageStack.h"
#include "wrapped/WrappedView.h"

#include "support/FakeClock.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeMotionClock.h"
#include "support/FakeSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace forvale;

namespace {

void paintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

void activate(QWidget& widget)
{
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&widget, &event);
}

// Three weeks of two sessions a day with notes, so every page of the month's recap has something on it.
std::vector<Session> monthOfSessions(const QDateTime& now)
{
    std::vector<Session> sessions;
    for (int day = 20; day >= 0; --day) {
        const QDateTime morning = now.addDays(-day).addSecs(-8 * 3600);
        sessions.push_back(Session(QUuid::createUuid(), QStringLiteral("deep"), morning, morning.addSecs(5400), 5400,
            QStringLiteral("shipped the importer"), Session::sourceMacApp));
        const QDateTime afternoon = morning.addSecs(6 * 3600);
        sessions.push_back(Session(QUuid::createUuid(), QStringLiteral("craft"), afternoon, afternoon.addSecs(2700),
            2700, QStringLiteral("review"), Session::sourceMacApp));
    }
    return sessions;
}

// The recap window open on the month, its first page settled, its window active: from here only the dot field
// moves, 15 frames a second while its dots drift (30 while a shooting star crosses). One iteration is one frame a
// fifteenth of a second on, painted.
void BM_RecapIdleFrame(benchmark::State& state)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Frame");
        return;
    }
    const QDateTime now(QDate(2026, 3, 11), QTime(18, 0), QTimeZone::utc());
    bench::RecapRig rig(monthOfSessions(now), now);
    test::FakeMotionClock& motion = rig.motion;
    WrappedView view(rig.services(), WrappedPeriod(WrappedPeriod::month));
    view.show();
    paintPending();
    auto* field = view.findChild<AmbientDotField*>();
    if (!field) {
        state.SkipWithError("no dot field");
        return;
    }
    activate(*field);
    motion.advance(3); // the entrances settle
    paintPending();
    for (auto _ : state) {
        motion.advance(AmbientDotField::driftFrameInterval);
        paintPending();
    }
    state.counters["frames/s"] = 1 / AmbientDotField::driftFrameInterval;
}

// The recap window open on the month, turning from its first page to the next: one iteration is one frame of the
// turn a sixtieth of a second on, painted and handed to the display (on X, run with QT_QPA_PLATFORM=xcb and a
// QT_SCALE_FACTOR to see a scaled screen's cost); the turn starts again once it has settled (/0), or once the page
// has been read a while (/1: two seconds, by when the pages beside it are built ahead). "first frame ms" is the wall
// time of a turn's start, to its first frame painted.
void BM_RecapPageTurnFrame(benchmark::State& state)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Frame");
        return;
    }
    const QDateTime now(QDate(2026, 3, 11), QTime(18, 0), QTimeZone::utc());
    bench::RecapRig rig(monthOfSessions(now), now);
    test::FakeMotionClock& motion = rig.motion;
    WrappedView view(rig.services(), WrappedPeriod(WrappedPeriod::month));
    view.show();
    paintPending();
    motion.advance(3);
    paintPending();
    int direction = 1;
    int turns = 0;
    qint64 startNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        if (!view.pageStack()->isTurning()) {
            state.PauseTiming();
            if (state.range(0) == 1) {
                for (int frame = 0; frame < 120; ++frame) {
                    motion.advance(1.0 / 60);
                    paintPending();
                }
            }
            timer.start();
            view.turn(direction);
            direction = -direction;
            paintPending();
            startNs += timer.nsecsElapsed();
            ++turns;
            state.ResumeTiming();
        }
        motion.advance(1.0 / 60);
        paintPending();
    }
    // The click's own frame: the outgoing page taken, the next one built and the turn's first frame painted.
    state.counters["first frame ms"] = turns > 0 ? static_cast<double>(startNs) / turns / 1e6 : 0;
}

// The idle prompt's capsule expanded under a resting pointer: only its dot pulses, at 30 frames a second. One
// iteration is one frame, painted.
void BM_CapsuleHoverFrame(benchmark::State& state)
{
    if (!bench::widgetApplication()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Frame");
        return;
    }
    test::FakeMotionClock motion;
    const Skill skill(QStringLiteral("design"), QStringLiteral("Design"), 0x5E5CE6);
    const NotchScreen screen { QRectF(0, 0, 1920, 1080), 0, std::nullopt, std::nullopt };
    const SkillChipLayout layout = SkillChipLayout::flow({ skill }, { 120 }, 420);
    const NotchMetrics metrics(screen, layout.size.height() + 14);
    const QPointF inside = metrics.hoverZone().center();
    NotchCapsuleView view(NotchCapsuleView::Services { motion, [] { return DurationStyle(); },
                              [inside](const QWidget&) { return std::optional<QPointF>(inside); }, true, nullptr },
        metrics, nullptr, skill, true, layout, false);
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.show();
    view.expand();
    motion.advance(1.5); // grown, the row faded in: only the pulse moves
    paintPending();
    for (auto _ : state) {
        motion.advance(NotchCapsuleMotion::pulseFrameInterval);
        paintPending();
    }
}

// Seconds of processor time `pid` has used so far.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th and stime the 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

// A whole launch of the application with an empty log and onboarding done, on the X display in $DISPLAY (with a
// tray, e.g. scripts/desktop's): the processor time it has used once it has come to rest, 4 seconds after it
// started (the panel shown, the capsule's first flash played). The time reported is that processor time.
void BM_LaunchProcessorTime(benchmark::State& state)
{
    const QString program = QStringLiteral(FORVALE_APPLICATION_PATH);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(program)) {
        state.SkipWithError("needs the application built and an X display in $DISPLAY");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("config/Forvale"));
        QDir(home.path()).mkpath(QStringLiteral("data"));
        QFile preferences(home.path() + QStringLiteral("/config/Forvale/Forvale.conf"));
        if (!preferences.open(QIODevice::WriteOnly)
            || preferences.write("[General]\nonboard.done=true\nlogin.autoRegistered=true\n") < 0) {
            state.SkipWithError("cannot write the preferences");
            return;
        }
        preferences.close();
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        app.setProcessEnvironment(environment);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(program, {});
        if (!app.waitForStarted(5000)) {
            state.SkipWithError("the application did not start");
            return;
        }
        QThread::msleep(4000);
        const double seconds = processorSeconds(app.processId());
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
        if (seconds < 0) {
            state.SkipWithError("the application ended early");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_RecapIdleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecapPageTurnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CapsuleHoverFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LaunchProcessorTime)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
