// The session log and the history the tracker holds: a cold read measured beside reading and splitting the
// same bytes, warm reads, an append beside appending and syncing the bare line, a stop with the stop card's figures,
// the heap the history holds, a note edit beside copying the log, and a launch that carries over a copy of the log
// another program held. Every figure must stay linear in the number of sessions.

#include "WidgetApplication.h"
#include "tracking/AppSettings.h"
#include "platform/Clock.h"
#include "tracking/SessionLineReader.h"
#include "tracking/Totals.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/SessionLog.h"
#include "tracking/TrackerCore.h"
#include "support/GeneratedLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace forvale;

namespace {

// The benchmark runner calls a benchmark several times; the log is made once for each size.
const QByteArray& cachedLog(qsizetype count)
{
    static QHash<qsizetype, QByteArray> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.insert(count, bench::generatedHistoryLog(count));
    return *it;
}

bool writeBenchmarkLog(benchmark::State& state)
{
    bench::temporaryHome();
    QFile file(AppPaths::sessionsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(cachedLog(state.range(0))) < 0) {
        state.SkipWithError("could not write the log");
        return false;
    }
    return true;
}

// Its steady time follows its wall clock, which never goes back here.
class SteppingClock final : public Clock, public SteadyClock {
public:
    qint64 elapsedMs() const override { return now().toMSecsSinceEpoch(); }
    QDateTime now() const override { return m_now; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    // After the last session of the generated logs, as now is after every logged session.
    QDateTime m_now = QDateTime(QDate(2100, 1, 4), QTime(9, 0), QTimeZone::utc());
};

struct Tracker {
    Tracker() { catalogue.load(tracker); }
    SteppingClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

// What every cold reading of the log is measured against: the file's bytes read and split into lines, in the
// same pieces of 1 MiB the tracker reads (one large buffer would add its page faults to the baseline).
void BM_ReadAndSplitLines(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    qsizetype lines = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(AppPaths::sessionsFile());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("could not read the log");
            break;
        }
        lines = 0;
        const auto count = [&](QByteArrayView) {
            ++lines;
            return true;
        };
        qsizetype carry = 0;
        for (;;) {
            const qint64 got = file.read(buffer.data() + carry, buffer.size() - carry);
            if (got <= 0)
                break;
            const qsizetype filled = carry + got;
            const qsizetype whole = QByteArrayView(buffer.constData(), filled).lastIndexOf('\n') + 1;
            forEachLogLine(QByteArrayView(buffer.constData(), whole), count);
            carry = filled - whole;
            std::memmove(buffer.data(), buffer.constData() + whole, static_cast<size_t>(carry));
        }
        forEachLogLine(QByteArrayView(buffer.constData(), carry), count);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetComplexityN(state.range(0));
}

// The first reading of the log by a tracker, as at launch: every line decoded into the history.
void BM_AllSessionsCold(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    SteppingClock clock;
    AppSettings settings;
    qsizetype read = 0;
    for (auto _ : state) {
        auto tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        SessionHistory sessions = tracker->allSessions();
        read = sessions.size();
        benchmark::DoNotOptimize(sessions.begin());
        // Letting go of the history is not part of reading it.
        state.PauseTiming();
        sessions = SessionHistory();
        tracker.reset();
        state.ResumeTiming();
    }
    state.counters["sessions"] = static_cast<double>(read);
    state.SetComplexityN(state.range(0));
}

// Every later reading: the file is unchanged, so only its state is checked.
void BM_AllSessionsWarm(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    (void)t.tracker.allSessions();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.tracker.allSessions().size());
    state.SetComplexityN(state.range(0));
}

// What every append is measured against: one line of the same size added to the log and synced to disk, as the
// log's own append does it, with nothing else around it.
void BM_AppendLineAndSync(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    const Session session(QUuid::createUuid(), QStringLiteral("building"),
        QDateTime(QDate(2100, 1, 4), QTime(9, 0), QTimeZone::utc()),
        QDateTime(QDate(2100, 1, 4), QTime(9, 25), QTimeZone::utc()), 25 * 60, QStringLiteral("one more"),
        Session::sourceManual);
    const QByteArray line = *TrackerJson::encode(session) + '\n';
    const QByteArray path = QFile::encodeName(AppPaths::sessionsFile());
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()
            || ::fsync(fd) != 0) {
            state.SkipWithError("could not append");
            break;
        }
        ::close(fd);
    }
    state.SetComplexityN(state.range(0));
}

