// "Your notes" as the user waits for it, over the history the probe writes (half the sessions noted, up to forty
// words each, some of them beyond ASCII): from the request to the first paint of the window, beside "Your hours"
// opened the same way in the same run; and the event loop's longest stall for a pencil click, an edit, a deletion, a
// search keystroke, a save while another is written and the stop card's note after edits, read from the lateness of a
// 1 ms timer, whatever thread does the work; and the memory the window takes and gives back. With DISPLAY set and
// QT_QPA_PLATFORM=xcb the windows are mapped on that X server; else they paint on the offscreen platform. Run with
// --benchmark_filter=NotesBesideHours|NotesWindow. The cleared search's run repeats what once hung the window: a stop
// with a note while it is open, a search, Escape.

#include "closing/LogView.h"
#include "closing/NoteRow.h"
#include "dashboard/DashboardView.h"
#include "platform/Clock.h"
#include "platform/FreedMemory.h"
#include "support/FakeClock.h"
#include "support/GeneratedLog.h"
#include "tracking/AppPaths.h"
#include "tracking/AppSettings.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"
#include "WidgetApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <malloc.h>
#include <unistd.h>

using namespace forvale;

namespace {

// The application's allocation policy, set before any benchmark allocates, as the application sets it at start.
[[maybe_unused]] const bool allocationPolicySet = (keepLargeAllocationsMapped(), true);

const QDateTime windowNow(QDate(2026, 3, 4), QTime(18, 0), QTimeZone::utc());

struct History {
    explicit History(benchmark::State& state)
    {
        static QHash<qsizetype, QByteArray> logs;
        auto it = logs.find(state.range(0));
        if (it == logs.end())
            it = logs.insert(state.range(0), bench::generatedHistoryLog(state.range(0)));
        QDir().mkpath(AppPaths::supportDir());
        if (AppPaths::writeProtected(*it, AppPaths::sessionsFile()))
            state.SkipWithError("could not write the log");
        catalogue.load(tracker);
        // Read at launch, as the application does: the windows find the history in memory.
        (void)tracker.allSessions();
    }

