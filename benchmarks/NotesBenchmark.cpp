// The notes window over a long history: 100,000 sessions, about a third of them noted. Opening the window (reading
// the tracker's history, working out the entries and laying out what is in view), one keystroke in the search and
// one page of scrolling must each stay well under a frame budget a user would notice (100 ms). Note edits and
// removals rewrite the log off the UI thread: ten in a row name the UI thread's share (its processor time, and its
// longest stretch for one edit) beside the time until the tenth is on disk, and a plain copy of the log beside them.

#include "closing/LogView.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "tracking/AppPaths.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"
#include "WidgetApplication.h"

#include "closing/NoteRow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextEdit>
#include <QScrollBar>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

using namespace forvale;

namespace {

const QDateTime notesNow(QDate(2026, 3, 4), QTime(18, 0), QTimeZone::utc());

const QStringList words = { QStringLiteral("shipped"), QStringLiteral("release"), QStringLiteral("importer"),
    QStringLiteral("review"), QStringLiteral("fixed"), QStringLiteral("the"), QStringLiteral("flaky"),
    QStringLiteral("tests"), QStringLiteral("café"), QStringLiteral("sketches"), QStringLiteral("for"),
    QStringLiteral("onboarding"), QStringLiteral("notes"), QStringLiteral("draft") };

// `count` sessions ending now, earliest first, a third with a note of 2 to 60 words.
QByteArray generatedLog(qsizetype count)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<qint64> active(60, 3 * 3600);
    std::uniform_int_distribution<qint64> gap(0, 4 * 3600);
    std::uniform_int_distribution<qsizetype> skill(0, Skill::defaults().size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> length(2, 60);
    std::uniform_int_distribution<qsizetype> word(0, words.size() - 1);
    QList<Session> sessions;
    sessions.reserve(count);
    QDateTime end = notesNow;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 seconds = active(random);
        QString note;
        if (percent(random) < 33) {
            const int n = length(random);
            for (int w = 0; w < n; ++w)
                note += (w ? QStringLiteral(" ") : QString()) + words.at(word(random));
        }
        const QString& source = percent(random) < 10 ? Session::sourceManual : Session::sourceMacApp;
        sessions.append(Session(QUuid::createUuid(), Skill::defaults().at(skill(random)).id(), end.addSecs(-seconds),
            end, seconds, note, source));
        end = end.addSecs(-seconds - gap(random));
    }
    QByteArray log;
    for (auto it = sessions.crbegin(); it != sessions.crend(); ++it)
        log += *TrackerJson::encode(*it) + '\n';
    return log;
}

struct Notes {
    explicit Notes(benchmark::State& state)
    {
        static QHash<qsizetype, QByteArray> logs;
        auto it = logs.find(state.range(0));
        if (it == logs.end())
            it = logs.insert(state.range(0), generatedLog(state.range(0)));
        QDir().mkpath(AppPaths::supportDir());
        if (AppPaths::writeProtected(*it, AppPaths::sessionsFile()))
            state.SkipWithError("could not write the log");
        catalogue.load(tracker);
        // The tracker reads the whole log at launch; a window opened later finds it in memory.
        (void)tracker.allSessions();
    }

    std::unique_ptr<LogView> open()
    {
        auto view = std::make_unique<LogView>(LogView::Services { tracker, settings, clock, catalogue });
        view->resize(LogView::idealWidth, LogView::idealHeight);
        view->show();
        return view;
    }

    bench::StillClock clock { notesNow };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

// The window comes on screen: a fresh view reads the history and lays out its first screen.
void BM_NotesOpen(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    for (auto _ : state) {
        std::unique_ptr<LogView> view = n.open();
        benchmark::DoNotOptimize(view->visible().size());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// One keystroke in the search: every note is tested, the days regrouped and the first screen laid out again.
void BM_NotesSearchKeystroke(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    std::unique_ptr<LogView> view = n.open();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        view->setQuery(longer ? QStringLiteral("rele") : QStringLiteral("rel"));
        benchmark::DoNotOptimize(view->visible().size());
    }
    state.SetComplexityN(state.range(0));
}

// One page down through the list, wrapping to the top at the end: cards come from the pool and are measured once.
void BM_NotesScrollPage(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    std::unique_ptr<LogView> view = n.open();
    QScrollBar* bar = view->list()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        benchmark::DoNotOptimize(view->list()->shownRows().size());
    }
    state.SetComplexityN(state.range(0));
}

// Processor time of the calling thread, or of the whole process, in milliseconds.
double cpuMs(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}
double threadMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}
double processMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Painted when the viewport of the list has had its first paint and the events queued with it have run.
class FirstPaint final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// From the click to the window on screen: the view made as the window router makes it, shown, laid out and painted
// (the offscreen platform paints into its backing store as a screen would), with the UI thread's processor time.
void BM_NotesOpenPainted(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = threadMs();
        auto view = std::make_unique<LogView>(LogView::Services { n.tracker, n.settings, n.clock, n.catalogue });
        FirstPaint paint;
        view->list()->viewport()->installEventFilter(&paint);
        view->resize(LogView::idealWidth, LogView::idealHeight);
        view->show();
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        cpu += threadMs() - cpuBefore;
        benchmark::DoNotOptimize(view->list()->shownRows().size());
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["uiCpuMs"] = cpu / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}