// One session logged (written and synced to disk), then the history read.
void BM_AppendThenAllSessions(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    SessionHistory held = t.tracker.allSessions(); // a window holding the history meanwhile
    for (auto _ : state) {
        t.clock.advance(3600);
        if (!t.tracker.logManual(QStringLiteral("building"), 25, QStringLiteral("one more"))) {
            state.SkipWithError("could not append");
            break;
        }
        held = t.tracker.allSessions();
        benchmark::DoNotOptimize(held.size());
    }
    QCoreApplication::processEvents();
    state.SetComplexityN(state.range(0));
}

// The stop of a session as the application runs it: the line logged, the marker removed, then the stop card's
// figures (new hour dots, minutes carried towards the next one, first session or not) from the history.
void BM_StopWithCardFigures(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    (void)t.tracker.allSessions();
    const Skill skill = t.catalogue.by(QStringLiteral("building"));
    for (auto _ : state) {
        state.PauseTiming();
        t.clock.advance(3600);
        t.tracker.start(skill, 0);
        t.clock.advance(25 * 60);
        t.tracker.drainPendingIO();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        const std::optional<Session> stopped = t.tracker.stop();
        if (!stopped) {
            state.SkipWithError("could not stop");
            break;
        }
        const SessionHistory all = t.tracker.allSessions();
        const QDateTime now = t.clock.now();
        qint64 counted = 0;
        for (const Session& session : all) {
            if (Totals::countsInTotals(session, now))
                counted += session.activeSeconds();
        }
        const qsizetype newHours = Totals::hourDotCount(all, now) - Totals::hourDotCount(all, now, stopped->id());
        benchmark::DoNotOptimize(newHours + counted % 3600 + (all.size() == 1 ? 1 : 0));
    }
    state.SetComplexityN(state.range(0));
}

// Another program appends a line (open, write, close, as a logger or a second computer's sync does), then the history
// is read: only the new line is read on the caller's path, the bytes before it hashed again off it.
void BM_AllSessionsAfterOthersAppend(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    SessionHistory held = t.tracker.allSessions(); // a window holding the history meanwhile
    const QByteArray path = QFile::encodeName(AppPaths::sessionsFile());
    QDateTime start(QDate(2900, 1, 4), QTime(9, 0), QTimeZone::utc());
    for (auto _ : state) {
        state.PauseTiming();
        start = start.addSecs(3600);
        const Session session(QUuid::createUuid(), QStringLiteral("building"), start, start.addSecs(25 * 60), 25 * 60,
            QStringLiteral("from elsewhere"), Session::sourceManual);
        const QByteArray line = *TrackerJson::encode(session) + '\n';
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size();
        if (fd >= 0)
            ::close(fd);
        if (!written) {
            state.SkipWithError("could not append");
            break;
        }
        state.ResumeTiming();
        held = t.tracker.allSessions();
        benchmark::DoNotOptimize(held.size());
    }
    state.SetComplexityN(state.range(0));
}

// A hard link made to the log and taken away again (a backup's copy by links): only the file's change time changes,
// which costs the next read no bytes of the file on the caller's path.
void BM_AllSessionsAfterALink(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    SessionHistory held = t.tracker.allSessions();
    const QByteArray path = QFile::encodeName(AppPaths::sessionsFile());
    const QByteArray linked = path + ".link";
    for (auto _ : state) {
        state.PauseTiming();
        if (::link(path.constData(), linked.constData()) != 0 || ::unlink(linked.constData()) != 0) {
            state.SkipWithError("could not link");
            break;
        }
        state.ResumeTiming();
        held = t.tracker.allSessions();
        benchmark::DoNotOptimize(held.size());
    }
    state.SetComplexityN(state.range(0));
}

// The heap a loaded history holds, in MiB (a counter; the time is that of a cold read).
void BM_HistoryHeap(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    double held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        Tracker t;
        const SessionHistory sessions = t.tracker.allSessions();
        held = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(sessions.begin());
    }
    state.counters["heapMiB"] = held;
}

