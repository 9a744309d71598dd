#include "tracking/SessionLog.h"
#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
};

QDateTime historyAt(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute), QTimeZone::utc());
}

Session historySession(QDateTime start, QDateTime end, const QString& note = {})
{
    return Session(
        QUuid::createUuid(), QStringLiteral("building"), start, end, start.secsTo(end), note, Session::sourceMacApp);
}

QByteArray historyLine(const Session& s)
{
    return *TrackerJson::encode(s) + '\n';
}

QString historyLogPath()
{
    return AppPaths::sessionsFile();
}

QByteArray readHistoryLog()
{
    QFile file(historyLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes in place (same file, truncated first), as an editor that saves over the file does.
void overwrite(const QByteArray& bytes)
{
    QFile file(historyLogPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Another process appending, as a sync tool or a second writer would.
void appendFromOutside(const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(historyLogPath()).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// A new file put in the log's place in one step, as a restored backup or a synced copy arrives.
void replaceByRename(const QByteArray& bytes)
{
    const QString temporary = historyLogPath() + QStringLiteral(".incoming");
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(historyLogPath()).constData()), 0);
}

void expectSame(const Session& a, const Session& b)
{
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.skillId(), b.skillId());
    EXPECT_EQ(a.startedAtMSecs(), b.startedAtMSecs());
    EXPECT_EQ(a.endedAtMSecs(), b.endedAtMSecs());
    EXPECT_EQ(a.activeSeconds(), b.activeSeconds());
    EXPECT_EQ(a.noteUtf8(), b.noteUtf8());
    EXPECT_EQ(a.source(), b.source());
}

void expectSame(const SessionHistory& held, const SessionHistory& read)
{
    ASSERT_EQ(held.size(), read.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        expectSame(held[i], read[i]);
        // Where each line lies, which a change of one line relies on to find it.
        const auto heldPlace = held[i].linePlace();
        const auto readPlace = read[i].linePlace();
        ASSERT_EQ(heldPlace.has_value(), readPlace.has_value());
        if (heldPlace) {
            EXPECT_EQ(heldPlace->offset, readPlace->offset);
            EXPECT_EQ(heldPlace->length, readPlace->length);
        }
    }
    EXPECT_EQ(held.unreadableCount(), read.unreadableCount());
}

// The tracker's history against a fresh read of the whole file by a log that has never seen it.
void expectMatchesTheFile(TrackerCore& tracker)
{
    SessionLog fresh;
    expectSame(tracker.allSessions(), fresh.history());
}

// Makes writes beyond `bytes` fail with EFBIG for the whole process, as a full disk would.
class HistoryFileSizeLimit {
public:
    explicit HistoryFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~HistoryFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

// The history never disagrees with the file: after every change, ours or anyone else's, it equals a fresh read.
TEST(SessionHistory, FollowsTheFileThroughEveryKindOfChange)
{
    Fixture f;
    const Session a = historySession(historyAt(6), historyAt(7), QString::fromUtf8("café"));
    const Session b = historySession(historyAt(7), historyAt(8));
    const Session c = historySession(historyAt(8), historyAt(9), QStringLiteral("tied end"));
    const Session d = historySession(historyAt(5), historyAt(9)); // the same end as c, later in the file
    const QByteArray original = historyLine(a) + historyLine(b) + "{garbage\n" + historyLine(c);
    overwrite(original);
    expectMatchesTheFile(f.tracker);
    const Session* buffer = f.tracker.allSessions().begin();

    struct Step {
        const char* what;
        std::function<void()> change;
        bool keepsTheBuffer = false; // served from the sessions already held, with nothing read again
    };
    const Step steps[] = {
        { "nothing changed", [] {}, true },
        { "our own append", [&] { ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, u"mine"_s)); }, true },
        { "our own append ending before others",
            [&] {
                f.clock.advance(-3 * 3600);
                ASSERT_TRUE(f.tracker.logManual(u"marketing"_s, 10, {}));
            } },
        { "a note edit", [&] { ASSERT_TRUE(f.tracker.updateNote(b.id(), u"edited"_s)); } },
        { "a deletion", [&] { ASSERT_TRUE(f.tracker.deleteSession(a.id())); } },
        { "a line and garbage appended by another process", [&] { appendFromOutside(historyLine(d) + "torn{\n"); },
            true },
        { "another process's line still being written", [&] { appendFromOutside(historyLine(a).left(40)); }, true },
        { "the same line finished", [&] { appendFromOutside(historyLine(a).mid(40)); } },
        { "our append after someone else's",
            [&] {
                appendFromOutside(historyLine(historySession(historyAt(1), historyAt(2))));
                ASSERT_TRUE(f.tracker.logManual(u"building"_s, 5, {}));
            } },
        { "a line removed in place", [&] { overwrite(readHistoryLog().replace(historyLine(c), QByteArray())); } },
        { "an edit in place that keeps the size",
            [&] {
                overwrite(readHistoryLog().replace("\"edited\"", "\"EDITED\""));
                // The file system's clock is coarser than a test: the edit is dated as a later one would be.
                const timespec times[2] = { { 0, UTIME_OMIT }, { time(nullptr) + 2, 0 } };
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(historyLogPath()).constData(), times, 0), 0);
            } },
        { "the file replaced by rename", [&] { replaceByRename(original + historyLine(d)); } },
        { "the file cut short mid-line",
            [&] { ASSERT_EQ(::truncate(QFile::encodeName(historyLogPath()).constData(), 300), 0); } },
        { "the file deleted", [&] { ASSERT_TRUE(QFile::remove(historyLogPath())); } },
        { "a backup restored", [&] { replaceByRename(original); } },
        { "our append to the restored file", [&] { ASSERT_TRUE(f.tracker.logManual(u"building"_s, 15, {})); } },
        { "the last session deleted",
            [&] {
                const SessionHistory all = f.tracker.allSessions();
                for (const Session& s : all)
                    ASSERT_TRUE(f.tracker.deleteSession(s.id()));
            } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const SessionHistory held = f.tracker.allSessions();
        if (step.keepsTheBuffer) {
            EXPECT_EQ(held.begin(), buffer);
        }
        buffer = held.begin();
        expectMatchesTheFile(f.tracker);
        EXPECT_EQ(f.tracker.dataWarning().has_value(), held.unreadableCount() > 0);
    }
    EXPECT_EQ(readHistoryLog(), "{garbage\n");
}