// Runs the event loop until the tracker has announced `count` changes.
void waitForChanges(TrackerCore& tracker, int count)
{
    QEventLoop loop;
    int seen = 0;
    const QMetaObject::Connection connection = QObject::connect(&tracker, &TrackerCore::sessionsChanged, &loop, [&] {
        if (++seen == count)
            loop.quit();
    });
    loop.exec();
    QObject::disconnect(connection);
}

// The UI thread's processor time per change, its longest stretch for one, the rest of the process's (the
// tracker's queue: the rewrite itself) per change, and the time until the tenth change was on disk.
void reportTen(benchmark::State& state, double uiMs, double longestMs, double otherMs, double wallMs, int iterations)
{
    state.counters["ui_cpu_ms_per_change"] = uiMs / (10.0 * iterations);
    state.counters["io_cpu_ms_per_change"] = otherMs / (10.0 * iterations);
    state.counters["ui_longest_ms"] = longestMs;
    state.counters["ten_on_disk_ms"] = wallMs / iterations;
    state.SetComplexityN(state.range(0));
}

// Ten note edits in a row in the open window, each Return pressed before the last write is done: the card shows the
// note at once and the rewrites follow one another on the tracker's queue.
void BM_NoteEditsInARow(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    std::unique_ptr<LogView> view = n.open();
    QCoreApplication::processEvents();
    double uiMs = 0;
    double otherMs = 0;
    double longestMs = 0;
    double wallMs = 0;
    int iterations = 0;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double before = threadMs();
        const double processBefore = processMs();
        for (int edit = 0; edit < 10; ++edit) {
            QElapsedTimer one;
            one.start();
            view->beginEdit(0);
            NoteRow* row = view->list()->rowAt(0);
            if (!row) {
                state.SkipWithError("the newest card is not in view");
                return;
            }
            row->editor()->setPlainText(QStringLiteral("edit %1 of round %2").arg(edit).arg(round));
            view->commitEdit(0);
            longestMs = std::max(longestMs, double(one.nsecsElapsed()) / 1e6);
        }
        waitForChanges(n.tracker, 10);
        const double ui = threadMs() - before;
        uiMs += ui;
        otherMs += processMs() - processBefore - ui;
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        ++iterations;
        ++round;
    }
    reportTen(state, uiMs, longestMs, otherMs, wallMs, iterations);
}

// Ten sessions removed in a row through the tracker, each asked for before the last removal is done.
void BM_SessionRemovalsInARow(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    Notes n(state);
    const QByteArray log = [] {
        QFile file(AppPaths::sessionsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    double uiMs = 0;
    double otherMs = 0;
    double longestMs = 0;
    double wallMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (AppPaths::writeProtected(log, AppPaths::sessionsFile()))
            state.SkipWithError("could not write the log");
        // Ten sessions spread over the log; the history itself is not held, as no window holds it.
        QList<Session> gone;
        {
            const SessionHistory history = n.tracker.allSessions();
            for (int removal = 0; removal < 10; ++removal)
                gone.push_back(history[history.size() * (removal + 1) / 11]);
        }
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        const double before = threadMs();
        const double processBefore = processMs();
        for (int removal = 0; removal < 10; ++removal) {
            QElapsedTimer one;
            one.start();
            n.tracker.deleteSession(SessionRef::of(gone.at(removal), 0), {});
            longestMs = std::max(longestMs, double(one.nsecsElapsed()) / 1e6);
        }
        waitForChanges(n.tracker, 10);
        const double ui = threadMs() - before;
        uiMs += ui;
        otherMs += processMs() - processBefore - ui;
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        ++iterations;
    }
    reportTen(state, uiMs, longestMs, otherMs, wallMs, iterations);
}

} // namespace

BENCHMARK(BM_NoteEditsInARow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionRemovalsInARow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotesOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesOpenPainted)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotesSearchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesScrollPage)->Arg(100000)->Unit(benchmark::kMillisecond);