// One note edit through the tracker, from the request to its outcome on the main thread, while a window holds the
// history as "Your notes" does: a line in the middle of the log, its note changing length from edit to edit. What it
// is held to is the yardstick below (within twice its time).
void BM_NoteEditOfOneLine(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    SessionHistory held = t.tracker.allSessions();
    Session current = held[held.size() / 2];
    int round = 0;
    for (auto _ : state) {
        const QString note = QStringLiteral("edit").repeated(1 + round % 7);
        std::optional<TrackerCore::LogChange> outcome;
        t.tracker.updateNote(
            SessionRef::of(current, 0), note, [&outcome](TrackerCore::LogChange change) { outcome = change; });
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (*outcome != TrackerCore::LogChange::changed) {
            state.SkipWithError("the edit was not made");
            break;
        }
        state.PauseTiming();
        current = current.withNote(note);
        held = t.tracker.allSessions(); // the window's reload
        ++round;
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// A note edit of the newest line right after another program appended a line (a logger, another computer's stops),
// each round, and the tracker's next read; `laidOut` 0 ends the log's first line with a carriage return as well, so
// the edit cannot find its line by its place and reads every line.
void BM_NoteEditAfterOthersAppend(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    if (state.range(1) == 0) {
        QFile file(AppPaths::sessionsFile());
        QByteArray bytes = cachedLog(state.range(0));
        bytes.insert(bytes.indexOf('\n'), '\r');
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0) {
            state.SkipWithError("could not write the log");
            return;
        }
    }
    Tracker t;
    Session current = t.tracker.allSessions().last();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(AppPaths::sessionsFile());
            const Session other(QUuid::createUuid(), QStringLiteral("building"), current.endedAt().addSecs(60 * round),
                current.endedAt().addSecs(60 * round + 30), 30, QString(), Session::sourceManual);
            if (!file.open(QIODevice::Append) || file.write(*TrackerJson::encode(other) + '\n') < 0)
                state.SkipWithError("the other program's append failed");
        }
        const QString note = QStringLiteral("edit").repeated(1 + round % 7);
        state.ResumeTiming();
        std::optional<TrackerCore::LogChange> outcome;
        t.tracker.updateNote(
            SessionRef::of(current, 0), note, [&outcome](TrackerCore::LogChange change) { outcome = change; });
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (*outcome != TrackerCore::LogChange::changed) {
            state.SkipWithError("the edit was not made");
            break;
        }
        (void)t.tracker.allSessions();
        current = current.withNote(note);
        ++round;
    }
}

// A stop's append while a note edit of a line in the middle of the log is being written: how long the append takes
// (the edit's copy runs beside it; the append waits for the edit's short steps at most).
void BM_AppendBesideANoteEdit(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    Tracker t;
    const SessionHistory held = t.tracker.allSessions();
    Session current = held[held.size() / 2];
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString note = QStringLiteral("edit").repeated(1 + round % 7);
        std::optional<TrackerCore::LogChange> outcome;
        t.tracker.updateNote(
            SessionRef::of(current, 0), note, [&outcome](TrackerCore::LogChange change) { outcome = change; });
        // Well inside the edit's copy, which takes tens of milliseconds at these sizes.
        QThread::msleep(3);
        state.ResumeTiming();
        if (!t.tracker.logManual(QStringLiteral("building"), 1, {}))
            state.SkipWithError("the append failed");
        state.PauseTiming();
        while (!outcome)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (*outcome != TrackerCore::LogChange::changed)
            state.SkipWithError("the edit was not made");
        current = current.withNote(note);
        ++round;
        state.ResumeTiming();
    }
}

// The yardstick of a rewrite: the log copied in pieces of 1 MiB to a new file, synced and renamed.
void BM_LogCopiedAndSynced(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return;
    const QByteArray from = QFile::encodeName(AppPaths::sessionsFile());
    const QByteArray to = from + ".copy";
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (ssize_t got; (got = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()))) > 0;) {
            if (::write(out, buffer.constData(), static_cast<size_t>(got)) != got)
                state.SkipWithError("could not write the copy");
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
        ::rename(to.constData(), (from + ".copied").constData());
    }
    ::unlink((from + ".copied").constData());
    state.SetComplexityN(state.range(0));
}