    bench::StillClock clock { windowNow };
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

// Sees the first paint of a window.
class Painted final : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// A top-level window holding the view, as the window router hosts a root view.
std::unique_ptr<QWidget> hostWindow(QWidget* view, int width, int height)
{
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    host->resize(width, height);
    return host;
}

// Milliseconds from the request (the view about to be made) to the window's first frame: the window paints its
// children within the same pass, and the frame is handed to the screen before the loop runs on.
double openMs(const std::function<QWidget*()>& make, int width, int height, std::unique_ptr<QWidget>& host)
{
    QElapsedTimer timer;
    timer.start();
    host = hostWindow(make(), width, height);
    Painted painted;
    host->installEventFilter(&painted);
    host->show();
    while (!painted.seen)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    host->removeEventFilter(&painted);
    return ms;
}

void closeWindow(std::unique_ptr<QWidget>& host)
{
    host.reset();
    QCoreApplication::processEvents();
    ::malloc_trim(0);
}

// "Your notes" over the history, from the request to its window's first frame.
double openNotesMs(History& h, std::unique_ptr<QWidget>& host, LogView*& view)
{
    return openMs(
        [&] {
            view = new LogView(LogView::Services { h.tracker, h.settings, h.clock, h.catalogue });
            return view;
        },
        LogView::idealWidth, LogView::idealHeight, host);
}

// Until everything the window started (the search's index, its writes) is done.
void settle(const LogView& view)
{
    while (!view.isSettled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double longestStall(const std::function<void()>& act, const std::function<bool()>& done, int atMostMs);

// "Your notes" and "Your hours" opened one after the other, each from the request to its first frame, in the same
// run, so a busy machine weighs on both alike; and the event loop's longest stall from that frame until everything
// the opening started is done (a long history's rest of the cards among it). The counters are the medians over the
// iterations.
void BM_NotesBesideHoursOpen(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    std::vector<double> notes;
    std::vector<double> hours;
    std::vector<double> settled;
    std::vector<double> stalls;
    for (auto _ : state) {
        std::unique_ptr<QWidget> host;
        hours.push_back(openMs(
            [&] {
                return new DashboardView(DashboardController::Services { h.tracker, h.settings, h.clock, h.catalogue,
                                             [] { return QString(); } },
                    DashboardActions {});
            },
            416, 720, host));
        closeWindow(host);
        LogView* view = nullptr;
        QElapsedTimer timer;
        timer.start();
        notes.push_back(openNotesMs(h, host, view));
        // And until everything the opening started (the rest of the cards, the search's index) is done.
        stalls.push_back(longestStall([] {}, [&] { return view->isSettled(); }, 10000));
        settled.push_back(double(timer.nsecsElapsed()) / 1e6);
        closeWindow(host);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["notes_ms"] = median(notes);
    state.counters["hours_ms"] = median(hours);
    state.counters["notes_over_hours"] = median(hours) > 0 ? median(notes) / median(hours) : 0;
    state.counters["notes_settled_ms"] = median(settled);
    state.counters["settling_stall_ms"] = median(stalls);
}

// A key pressed and released in the widget, as the keyboard delivers it.
void keyClick(QWidget* widget, int key)
{
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
        : key == Qt::Key_Backspace             ? QStringLiteral("\b")
                                               : QString(QChar(key)).toLower();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The event loop's longest stall, in milliseconds, while `act` runs on it and until `done` holds (or `atMostMs`
// pass): the most a 1 ms precise timer came late.
double longestStall(const std::function<void()>& act, const std::function<bool()>& done, int atMostMs = 3000)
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
    for (;;) {
        if (acted && done()) {
            if (doneAt < 0)
                doneAt = clock.elapsed();
            else if (clock.elapsed() - doneAt >= 5)
                break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > atMostMs)
            break;
    }
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return std::max(0.0, double(longest) / 1e6 - 1.0);
}

// The window open over the history; per iteration a pencil click, an edit (Return, until the write is on disk), a
// deletion of a note the same way and a search keystroke ("r", "e", then taking one back), each the event loop's
// longest stall from the action until the window is at rest again.
void BM_NotesWindowStalls(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    std::unique_ptr<QWidget> host;
    LogView* view = nullptr;
    (void)openNotesMs(h, host, view);
    settle(*view);
    QPointer<LogView> watched(view);
    const auto atRest = [&] { return watched && watched->pendingWrites() == 0; };
    double pencil = 0;
    double edit = 0;
    double deletion = 0;
    double keystroke = 0;
    int round = 0;
    for (auto _ : state) {
        NoteRow* row = view->list()->rowAt(0);
        if (!row) {
            state.SkipWithError("the newest card is not in view");
            break;
        }
        pencil = std::max(pencil, longestStall([&] { row->editButton()->click(); }, [&] { return true; }));
        row = view->list()->rowAt(0);
        if (!row || !row->editor()->isVisible()) {
            state.SkipWithError("no editor opened");
            break;
        }
        row->editor()->setPlainText(QStringLiteral("edited in round %1").arg(round++));
        edit = std::max(edit, longestStall([&] { keyClick(row->editor(), Qt::Key_Return); }, atRest));

        row = view->list()->rowAt(1);
        if (!row)
            break;
        row->editButton()->click();
        QCoreApplication::processEvents();
        row = view->list()->rowAt(1);
        if (!row || !row->editor()->isVisible())
            break;
        row->editor()->clear();
        deletion = std::max(deletion, longestStall([&] { keyClick(row->editor(), Qt::Key_Return); }, atRest));

        for (const auto& key : { Qt::Key_R, Qt::Key_E, Qt::Key_Backspace, Qt::Key_Backspace }) {
            // Until the list shows what the key finds, wherever the search ran.
            keystroke = std::max(keystroke,
                longestStall(
                    [&] { keyClick(view->searchField(), key); }, [&] { return watched && watched->isSettled(); }));
        }
    }
    state.counters["pencil_stall_ms"] = pencil;
    state.counters["edit_stall_ms"] = edit;
    state.counters["deletion_stall_ms"] = deletion;
    state.counters["keystroke_stall_ms"] = keystroke;
    host.reset();
    QCoreApplication::processEvents();
}

// The window open over the history; per iteration an edit saved with Return and, while that write is on its way, a
// pencil on the next card and its edit saved too; then a session stopped and its note saved (the stop card's, which
// the window takes in as a card). Each the event loop's longest stall: for the saves and the pencil, the turn of the
// loop that handles the key or the click (the writes go on meanwhile); for the stop card's note, from its write until
// the window is at rest again. `second_save_while_written` tells whether the first write was indeed still out. The
// second argument puts the stops among the sessions of the log or after all of them, as in `BM_NotesWindowStop`.
void BM_NotesWindowSaves(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    const bool amongThem = state.range(1) != 0;
    test::FakeClock clock(amongThem ? windowNow : h.tracker.allSessions().last().endedAt().addDays(1));
    TrackerCore tracker { clock, clock, h.settings };
    (void)tracker.allSessions();
    std::unique_ptr<QWidget> host;
    LogView* view = nullptr;
    (void)openMs(
        [&] {
            view = new LogView(LogView::Services { tracker, h.settings, clock, h.catalogue });
            return view;
        },
        LogView::idealWidth, LogView::idealHeight, host);
    settle(*view);
    QPointer<LogView> watched(view);
    const auto atRest = [&] { return watched && watched->isSettled(); };
    double save = 0;
    double pencilWhileWritten = 0;
    double saveWhileWritten = 0;
    double stopCardNote = 0;
    double whileWritten = 1;
    int round = 0;
    for (auto _ : state) {
        NoteRow* row = view->list()->rowAt(0);
        if (!row) {
            state.SkipWithError("the newest card is not in view");
            break;
        }
        row->editButton()->click();
        row = view->list()->rowAt(0);
        if (!row || !row->editor()->isVisible()) {
            state.SkipWithError("no editor opened");
            break;
        }
        row->editor()->setPlainText(QStringLiteral("first edit of round %1").arg(round));
        save = std::max(save, longestStall([&] { keyClick(row->editor(), Qt::Key_Return); }, [] { return true; }));
        if (view->pendingWrites() == 0)
            whileWritten = 0;
        pencilWhileWritten = std::max(pencilWhileWritten,
            longestStall([&] { view->list()->rowAt(1)->editButton()->click(); }, [] { return true; }));
        row = view->list()->rowAt(1);
        if (!row || !row->editor()->isVisible()) {
            state.SkipWithError("no second editor opened");
            break;
        }
        row->editor()->setPlainText(QStringLiteral("second edit of round %1").arg(round++));
        if (view->pendingWrites() == 0)
            whileWritten = 0;
        saveWhileWritten = std::max(
            saveWhileWritten, longestStall([&] { keyClick(row->editor(), Qt::Key_Return); }, [&] { return true; }));
        settle(*view);

        clock.advance(3600);
        if (!tracker.start(h.catalogue.skills().front(), 0)) {
            state.SkipWithError("no session started");
            break;
        }
        clock.advance(25 * 60);
        const std::optional<Session> stopped = tracker.stop();
        if (!stopped) {
            state.SkipWithError("no session stopped");
            break;
        }
        settle(*view);
        QCoreApplication::processEvents();
        bool written = false;
        stopCardNote = std::max(stopCardNote,
            longestStall(
                [&] {
                    tracker.writeNote(TrackerCore::loggedLine(*stopped), QStringLiteral("the stop card's note"),
                        [&](const TrackerCore::NoteWrite&) { written = true; });
                },
                [&] { return written && atRest(); }, 10000));
    }
    state.counters["save_stall_ms"] = save;
    state.counters["pencil_while_written_stall_ms"] = pencilWhileWritten;
    state.counters["save_while_written_stall_ms"] = saveWhileWritten;
    state.counters["second_save_while_written"] = whileWritten;
    state.counters["stop_card_note_after_edits_stall_ms"] = stopCardNote;
    host.reset();
    QCoreApplication::processEvents();
}

// The window open over the history, and per iteration: a session stopped with a note typed on its card (the window
// reads the history again), a word of that note searched for, then Escape in the search field. The event loop's
// longest stall from Escape until every note shows and the window is at rest, and whether every note showed at
// once, as the key was handled (1) or only later (0).
void BM_NotesWindowClearedSearch(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    std::unique_ptr<QWidget> host;
    LogView* view = nullptr;
    (void)openNotesMs(h, host, view);
    settle(*view);
    QPointer<LogView> watched(view);
    double search = 0;
    double cleared = 0;
    double atOnce = 1;
    for (auto _ : state) {
        if (!h.tracker.start(h.catalogue.skills().front(), 0)) {
            state.SkipWithError("no session started");
            break;
        }
        h.clock.advance(25 * 60);
        const std::optional<Session> stopped = h.tracker.stop();
        if (!stopped) {
            state.SkipWithError("no session stopped");
            break;
        }
        bool written = false;
        h.tracker.writeNote(TrackerCore::loggedLine(*stopped), QStringLiteral("sorted the quokka invoices"),
            [&](const TrackerCore::NoteWrite&) { written = true; });
        while (!written || !watched->isSettled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const char key : QByteArrayLiteral("quokka")) {
            search = std::max(search,
                longestStall([&] { keyClick(view->searchField(), Qt::Key_A + (key - 'a')); },
                    [&] { return watched && watched->isSettled(); }));
        }
        const qsizetype notes = view->all().size();
        cleared = std::max(cleared,
            longestStall(
                [&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(view->searchField(), &press);
                    if (view->visible().size() != notes)
                        atOnce = 0;
                },
                [&] { return watched && watched->isSettled() && watched->visible().size() == notes; }, 600000));
    }
    state.counters["search_stall_ms"] = search;
    state.counters["cleared_search_stall_ms"] = cleared;
    state.counters["cleared_shows_all_at_once"] = atOnce;
    host.reset();
    QCoreApplication::processEvents();
}

// A session stopped (the hot key's stop: a line without a note) with the window open over the history, from the stop
// to the window at rest again: the event loop's longest stall, with the median over the iterations. The second
// argument puts the stops among the sessions of the log (it holds sessions dated later, as a clock once set ahead or a
// log from another computer leaves it) or after all of them.
void BM_NotesWindowStop(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    const bool amongThem = state.range(1) != 0;
    // The generated log runs far beyond today: after all of it, or today, among them.
    test::FakeClock clock(amongThem ? windowNow : h.tracker.allSessions().last().endedAt().addDays(1));
    TrackerCore tracker { clock, clock, h.settings };
    (void)tracker.allSessions();
    std::unique_ptr<QWidget> host;
    LogView* view = nullptr;
    (void)openMs(
        [&] {
            view = new LogView(LogView::Services { tracker, h.settings, clock, h.catalogue });
            return view;
        },
        LogView::idealWidth, LogView::idealHeight, host);
    settle(*view);
    const Skill skill = h.catalogue.by(QStringLiteral("building"));
    std::vector<double> stalls;
    for (auto _ : state) {
        clock.advance(3600);
        if (!tracker.start(skill, 0)) {
            state.SkipWithError("could not start");
            break;
        }
        clock.advance(25 * 60);
        tracker.drainPendingIO();
        QCoreApplication::processEvents();
        bool stopped = false;
        stalls.push_back(longestStall(
            [&] { stopped = tracker.stop(StopReason::hotKey).has_value(); }, [&] { return view->isSettled(); }, 10000));
        if (!stopped) {
            state.SkipWithError("could not stop");
            break;
        }
    }
    std::sort(stalls.begin(), stalls.end());
    state.counters["stop_stall_ms"] = stalls.empty() ? 0.0 : stalls.back();
    state.counters["stop_stall_median_ms"] = stalls.empty() ? 0.0 : stalls[stalls.size() / 2];
    host.reset();
    QCoreApplication::processEvents();
}

// The process's resident memory in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// What "Your notes" adds to the process: open (until the search's index is back), after three edits, and once the
// window is closed and the freed memory handed back, each beside the figure before the first opening.
void BM_NotesWindowMemory(benchmark::State& state)
{
    if (!bench::widgetApplicationAtHome()) {
        state.SkipWithError("needs a widget application: run with --benchmark_filter=Notes");
        return;
    }
    History h(state);
    {
        // The launch figure is taken once a first window came and went ("Your hours" here; the panel, in the
        // application, on the way to "Your notes"): what the first window of a process loads for good (fonts,
        // glyphs) is not the notes window's.
        std::unique_ptr<QWidget> host;
        (void)openMs(
            [&] {
                return new DashboardView(DashboardController::Services { h.tracker, h.settings, h.clock, h.catalogue,
                                             [] { return QString(); } },
                    DashboardActions {});
            },
            416, 720, host);
        closeWindow(host);
    }
    QCoreApplication::processEvents();
    ::malloc_trim(0);
    const double launch = residentMiB();
    std::vector<double> closedAfter;
    double opened = 0;
    double edited = 0;
    double closed = 0;
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<QWidget> host;
        LogView* view = nullptr;
        (void)openNotesMs(h, host, view);
        settle(*view);
        opened = std::max(opened, residentMiB() - launch);
        const double beforeEdits = residentMiB();
        for (int edit = 0; edit < 3; ++edit) {
            view->beginEdit(0);
            NoteRow* row = view->list()->rowAt(0);
            if (!row)
                break;
            row->editor()->setPlainText(QStringLiteral("memory edit %1").arg(round++));
            view->commitEdit(0);
            settle(*view);
        }
        QCoreApplication::processEvents();
        ::malloc_trim(0);
        edited = std::max(edited, residentMiB() - beforeEdits);
        closeWindow(host);
        closed = std::max(closed, residentMiB() - launch);
        closedAfter.push_back(residentMiB() - launch);
    }
    // What the first window of the process leaves for good (the fonts and glyphs it loaded) is no longer there
    // to take after the second.
    state.counters["closed_growth_after_first_mib"] = closedAfter.back() - closedAfter.front();
    state.counters["open_added_mib"] = opened;
    state.counters["three_edits_added_mib"] = edited;
    state.counters["closed_above_launch_mib"] = closed;
}

} // namespace

BENCHMARK(BM_NotesWindowMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NotesBesideHoursOpen)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_NotesWindowClearedSearch)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_NotesWindowStalls)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NotesWindowSaves)
    ->Args({ 100000, 0 })
    ->Args({ 100000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_NotesWindowStop)
    ->Args({ 100000, 0 })
    ->Args({ 100000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