// A change of one line copies the rest of the file around it: every other byte stays, the places of the lines after
// it move, and the next change finds its line where the history says, also after appends and removals.
TEST(SessionHistory, ChangesOfOneLineKeepEveryOtherByte)
{
    Fixture f;
    QList<Session> lines;
    for (int hour = 1; hour <= 8; ++hour)
        lines.append(historySession(historyAt(hour), historyAt(hour, 30), hour % 2 ? QStringLiteral("n") : QString()));
    const auto bytesOf = [&] {
        QByteArray bytes;
        for (const Session& s : lines)
            bytes += historyLine(s);
        return bytes;
    };
    overwrite(bytesOf());
    expectMatchesTheFile(f.tracker);
    // The line as the history holds it, named as a window names it.
    const auto edit = [&](qsizetype index, const QString& note) {
        const Session& target = lines[index];
        std::optional<TrackerCore::LogChange> outcome;
        f.tracker.updateNote(SessionRef::of(target, 0), note, [&](TrackerCore::LogChange change) { outcome = change; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        ASSERT_EQ(*outcome, TrackerCore::LogChange::changed);
        lines[index] = target.withNote(note);
    };
    const auto remove = [&](qsizetype index) {
        ASSERT_TRUE(f.tracker.deleteSession(lines[index].id()));
        lines.removeAt(index);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "a longer note in the middle", [&] { edit(3, QString(300, u'm')); } },
        { "a shorter note before it", [&] { edit(1, QString()); } },
        { "the first line", [&] { edit(0, QString::fromUtf8("première ligne")); } },
        { "the last line", [&] { edit(lines.size() - 1, QStringLiteral("last")); } },
        { "after the lines that moved", [&] { edit(5, QStringLiteral("five")); } },
        { "a removal in the middle", [&] { remove(2); } },
        { "the first line removed", [&] { remove(0); } },
        { "the last line removed", [&] { remove(lines.size() - 1); } },
        { "the last line after our append",
            [&] {
                ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, u"appended"_s));
                const SessionHistory all = f.tracker.allSessions();
                lines.append(
                    *std::find_if(all.begin(), all.end(), [](const Session& s) { return s.note() == u"appended"_s; }));
                edit(lines.size() - 1, QStringLiteral("appended, then edited"));
            } },
        { "a line after another program's append",
            [&] {
                const Session theirs = historySession(historyAt(20), historyAt(21), QStringLiteral("theirs"));
                appendFromOutside(historyLine(theirs));
                lines.append(theirs);
                edit(0, QStringLiteral("before theirs"));
                edit(lines.size() - 1, QStringLiteral("theirs, edited here"));
            } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(readHistoryLog(), bytesOf());
        expectMatchesTheFile(f.tracker);
    }
    // An append by another program after our last change is still read as an append.
    const Session later = historySession(historyAt(22), historyAt(23));
    appendFromOutside(historyLine(later));
    lines.append(later);
    EXPECT_EQ(f.tracker.allSessions().last().id(), later.id());
    expectMatchesTheFile(f.tracker);
    EXPECT_EQ(readHistoryLog(), bytesOf());
}