// A launch after a kill while another program held a copy of the log: the log of so many sessions, and beside it the
// copy with as many lines again that the log does not hold yet, which the launch carries over. The copy's hidden name
// tells how far it was carried.
bool writeLogAndCopy(benchmark::State& state)
{
    if (!writeBenchmarkLog(state))
        return false;
    static QHash<qsizetype, QByteArray> others;
    const qsizetype count = state.range(0);
    if (!others.contains(count))
        others.insert(count, bench::generatedHistoryLog(count));
    const QByteArray& log = cachedLog(count);
    QFile copy(QFileInfo(AppPaths::sessionsFile()).absolutePath()
        + QStringLiteral("/.sessions.jsonl.replaced-%1-6F0C1E2A-1B2C-4D3E-8F4A-5B6C7D8E9F00").arg(log.size()));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(log) < 0
        || copy.write(others.value(count)) < 0) {
        state.SkipWithError("could not write the copy");
        return false;
    }
    return true;
}

// The launch's first call of the log with such a copy beside it: the copy's lines carried over and the history read.
void BM_FirstCallWithACopy(benchmark::State& state)
{
    std::unique_ptr<SessionLog> log;
    for (auto _ : state) {
        state.PauseTiming();
        log.reset();
        if (!writeLogAndCopy(state))
            return;
        state.ResumeTiming();
        log = std::make_unique<SessionLog>();
        benchmark::DoNotOptimize(log->history().size());
    }
    state.SetComplexityN(state.range(0));
}

// A stop at that launch, as the hot key makes it right after the application came up: how long its append takes.
void BM_StopAtALaunchWithACopy(benchmark::State& state)
{
    std::unique_ptr<Tracker> t;
    for (auto _ : state) {
        state.PauseTiming();
        t.reset();
        if (!writeLogAndCopy(state))
            return;
        t = std::make_unique<Tracker>();
        t->tracker.loadHistory();
        state.ResumeTiming();
        if (!t->tracker.logManual(QStringLiteral("building"), 1, {}))
            state.SkipWithError("the append failed");
    }
}

} // namespace

#define LOG_SIZES                                                                                                      \
    ->Arg(10000)                                                                                                       \
        ->Arg(100000)                                                                                                  \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Complexity(benchmark::oN)                                                                                    \
        ->MeasureProcessCPUTime()                                                                                      \
        ->UseRealTime()

BENCHMARK(BM_ReadAndSplitLines) LOG_SIZES;
BENCHMARK(BM_AllSessionsCold) LOG_SIZES;
BENCHMARK(BM_AllSessionsWarm) LOG_SIZES;
BENCHMARK(BM_AppendLineAndSync) LOG_SIZES;
BENCHMARK(BM_AppendThenAllSessions) LOG_SIZES;
BENCHMARK(BM_StopWithCardFigures) LOG_SIZES;
BENCHMARK(BM_NoteEditOfOneLine) LOG_SIZES;
BENCHMARK(BM_LogCopiedAndSynced) LOG_SIZES;
BENCHMARK(BM_AppendBesideANoteEdit)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK(BM_NoteEditAfterOthersAppend)
    ->Args({ 100000, 1 })
    ->Args({ 100000, 0 })
    ->Args({ 1000000, 1 })
    ->Args({ 1000000, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_FirstCallWithACopy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StopAtALaunchWithACopy)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_HistoryHeap)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AllSessionsAfterOthersAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllSessionsAfterALink)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The decoding alone, from bytes in memory, one line at a time.
void BM_DecodeLines(benchmark::State& state)
{
    const QByteArray& log = cachedLog(state.range(0));
    for (auto _ : state) {
        SessionLineReader reader;
        qsizetype valid = 0;
        forEachLogLine(log, [&](QByteArrayView line) {
            const auto session = reader.read(line);
            valid += session && SessionRules::isValid(*session) ? 1 : 0;
            return true;
        });
        benchmark::DoNotOptimize(valid);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_DecodeLines)->Arg(10000)->Unit(benchmark::kMillisecond);