// Another program's append that lands while a change of one line is being written is kept, whether the change copies
// the file around the line or reads it through: the rewrite takes the file to its end, as it is then.
TEST(SessionHistory, AnAppendDuringAChangeOfOneLineIsKept)
{
    Fixture f;
    const Session first = historySession(historyAt(1), historyAt(2));
    const Session second = historySession(historyAt(3), historyAt(4));
    const Session theirs = historySession(historyAt(5), historyAt(6), QStringLiteral("theirs"));
    const struct {
        const char* what;
        QByteArray log; // the second line's end: as the tracker writes it (its place is used), or otherwise
    } cases[] = {
        { "the line found by its place", historyLine(first) + historyLine(second) },
        { "the file read through", historyLine(first) + historyLine(second).chopped(1) + "\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        overwrite(c.log);
        SessionLog log;
        ASSERT_EQ(log.history().size(), 2);
        // The change is made while the other program appends: between the file's first look and its copy.
        const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(first, 0), [&](const Session& s) {
            appendFromOutside(historyLine(theirs));
            return std::optional(s.withNote(QStringLiteral("edited")));
        });
        ASSERT_FALSE(result.error);
        ASSERT_TRUE(result.found);
        EXPECT_TRUE(readHistoryLog().endsWith(historyLine(theirs))) << readHistoryLog().toStdString();
        EXPECT_TRUE(readHistoryLog().startsWith(historyLine(first.withNote(QStringLiteral("edited")))));
        // The history takes the append in too.
        const SessionHistory after = log.history();
        ASSERT_EQ(after.size(), 3);
        EXPECT_EQ(after.last().id(), theirs.id());
        expectSame(after, SessionLog().history());
    }
}

// A history handed out is a snapshot: later appends, edits and deletions never show in it.
TEST(SessionHistory, AHistoryHandedOutNeverChanges)
{
    Fixture f;
    const Session a = historySession(historyAt(6), historyAt(7), QStringLiteral("first"));
    const Session b = historySession(historyAt(7), historyAt(8), QStringLiteral("second"));
    overwrite(historyLine(a) + historyLine(b));
    const SessionHistory before = f.tracker.allSessions();
    const QList<Session> copy = before.toList();

    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    ASSERT_TRUE(f.tracker.updateNote(a.id(), u"changed"_s));
    ASSERT_TRUE(f.tracker.deleteSession(b.id()));
    appendFromOutside(historyLine(historySession(historyAt(1), historyAt(2))));

    ASSERT_EQ(before.size(), copy.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        expectSame(before[i], copy[i]);
    const SessionHistory after = f.tracker.allSessions();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].note(), u"changed"_s);
}

// A write that fails leaves the history exactly as it was, and the file too.
TEST(SessionHistory, AFailedWriteLeavesTheHistoryAsItWas)
{
    Fixture f;
    const Session tooLong(QUuid::createUuid(), QStringLiteral("building"), historyAt(0), historyAt(0).addSecs(700000),
        700000, {}, Session::sourceMacApp);
    const Session a = historySession(historyAt(7), historyAt(8));
    const QByteArray file = historyLine(tooLong) + historyLine(a);
    overwrite(file);
    const SessionHistory before = f.tracker.allSessions();

    const struct {
        const char* what;
        std::function<bool()> write;
    } writes[] = {
        { "an append cut short",
            [&] {
                HistoryFileSizeLimit limit(static_cast<rlim_t>(file.size() + 20));
                return f.tracker.logManual(u"building"_s, 30, u"cut"_s);
            } },
        { "a replacement that breaks the rules", [&] { return f.tracker.updateNote(tooLong.id(), u"note"_s); } },
        { "a rewrite cut short",
            [&] {
                HistoryFileSizeLimit limit(static_cast<rlim_t>(file.size() / 2));
                return f.tracker.updateNote(a.id(), u"note"_s);
            } },
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_FALSE(w.write());
        EXPECT_TRUE(f.tracker.storageError());
        expectSame(f.tracker.allSessions(), before);
        EXPECT_EQ(readHistoryLog(), file);
    }
}

// A note edit that fails says why, in the storage error, rather than failing as if the session were gone.
TEST(SessionHistory, AFailedNoteEditNamesTheFileAndTheReason)
{
    {
        Fixture f;
        ASSERT_EQ(
            ::mkdir(QFile::encodeName(historyLogPath()).constData(), 0700), 0); // a folder where the log should be
        EXPECT_TRUE(f.tracker.allSessions().isEmpty());
        EXPECT_FALSE(f.tracker.updateNote(QUuid::createUuid(), u"note"_s));
        ASSERT_TRUE(f.tracker.storageError());
        EXPECT_TRUE(
            f.tracker.storageError()->contains(QStringLiteral("something other than a file stands at sessions.jsonl")))
            << f.tracker.storageError()->toStdString();
        ASSERT_EQ(::rmdir(QFile::encodeName(historyLogPath()).constData()), 0);
    }
    // A log the user may not read.
    const Session a = historySession(historyAt(7), historyAt(8));
    overwrite(historyLine(a));
    ASSERT_EQ(::chmod(QFile::encodeName(historyLogPath()).constData(), 0), 0);
    const int outcome = test::runUnprivileged([&] {
        SessionLog log;
        const SessionLog::RewriteResult result = log.rewrite(
            SessionRef::byId(a.id()), [](const Session& s) { return std::optional(s.withNote(QStringLiteral("x"))); });
        if (!result.error)
            return 1;
        return result.error->description == QStringLiteral("sessions.jsonl: ") + qt_error_string(EACCES) ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);
}

// A rewrite that read the whole log and copied it beside it, but found its line changed elsewhere or gone, shows that
// the log can be read and written again: the failure the log itself gave (a write, or the read at launch) goes, as
// after a write that went through. A failure that still holds stays: the marker's, an id on two lines, and any where
// the rewrite found no log at all.
TEST(SessionHistory, ARewriteThatReadTheWholeLogTakesAwayOnlyTheLogsOwnFailure)
{
    const QString log = historyLogPath();
    const QString aside = log + u".aside"_s;
    const Session a = historySession(historyAt(7), historyAt(8), u"before"_s);
    const Session changed = a.withNote(u"theirs"_s);
    const Skill building(u"building"_s, u"Building"_s, 0x7A78FF);
    const auto folderInPlace = [&] {
        ASSERT_TRUE(QFile::rename(log, aside));
        ASSERT_TRUE(QDir().mkpath(log + u"/inside"_s));
    };
    const auto fileBack = [&] {
        ASSERT_TRUE(QDir(log).removeRecursively());
        ASSERT_TRUE(QFile::rename(aside, log));
    };
    enum class Finds { gone, changedElsewhere, noLog };
    const struct {
        const char* what;
        std::function<void(TrackerCore&)> fail; // leaves the storage error set and the log as it was
        Finds finds;
        bool clears;
    } cases[] = {
        { "a failed write of the log, then its line gone",
            [&](TrackerCore& tracker) {
                folderInPlace();
                EXPECT_FALSE(tracker.updateNote(a.id(), u"x"_s));
                fileBack();
            },
            Finds::gone, true },
        { "a failed write of the log, then its note changed elsewhere",
            [&](TrackerCore& tracker) {
                folderInPlace();
                EXPECT_FALSE(tracker.updateNote(a.id(), u"x"_s));
                fileBack();
            },
            Finds::changedElsewhere, true },
        { "the log unreadable at launch, then its line gone",
            [&](TrackerCore& tracker) {
                folderInPlace();
                tracker.checkLogReadable();
                ASSERT_TRUE(test::waitUntil([&] { return tracker.storageError().has_value(); }));
                fileBack();
            },
            Finds::gone, true },
        { "a failed write of the log, then no log at all",
            [&](TrackerCore& tracker) {
                folderInPlace();
                EXPECT_FALSE(tracker.updateNote(a.id(), u"x"_s));
                ASSERT_TRUE(QDir(log).removeRecursively());
            },
            Finds::noLog, false },
        { "a failed marker write",
            [&](TrackerCore& tracker) {
                ASSERT_TRUE(QDir().mkpath(AppPaths::openSessionMarker() + u"/inside"_s));
                ASSERT_TRUE(tracker.start(building, 0));
                tracker.drainPendingIO();
                ASSERT_TRUE(test::waitUntil([&] { return tracker.storageError().has_value(); }));
            },
            Finds::gone, false },
        { "an id on two lines",
            [&](TrackerCore& tracker) {
                overwrite(historyLine(a) + historyLine(a.withNote(u"twin"_s)));
                (void)tracker.allSessions();
                EXPECT_FALSE(tracker.updateNote(a.id(), u"x"_s));
            },
            Finds::gone, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        overwrite(historyLine(a));
        Fixture f;
        ASSERT_EQ(f.tracker.allSessions().size(), 1);
        c.fail(f.tracker);
        const std::optional<QString> failure = f.tracker.storageError();
        ASSERT_TRUE(failure);

        QSignalSpy changes(&f.tracker, &TrackerCore::storageErrorChanged);
        switch (c.finds) {
        case Finds::gone:
            EXPECT_FALSE(f.tracker.updateNote(QUuid::createUuid(), u"x"_s));
            break;
        case Finds::changedElsewhere: {
            overwrite(historyLine(changed));
            std::optional<TrackerCore::LogChange> outcome;
            f.tracker.writeNote(SessionRef::of(a, 0), u"mine"_s,
                [&](const TrackerCore::NoteWrite& written) { outcome = written.change; });
            ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
            EXPECT_EQ(outcome, TrackerCore::LogChange::changedElsewhere);
            EXPECT_EQ(readHistoryLog(), historyLine(changed)) << "their note is not written over";
            break;
        }
        case Finds::noLog:
            EXPECT_FALSE(f.tracker.updateNote(a.id(), u"x"_s));
            break;
        }
        const std::string shown = f.tracker.storageError().value_or(u"<none>"_s).toStdString();
        EXPECT_EQ(shown, c.clears ? "<none>" : failure->toStdString());
        EXPECT_EQ(changes.size(), c.clears ? 1 : 0);
        if (f.tracker.state() != TrackerState::idle)
            f.tracker.discardOpenSessionForErase();
        f.tracker.drainPendingIO();
        QDir(AppPaths::openSessionMarker()).removeRecursively();
        QFile::remove(AppPaths::openSessionMarker());
    }
}

// The first read runs off the main thread at launch and announces itself once; later readers find it in memory.
TEST(SessionHistory, TheFirstReadHappensOnTheQueueAtLaunch)
{
    Fixture f;
    overwrite(historyLine(historySession(historyAt(7), historyAt(8))) + "garbage\n");
    QSignalSpy loaded(&f.tracker, &TrackerCore::historyLoaded);
    f.tracker.loadHistory();
    ASSERT_TRUE(test::waitUntil([&] { return loaded.size() == 1; }));
    EXPECT_TRUE(f.tracker.isHistoryLoaded());
    const SessionHistory first = f.tracker.allSessions();
    EXPECT_EQ(first.size(), 1);
    EXPECT_EQ(first.unreadableCount(), 1);
    EXPECT_TRUE(f.tracker.dataWarning());
    EXPECT_EQ(f.tracker.allSessions().begin(), first.begin());
    test::processEvents();
    EXPECT_EQ(loaded.size(), 1);
}

// A large log is read in parts on several threads; the history must be the one a plain pass with the strict
// decoder gives: the same sessions in the same order, ties and unreadable lines included, wherever the borders
// between the parts fall (each number of parts puts them elsewhere in this small log) and however many pieces the
// threads take.
TEST(SessionHistory, ALogReadInPartsReadsAsOnePassOfTheStrictDecoderWould)
{
    QByteArray log;
    const QByteArray breaks[] = { "\n", "\r\n", "\n\n", "\xE2\x80\xA8", "\r", "\n\r\n" };
    for (int i = 0; i < 160; ++i) {
        // Ends go back now and then, and repeat, so the order is not the file's.
        const QDateTime end = historyAt(0).addSecs(600 * (i % 7 == 0 ? i / 2 : i));
        const QString note = QString::fromUtf8(i % 3 ? "caf\u00e9 \"quoted\" \U0001F680 " : "plain ").repeated(i % 5);
        log += *TrackerJson::encode(historySession(end.addSecs(-300), end, note));
        if (i % 11 == 0)
            log += "\n{\"damaged\":\xC3";
        log += breaks[i % 6];
    }
    log += historyLine(historySession(historyAt(1), historyAt(2))).chopped(1); // the last line without its line feed
    overwrite(log);

    std::vector<Session> expected;
    qsizetype unreadable = 0;
    for (const QByteArrayView piece : splitLogLines(log)) {
        const auto decoded = TrackerJson::decodeSession(piece);
        if (decoded && SessionRules::isValid(*decoded))
            expected.push_back(*decoded);
        else
            ++unreadable;
    }
    std::stable_sort(expected.begin(), expected.end(),
        [](const Session& a, const Session& b) { return a.endedAtMSecs() < b.endedAtMSecs(); });
    ASSERT_GT(unreadable, 0);

    // A piece per thread; then pieces of a few lines to a single byte's share, many more than the threads, which
    // finish out of order and wait for the earlier ones to be gathered.
    const SessionLog::Parts splits[]
        = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 5 }, { 0, 8 }, { 0, 13 }, { 0, 2, 700 }, { 0, 3, 97 }, { 0, 4, 1 } };
    for (const SessionLog::Parts& split : splits) {
        SCOPED_TRACE(testing::Message() << split.threads << " threads, pieces of " << split.piece);
        SessionLog inParts(split);
        const SessionHistory history = inParts.history();
        ASSERT_EQ(history.size(), static_cast<qsizetype>(expected.size()));
        for (qsizetype i = 0; i < history.size(); ++i)
            expectSame(history[i], expected[static_cast<size_t>(i)]);
        EXPECT_EQ(history.unreadableCount(), unreadable);
    }
    // The default split leaves a log this small to one pass, with the same result.
    SessionLog plain;
    EXPECT_EQ(plain.history().size(), static_cast<qsizetype>(expected.size()));
}
