#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/NoRoomLeft.h"
#include "support/TestEnvironment.h"
#include "tracking/SessionLog.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <future>
#include <thread>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

struct LogFixture {
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
};

QString logPath()
{
    return AppPaths::sessionsFile();
}

QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute), QTimeZone::utc());
}

Session session(QDateTime start, QDateTime end, const QString& note = {}, const QString& skillId = u"building"_s)
{
    return Session(QUuid::createUuid(), skillId, start, end, start.secsTo(end), note, Session::sourceMacApp);
}

QByteArray line(const Session& s)
{
    return *TrackerJson::encode(s);
}

void writeLog(const QByteArray& bytes)
{
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readLog()
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QUuid> idsOf(std::span<const Session> sessions)
{
    QList<QUuid> ids;
    for (const Session& s : sessions)
        ids << s.id();
    return ids;
}

unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Makes writes beyond `bytes` fail with EFBIG for the whole process (a full disk, as far as the writer can
// tell), so that a write stops part-way through a line.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

// Marks a file append-only: appends still work, but nobody, root included, can change its mode.
class AppendOnly {
public:
    explicit AppendOnly(const QString& path)
        : m_path(path)
    {
        m_isSet = setFlag(true);
    }
    ~AppendOnly()
    {
        if (m_isSet)
            setFlag(false);
    }
    bool isSet() const { return m_isSet; }

private:
    bool setFlag(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_isSet = false;
};

const QString oneUnreadable
    = QString::fromUtf8("1 unreadable session record is preserved in the export but excluded from totals.");
const QString twoUnreadable
    = QString::fromUtf8("2 unreadable session records are preserved in the export but excluded from totals.");

} // namespace

TEST(SessionLog, WarningTextsCountUnreadableRecords)
{
    EXPECT_EQ(TrackerCore::dataWarningText(1), oneUnreadable);
    EXPECT_EQ(TrackerCore::dataWarningText(2), twoUnreadable);
    EXPECT_EQ(TrackerCore::dataWarningText(0),
        QString::fromUtf8("0 unreadable session records are preserved in the export but excluded from totals."));
    EXPECT_EQ(TrackerCore::dataWarningText(12345),
        QString::fromUtf8("12345 unreadable session records are preserved in the export but excluded from totals."));
}

TEST(SessionLog, ReadsEveryValidLineAndCountsTheRest)
{
    const Session a = session(at(9), at(10));
    const Session b = session(at(8), at(9));
    const Session c = session(at(10), at(11));
    const Session invalid(QUuid::createUuid(), u"building"_s, at(9), at(10), 3600, {}, u"phone"_s);
    struct Case {
        const char* what;
        QByteArray file; // empty: no file
        QList<QUuid> expected;
        std::optional<QString> warning;
    };
    const Case cases[] = {
        { "no log", {}, {}, std::nullopt },
        { "line feeds", line(a) + '\n' + line(b) + '\n', { b.id(), a.id() }, std::nullopt },
        { "CR LF and no final break", line(a) + "\r\n" + line(b) + "\r\n" + line(c), { b.id(), a.id(), c.id() },
            std::nullopt },
        { "every other newline", line(a) + '\r' + line(b) + "\v" + line(c) + "\f\xC2\x85\xE2\x80\xA8\xE2\x80\xA9",
            { b.id(), a.id(), c.id() }, std::nullopt },
        { "blank lines are dropped, a line of spaces is counted", "\n\n" + line(a) + "\n\n   \n\t\n" + line(b) + "\n\n",
            { b.id(), a.id() }, twoUnreadable },
        { "garbage between good lines", line(a) + "\n{\"id\":\n" + line(b) + "\nnot json at all\n" + line(c) + '\n',
            { b.id(), a.id(), c.id() }, twoUnreadable },
        { "a decodable but invalid record", line(a) + '\n' + line(invalid) + '\n', { a.id() }, oneUnreadable },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        LogFixture f;
        QFile::remove(logPath());
        if (!each.file.isEmpty())
            writeLog(each.file);
        EXPECT_EQ(idsOf(f.tracker.allSessions()), each.expected);
        EXPECT_EQ(f.tracker.dataWarning(), each.warning);
        if (!each.file.isEmpty()) {
            EXPECT_EQ(readLog(), each.file); // reading never changes the file
        }
    }
}

TEST(SessionLog, ReadingSortsStablyByEndAndRefreshesTheWarning)
{
    LogFixture f;
    const Session late = session(at(9), at(12));
    const Session first = session(at(8), at(10));
    const Session second = session(at(9), at(10)); // same end as `first`, later in the file
    writeLog(line(late) + '\n' + line(first) + "\ngarbage\n" + line(second) + '\n');
    QSignalSpy warningChanged(&f.tracker, &TrackerCore::dataWarningChanged);

    EXPECT_EQ(idsOf(f.tracker.allSessions()), QList<QUuid>({ first.id(), second.id(), late.id() }));
    EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);
    f.tracker.allSessions();
    EXPECT_EQ(warningChanged.count(), 1);

    // Without unreadable lines the warning goes again.
    writeLog(line(late) + '\n');
    EXPECT_EQ(f.tracker.allSessions().size(), 1);
    EXPECT_EQ(f.tracker.dataWarning(), std::nullopt);
    EXPECT_EQ(warningChanged.count(), 2);
}

// One damaged byte costs its own line only: the line is unreadable like any other, counted in the warning and
// left in place, and every other line reads, can be edited and is joined by new ones.
TEST(SessionLog, BytesThatAreNotUtf8CostOnlyTheirLine)
{
    const Session before = session(at(7), at(8), QString::fromUtf8("café"));
    const Session after = session(at(9), at(10), QString::fromUtf8("naïve"));
    struct Case {
        const char* what;
        QByteArray damaged; // one line, or the end of the file
        bool atTheEnd = false;
    };
    const Case cases[] = {
        { "a stray byte in a note", line(session(at(8), at(9), u"x"_s)).replace("\"x\"", "\"\xFF\"") },
        { "a note's accented letter cut by a torn append",
            line(session(at(8), at(9), u"x"_s)).replace("\"x\"", "\"caf\xC3\""), false },
        { "an overlong form", line(session(at(8), at(9), u"x"_s)).replace("\"x\"", "\"\xC0\xAF\"") },
        { "an encoded surrogate", line(session(at(8), at(9), u"x"_s)).replace("\"x\"", "\"\xED\xA0\x80\"") },
        { "damage outside the strings", "\xFE\xFF" + line(session(at(8), at(9))) },
        { "a multibyte letter torn at the end of the file",
            R"({"activeSeconds":60,"note":"caf)"
            "\xC3",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f;
        QFile::remove(logPath());
        const QByteArray file = c.atTheEnd ? line(before) + '\n' + line(after) + '\n' + c.damaged
                                           : line(before) + '\n' + c.damaged + '\n' + line(after) + '\n';
        writeLog(file);
        EXPECT_EQ(idsOf(f.tracker.allSessions()), QList<QUuid>({ before.id(), after.id() }));
        EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);
        EXPECT_EQ(readLog(), file);

        ASSERT_TRUE(f.tracker.updateNote(after.id(), u"edited"_s));
        EXPECT_TRUE(readLog().contains(c.damaged));
        f.clock.advance(7200);
        ASSERT_TRUE(f.tracker.logManual(u"building"_s, 5, {}));
        const SessionHistory sessions = f.tracker.allSessions();
        ASSERT_EQ(sessions.size(), 3);
        EXPECT_EQ(sessions[1].note(), u"edited"_s);
        EXPECT_EQ(sessions[2].source(), Session::sourceManual);
        EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);
    }
}

TEST(SessionLog, LongLogsOfMultibyteTextReadWhole)
{
    LogFixture f;
    QByteArray log;
    QDateTime start = at(0);
    // Well over the piece the reader reads at a time, in two- and four-byte characters, so that pieces end
    // inside characters and inside lines; and one line longer than a piece.
    for (int i = 0; i < 4000; ++i) {
        const QString note = QString::fromUtf8(i % 2 ? "é" : "🚀").repeated(100 + i % 7);
        log += line(session(start, start.addSecs(60), note)) + '\n';
        start = start.addSecs(120);
        if (i == 2500)
            log += QByteArray(3 << 20, 'x') + '\n';
    }
    ASSERT_GT(log.size(), 4 << 20);
    writeLog(log);
    EXPECT_EQ(f.tracker.allSessions().size(), 4000);
    EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);

    log[log.size() - 5] = '\xFF';
    writeLog(log);
    EXPECT_EQ(f.tracker.allSessions().size(), 3999);
    EXPECT_EQ(f.tracker.dataWarning(), twoUnreadable);
}

TEST(SessionLog, ManualEntriesAreAppendedLineByLine)
{
    LogFixture f;
    EXPECT_TRUE(f.tracker.logManual(u"marketing"_s, 90, u"  drafted the launch post \n"_s));
    const QByteArray firstLine = readLog();
    ASSERT_TRUE(firstLine.endsWith('\n'));
    EXPECT_EQ(firstLine.count('\n'), 1);
    EXPECT_EQ(modeOf(logPath()), 0600);

    f.clock.advance(3600);
    EXPECT_TRUE(f.tracker.logManual(u"building"_s, 1000, QString(50, u' ') + QString(600, u'n') + u"\n "_s));
    EXPECT_TRUE(readLog().startsWith(firstLine)); // earlier bytes untouched

    const SessionHistory sessions = f.tracker.allSessions();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].note(), u"drafted the launch post"_s);
    EXPECT_EQ(sessions[0].activeSeconds(), 5400);
    EXPECT_EQ(sessions[0].startedAt(), at(7, 30));
    EXPECT_EQ(sessions[0].endedAt(), at(9));
    EXPECT_EQ(sessions[0].source(), Session::sourceManual);
    EXPECT_EQ(sessions[1].skillId(), u"building"_s);
    EXPECT_EQ(sessions[1].activeSeconds(), 57600); // capped at 16 hours
    EXPECT_EQ(sessions[1].endedAt(), at(10));
    EXPECT_EQ(sessions[1].startedAt(), at(10).addSecs(-57600));
    EXPECT_EQ(sessions[1].note(), QString(500, u'n'));
    EXPECT_EQ(f.tracker.storageError(), std::nullopt);
}

TEST(SessionLog, ManualEntriesRefuseNothingToLogWithoutAnError)
{
    LogFixture f;
    QSignalSpy changed(&f.tracker, &TrackerCore::changed);
    EXPECT_FALSE(f.tracker.logManual(u"building"_s, 0, {}));
    EXPECT_FALSE(f.tracker.logManual(u"building"_s, -5, {}));
    EXPECT_FALSE(f.tracker.logManual(u"deep work!"_s, 30, {})); // no skill could have this id
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_EQ(f.tracker.storageError(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SessionLog, AFailedAppendReportsAndLeavesTheLog)
{
    LogFixture f;
    ASSERT_TRUE(QDir().mkpath(logPath())); // a folder where the log should be
    EXPECT_FALSE(f.tracker.logManual(u"building"_s, 30, {}));
    ASSERT_TRUE(f.tracker.storageError());
    EXPECT_TRUE(f.tracker.storageError()->startsWith(QString::fromUtf8("Couldn’t save your hours")));
    EXPECT_TRUE(f.tracker.storageError()->contains(u"sessions.jsonl"_s)) << f.tracker.storageError()->toStdString();
    ASSERT_TRUE(QDir(logPath()).removeRecursively());

    EXPECT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    EXPECT_EQ(f.tracker.storageError(), std::nullopt);
}

TEST(SessionLog, AFailedAppendLeavesOneWarningNamingTheLogButNotTheNote)
{
    LogFixture f;
    ASSERT_TRUE(QDir().mkpath(logPath())); // a folder where the log should be
    test::LogCapture log;
    EXPECT_FALSE(f.tracker.logManual(u"building"_s, 30, u"drafted the secret launch"_s));
    const QList<test::LogCapture::Message> warnings = log.warnings(u"forvale.tracking"_s);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(warnings[0].text.contains(logPath())) << warnings[0].text.toStdString();
    EXPECT_FALSE(warnings[0].text.contains(u"secret"_s)) << warnings[0].text.toStdString();
}

TEST(SessionLog, AnAppendCutShortLeavesNoFragment)
{
    LogFixture f;
    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    const QByteArray before = readLog();
    {
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + 20));
        EXPECT_FALSE(f.tracker.logManual(u"marketing"_s, 30, u"stopped part-way"_s));
    }
    EXPECT_TRUE(f.tracker.storageError());
    EXPECT_EQ(readLog(), before);

    EXPECT_TRUE(f.tracker.logManual(u"distribution"_s, 30, {}));
    EXPECT_EQ(f.tracker.allSessions().size(), 2);
    EXPECT_EQ(f.tracker.dataWarning(), std::nullopt);
}

TEST(SessionLog, AnAppendAfterAnUnfinishedLineStartsOnItsOwnLine)
{
    LogFixture f;
    const Session kept = session(at(7), at(8));
    const QByteArray fragment = R"({"activeSeconds":60,"endedAt":"2026-03-)";
    writeLog(line(kept) + '\n' + fragment);

    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    EXPECT_TRUE(readLog().startsWith(line(kept) + '\n' + fragment + '\n'));
    const SessionHistory sessions = f.tracker.allSessions();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[1].source(), Session::sourceManual);
    EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);
}

TEST(SessionLog, AWrittenLineCountsEvenWhenTheModeCannotBeSet)
{
    LogFixture f;
    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    AppendOnly appendOnly(logPath());
    if (!appendOnly.isSet())
        GTEST_SKIP() << "append-only files are not available here";
    ASSERT_NE(::chmod(QFile::encodeName(logPath()).constData(), 0600), 0); // the mode step will fail

    EXPECT_TRUE(f.tracker.logManual(u"marketing"_s, 30, {}));
    EXPECT_EQ(f.tracker.storageError(), std::nullopt);
    EXPECT_EQ(f.tracker.allSessions().size(), 2);
}

TEST(SessionLog, NoteEditsRewriteOnlyTheirLine)
{
    LogFixture f;
    const Session a = session(at(7), at(8), u"old"_s);
    const Session b = session(at(8), at(9));
    const Session c = session(at(9), at(10));
    const QByteArray file = line(a) + "\r\n\r\n" + "{garbage\r\n" + line(b) + "\n   \n" + line(c) + "\n";
    writeLog(file);

    EXPECT_TRUE(f.tracker.updateNote(b.id(), u"  shipped it \n"_s));
    const Session edited(
        b.id(), b.skillId(), b.startedAt(), b.endedAt(), b.activeSeconds(), u"shipped it"_s, b.source());
    // Unreadable lines stay where they were, byte for byte; blank lines and carriage returns are gone.
    EXPECT_EQ(readLog(), line(a) + "\n{garbage\n" + line(edited) + "\n   \n" + line(c) + "\n");
    EXPECT_EQ(modeOf(logPath()), 0600);

    EXPECT_TRUE(f.tracker.updateNote(a.id(), QString(20, u' ') + QString(600, u'x') + u"  "_s));
    EXPECT_EQ(f.tracker.allSessions()[0].note(), QString(500, u'x'));
    EXPECT_TRUE(f.tracker.updateNote(a.id(), u"   \n "_s));
    EXPECT_EQ(f.tracker.allSessions()[0].note(), u""_s);
    EXPECT_EQ(f.tracker.dataWarning(), twoUnreadable);
}

// A copied, merged or hand-edited log holds lines of one id. A change names its line by the session as read and
// which of the lines that read so it is, and changes that line alone; a change by id alone is refused, with an
// error, and changes nothing.
TEST(SessionLog, LinesSharingAnIdAreChangedOneAtATime)
{
    const Session a = session(at(7), at(8), u"first"_s);
    const Session handEdited = a.withNote(u"hand-edited"_s); // the same id, another note
    const Session b = session(at(8), at(9));
    const QString note = u"changed"_s;
    const struct Case {
        const char* name;
        QList<Session> lines;
        SessionRef which;
        bool removes;
        QList<Session> after;
    } cases[] = {
        { "the first of two equal lines", { a, b, a }, SessionRef::of(a, 0), false, { a.withNote(note), b, a } },
        { "the second of two equal lines", { a, b, a }, SessionRef::of(a, 1), false, { a, b, a.withNote(note) } },
        { "one of two lines that differ", { a, b, handEdited }, SessionRef::of(handEdited, 0), false,
            { a, b, handEdited.withNote(note) } },
        { "a removal of the first copy", { a, b, a }, SessionRef::of(a, 0), true, { b, a } },
        { "a removal of the second copy", { a, b, a }, SessionRef::of(a, 1), true, { a, b } },
        { "a copy the log no longer holds", { a, b }, SessionRef::of(a, 1), false, { a, b } },
    };
    const auto bytesOf = [](const QList<Session>& lines) {
        QByteArray bytes;
        for (const Session& s : lines)
            bytes += line(s) + '\n';
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFixture f;
        writeLog(bytesOf(c.lines));
        ASSERT_EQ(f.tracker.allSessions().size(), c.lines.size());
        std::optional<TrackerCore::LogChange> outcome;
        const auto done = [&](TrackerCore::LogChange change) { outcome = change; };
        if (c.removes)
            f.tracker.deleteSession(c.which, done);
        else
            f.tracker.updateNote(c.which, note, done);
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        const bool changes = c.after != c.lines;
        EXPECT_EQ(*outcome, changes ? TrackerCore::LogChange::changed : TrackerCore::LogChange::notFound);
        // Every other line byte for byte, and the history as a fresh read of the file gives it.
        EXPECT_EQ(readLog(), bytesOf(c.after));
        QList<Session> byEnd = c.after;
        std::stable_sort(byEnd.begin(), byEnd.end(),
            [](const Session& x, const Session& y) { return x.endedAtMSecs() < y.endedAtMSecs(); });
        EXPECT_EQ(f.tracker.allSessions().toList(), byEnd);
        LogFixture fresh;
        EXPECT_EQ(fresh.tracker.allSessions().toList(), byEnd);
        EXPECT_EQ(f.tracker.storageError(), std::nullopt);
    }

    // By id alone, two lines cannot be told apart: refused, and the log stays as it was.
    LogFixture f;
    const QByteArray file = bytesOf({ a, b, handEdited });
    writeLog(file);
    EXPECT_FALSE(f.tracker.updateNote(a.id(), note));
    EXPECT_FALSE(f.tracker.deleteSession(a.id()));
    EXPECT_EQ(readLog(), file);
    ASSERT_TRUE(f.tracker.storageError());
    EXPECT_TRUE(f.tracker.storageError()->contains(u"more than one line of the log carries its id"_s))
        << qPrintable(*f.tracker.storageError());
}

TEST(SessionLog, EditsOfAMissingSessionChangeNothing)
{
    LogFixture f;
    EXPECT_FALSE(f.tracker.updateNote(QUuid::createUuid(), u"note"_s)); // no log at all
    EXPECT_FALSE(f.tracker.deleteSession(QUuid::createUuid()));
    EXPECT_FALSE(QFileInfo::exists(logPath()));

    // A storage error from before stays while these calls find no log: they saved nothing.
    ASSERT_TRUE(QDir().mkpath(logPath()));
    ASSERT_FALSE(f.tracker.logManual(u"building"_s, 30, {}));
    ASSERT_TRUE(QDir(logPath()).removeRecursively());
    const auto error = f.tracker.storageError();
    ASSERT_TRUE(error);
    EXPECT_FALSE(f.tracker.updateNote(QUuid::createUuid(), u"note"_s));
    EXPECT_EQ(f.tracker.storageError(), error);

    // A log they read whole, and copied beside it, changes nothing either, but shows the folder gone from its place.
    const QByteArray file = line(session(at(7), at(8))) + "\r\n";
    writeLog(file);
    EXPECT_FALSE(f.tracker.updateNote(QUuid::createUuid(), u"note"_s));
    EXPECT_FALSE(f.tracker.deleteSession(QUuid::createUuid()));
    EXPECT_EQ(readLog(), file);
    EXPECT_FALSE(f.tracker.storageError());
}

TEST(SessionLog, DeletingTheLastSessionDeletesTheLog)
{
    LogFixture f;
    const Session a = session(at(7), at(8));
    const Session b = session(at(8), at(9));
    writeLog(line(a) + '\n' + line(b) + '\n');

    EXPECT_TRUE(f.tracker.deleteSession(a.id()));
    EXPECT_EQ(readLog(), line(b) + '\n');
    EXPECT_TRUE(f.tracker.deleteSession(b.id()));
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(f.tracker.allSessions().isEmpty());
}

TEST(SessionLog, ARewriteThatCannotSaveKeepsTheOldFile)
{
    LogFixture f;
    // A stored record that decodes but breaks the rules cannot be written back.
    const Session tooLong(QUuid::createUuid(), u"building"_s, at(0), at(0).addSecs(700000), 700000, {}, u"mac_app"_s);
    const Session a = session(at(7), at(8));
    const QByteArray file = line(tooLong) + '\n' + line(a) + '\n';
    writeLog(file);
    EXPECT_FALSE(f.tracker.updateNote(tooLong.id(), u"note"_s));
    ASSERT_TRUE(f.tracker.storageError());
    EXPECT_EQ(readLog(), file);

    // The replacement cannot be written in full.
    {
        FileSizeLimit limit(static_cast<rlim_t>(file.size() / 2));
        EXPECT_FALSE(f.tracker.updateNote(a.id(), u"note"_s));
    }
    EXPECT_TRUE(f.tracker.storageError());
    EXPECT_EQ(readLog(), file);
    EXPECT_EQ(QDir(AppPaths::supportDir()).entryList(QDir::Files | QDir::Hidden), QStringList({ u"sessions.jsonl"_s }));

    EXPECT_TRUE(f.tracker.deleteSession(tooLong.id())); // dropping it needs no check
    EXPECT_EQ(f.tracker.storageError(), std::nullopt);
    EXPECT_EQ(readLog(), line(a) + '\n');
}

TEST(SessionLog, EveryChangeIsAnnouncedOnceAfterTheCallReturns)
{
    LogFixture f;
    int deliveries = 0;
    bool onMainThread = true;
    QObject context;
    QObject::connect(&f.tracker, &TrackerCore::sessionsChanged, &context, [&] {
        ++deliveries;
        onMainThread = onMainThread && QThread::currentThread() == context.thread();
    });

    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    EXPECT_EQ(deliveries, 0);
    test::processEvents();
    EXPECT_EQ(deliveries, 1);

    const QUuid id = f.tracker.allSessions()[0].id();
    ASSERT_TRUE(f.tracker.updateNote(id, u"note"_s));
    test::processEvents();
    EXPECT_EQ(deliveries, 2);
    ASSERT_TRUE(f.tracker.deleteSession(id));
    test::processEvents();
    EXPECT_EQ(deliveries, 3);

    EXPECT_FALSE(f.tracker.deleteSession(id));
    EXPECT_FALSE(f.tracker.logManual(u"building"_s, 0, {}));
    test::processEvents();
    EXPECT_EQ(deliveries, 3);
    EXPECT_TRUE(onMainThread);
}

TEST(SessionLog, ReadsEveryLineExactlyAsTheGeneralDecoderDoes)
{
    const QByteArray id = "\"id\":\"0F6B1E64-3C1A-4C3B-9C55-5A1D8E0B7C21\"";
    const QByteArray times = "\"startedAt\":\"2026-03-02T08:00:00Z\",\"endedAt\":\"2026-03-02T09:00:00Z\"";
    const QByteArray rest = "\"skillId\":\"building\",\"source\":\"mac_app\"";
    auto withNote = [&](const QByteArray& note, const QByteArray& seconds = "3600") {
        return "{\"activeSeconds\":" + seconds + ",\"note\":" + note + ',' + id + ',' + times + ',' + rest + '}';
    };
    const QByteArray lines[] = {
        *TrackerJson::encode(Session(QUuid::createUuid(), u"building"_s, at(8), at(9), 3600,
            QString::fromUtf8("a/b \"q\" \\ tab\t nl\n é 🚀 \u2028 \u0085 \x01 end"), Session::sourceManual)),
        withNote("\"\""),
        withNote("\"caf\\u00E9 \\u00e9 \\u0000 \\b\\f\\r\\/\""),
        withNote("\"\\ud83d\\ude80 pair\""),
        withNote("\"\\ud83d lone\""),
        withNote("\"bad \\x escape\""),
        withNote("\"raw\ttab\""),
        withNote("null"),
        withNote("\"x\"", "3600.0"),
        withNote("\"x\"", "36e2"),
        withNote("\"x\"", "-0"),
        withNote("\"x\"", "03600"),
        withNote("\"x\"", "+3600"),
        withNote("\"x\"", "1234567890123456"),
        withNote("\"x\"", "\"3600\""),
        "  {  \"note\" : \"spaced\" , " + id + " , " + times + " , " + rest + " , \"activeSeconds\" : 60 }  ",
        withNote("\"x\"").replace("}", ",\"mood\":\"good\"}"),
        withNote("\"first\"").replace("}", ",\"note\":\"second\"}"),
        withNote("\"x\"").replace("}", "} trailing"),
        withNote("\"x\"").replace("08:00:00Z", "10:00:00+02:00"),
        withNote("\"x\"").replace("08:00:00Z", "08:00:00.750Z"),
        withNote("\"x\"").replace("2026-03-02T08", "2026-02-30T08"),
        withNote("\"x\"").replace("T08:00:00Z", "T24:00:00Z"),
        withNote("\"x\"").replace("T08:00:00Z", " 08:00:00Z"),
        withNote("\"x\"").replace("0F6B1E64", "0f6b1e64"),
        withNote("\"x\"").replace("0F6B1E64-", "0F6B1E64"),
        withNote("\"x\"").replace("\"building\"", "\"build\\u0069ng\""),
        withNote("\"x\"").replace("\"building\"", "\"b\\u00e9\""),
        withNote("\"x\"").replace("\"mac_app\"", "\"manual\""),
        withNote("\"x\"").replace("\"mac_app\"", "\"ma\\u0063_app\""),
        withNote("\"x\"").replace("{", "["),
        "{}",
        "[]",
        "\"text\"",
    };
    for (const QByteArray& text : lines) {
        SCOPED_TRACE(text.toStdString());
        LogFixture f;
        writeLog(text + '\n');
        const SessionHistory read = f.tracker.allSessions();
        const auto expected = TrackerJson::decodeSession(text);
        if (!expected || !SessionRules::isValid(*expected)) {
            EXPECT_TRUE(read.isEmpty());
            EXPECT_EQ(f.tracker.dataWarning(), oneUnreadable);
            continue;
        }
        ASSERT_EQ(read.size(), 1);
        const Session& s = read.first();
        EXPECT_EQ(s.id(), expected->id());
        EXPECT_EQ(s.skillId(), expected->skillId());
        EXPECT_EQ(s.startedAt(), expected->startedAt());
        EXPECT_EQ(s.startedAt().timeSpec(), expected->startedAt().timeSpec());
        EXPECT_EQ(s.startedAt().timeZone(), expected->startedAt().timeZone());
        EXPECT_EQ(s.endedAt(), expected->endedAt());
        EXPECT_EQ(s.activeSeconds(), expected->activeSeconds());
        EXPECT_EQ(s.note(), expected->note());
        EXPECT_EQ(s.source(), expected->source());
        EXPECT_EQ(f.tracker.dataWarning(), std::nullopt);
    }
}

TEST(SessionLog, ALineLongerThanAnyReadIsPassedOverAndKeptAsItWas)
{
    // A small bound stands in for the real one; the damaged stretches outgrow the piece read at a time, so that
    // passing over them spans several reads.
    constexpr qsizetype longest = 4096;
    const Session before = session(at(7), at(8), u"before"_s);
    const Session after = session(at(9), at(10), u"after"_s);
    // A line the bound still admits: spaces around a valid session read as that session.
    const Session padded = session(at(10), at(11), u"padded"_s);
    const QByteArray paddedLine = line(padded) + QByteArray(longest - line(padded).size(), ' ');
    struct Case {
        const char* what;
        QByteArray damaged;
        QByteArray ending; // what ends it; none at the end of the file
    };
    std::vector<Case> cases = {
        { "a run of zero bytes between line feeds", QByteArray(3 << 20, '\0'), "\n" },
        { "one byte over the bound", QByteArray(longest + 1, 'x'), "\n" },
        { "ended by a carriage return and a line feed", QByteArray((1 << 20) + 5, 'x'), "\r\n" },
        { "at the end of the file", QByteArray((2 << 20) + 3, '\0'), {} },
    };
    // A line separator whose three bytes fall on either side of a read's end, wherever that is.
    for (qsizetype shift = -3; shift <= 3; ++shift)
        cases.push_back({ "ended by a line separator", QByteArray((1 << 20) + shift, 'y'), "\xE2\x80\xA8" });

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.damaged.size()) + " bytes");
        const QByteArray head = line(before) + '\n' + paddedLine + '\n';
        const QByteArray rest = c.ending.isEmpty() ? QByteArray() : line(after) + '\n';
        const QByteArray file = head + c.damaged + c.ending + rest;
        const QList<QUuid> readable = c.ending.isEmpty() ? QList<QUuid> { before.id(), padded.id() }
                                                         : QList { before.id(), after.id(), padded.id() };
        const auto expectRead = [&](SessionLog& log, const char* how) {
            SCOPED_TRACE(how);
            const SessionHistory history = log.history();
            EXPECT_EQ(idsOf(history), readable);
            EXPECT_EQ(history.unreadableCount(), 1);
        };
        writeLog(file);
        SessionLog onePass(SessionLog::Parts {}, longest);
        expectRead(onePass, "in one pass");
        SessionLog inParts(SessionLog::Parts { 1, 3, 64 << 10 }, longest);
        expectRead(inParts, "in parts");
        writeLog(head);
        SessionLog caughtUp(SessionLog::Parts {}, longest);
        (void)caughtUp.history();
        writeLog(file);
        expectRead(caughtUp, "caught up with an append");
        EXPECT_EQ(readLog(), file);

        // A rewrite copies it through as it is, only its break made a line feed, as every line's is.
        const SessionHistory read = onePass.history();
        const Session changed = c.ending.isEmpty() ? read[0] : read[1];
        ASSERT_TRUE(onePass
                        .rewrite(SessionRef::of(changed, 0),
                            [](const Session& s) { return std::optional(s.withNote(u"edited"_s)); })
                        .found);
        const QByteArray changedLine = line(changed.withNote(u"edited"_s)) + '\n';
        const QByteArray expected = c.ending.isEmpty() ? changedLine + paddedLine + '\n' + c.damaged + '\n'
                                                       : head + c.damaged + '\n' + changedLine;
        EXPECT_TRUE(readLog() == expected);
        const SessionHistory history = onePass.history();
        EXPECT_EQ(history.unreadableCount(), 1);
        EXPECT_EQ(history.size(), readable.size());
    }
}

TEST(SessionLog, LinesEndedByCarriageReturnsAloneReadPastTheBound)
{
    // No line feed anywhere: the bound holds for each line, not for the stretch between line feeds.
    QByteArray log;
    QList<QUuid> ids;
    QDateTime start = at(0);
    for (int i = 0; i < 6000; ++i) {
        const Session s = session(start, start.addSecs(60), u"carriage"_s);
        log += line(s) + '\r';
        ids << s.id();
        start = start.addSecs(120);
    }
    ASSERT_GT(log.size(), 1 << 20);
    writeLog(log);
    SessionLog read(SessionLog::Parts {}, 4096);
    const SessionHistory history = read.history();
    EXPECT_EQ(idsOf(history), ids);
    EXPECT_EQ(history.unreadableCount(), 0);
}

TEST(SessionLog, ALineChangedInPlaceIsSeenWhenTheFileAlsoGrew)
{
    // Another program rewrites the file in place (same inode), an earlier line at the same length, and appends: the
    // last bytes the history read are still there, so only the bytes before them tell.
    const Session first = session(at(7), at(8), u"aaaa"_s);
    const Session second = session(at(9), at(10), u"bbbb"_s);
    const Session third = session(at(11), at(12), u"cccc"_s);
    const Session fourth = session(at(13), at(14), u"dddd"_s);
    struct Case {
        const char* what;
        QByteArray from;
        QByteArray to;
    };
    const Case cases[] = {
        { "a note", "\"bbbb\"", "\"BBBB\"" },
        { "a line made unreadable", line(second).left(1), "[" },
        { "an unreadable line mended", "{garbage}", "[garbage]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f;
        const QByteArray original = line(first) + '\n' + line(second) + "\n{garbage}\n" + line(third) + '\n';
        writeLog(original);
        (void)f.tracker.allSessions();
        {
            QFile file(logPath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qsizetype offset = original.indexOf(c.from, line(first).size());
            ASSERT_GE(offset, 0);
            ASSERT_TRUE(file.seek(offset));
            ASSERT_EQ(file.write(c.to), c.to.size());
            ASSERT_TRUE(file.seek(original.size()));
            ASSERT_EQ(file.write(line(fourth) + '\n'), line(fourth).size() + 1);
        }
        SessionLog fresh;
        const SessionHistory expected = fresh.history();
        const SessionHistory history = f.tracker.allSessions();
        ASSERT_EQ(history.size(), expected.size());
        for (qsizetype i = 0; i < history.size(); ++i)
            EXPECT_EQ(history[i].note(), expected[i].note());
        EXPECT_EQ(history.unreadableCount(), expected.unreadableCount());
    }
}

TEST(SessionLog, AnEditOfANoteChangedElsewhereIsRefusedOnceAndThenGoesThrough)
{
    LogFixture f;
    const Session a = session(at(7), at(8), u"mine"_s);
    const Session b = session(at(9), at(10), u"other"_s);
    writeLog(line(a) + '\n' + line(b) + '\n');
    const Session asRead = f.tracker.allSessions()[0];
    // Changed elsewhere at the same length, in place, and the file grew.
    const QByteArray changed = readLog().replace("\"mine\"", "\"MINE\"") + line(session(at(11), at(12))) + '\n';
    {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(changed), changed.size());
    }
    const auto edit = [&](const Session& which) {
        std::optional<TrackerCore::LogChange> outcome;
        f.tracker.updateNote(
            SessionRef::of(which, 0), u"edited"_s, [&](TrackerCore::LogChange change) { outcome = change; });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(TrackerCore::LogChange::failed);
    };
    // The note as a window read it before the change is refused; read again, the window shows the other program's
    // note, and the user's edit of it is written.
    EXPECT_EQ(edit(asRead), TrackerCore::LogChange::changedElsewhere);
    const SessionHistory reread = f.tracker.allSessions();
    ASSERT_EQ(reread.size(), 3);
    EXPECT_EQ(reread[0].note(), u"MINE"_s);
    EXPECT_EQ(edit(reread[0]), TrackerCore::LogChange::changed);
    EXPECT_EQ(f.tracker.allSessions()[0].note(), u"edited"_s);
}

namespace {

// A log of a few blocks of the digest (64 KiB), the note "far back" in its first line, so that a change there lies in
// a block a later read does not read again. Earliest first, as it runs.
QByteArray logOfSomeBlocks()
{
    QByteArray bytes = line(session(at(0), at(0, 1), u"far back"_s)) + '\n';
    QDateTime start = at(0, 2);
    const QString filler(160, QLatin1Char('x'));
    while (bytes.size() < (qsizetype(256) << 10)) {
        bytes += line(session(start, start.addSecs(30), filler)) + '\n';
        start = start.addSecs(60);
    }
    return bytes;
}

// Changes the bytes at `offset` in place, keeping the file's length and, where asked, its modification time.
void changeInPlace(qsizetype offset, const QByteArray& to, bool keepModificationTime = false)
{
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &before), 0);
    {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(to), to.size());
    }
    if (keepModificationTime) {
        const timespec times[2] = { before.st_atim, before.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(logPath()).constData(), times, 0), 0);
    }
}

// Until the clock the file system dates changes with has moved past the log's change time, so that the next change
// of the file shows in its change time (a few milliseconds at most).
void waitForTheFileClock()
{
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    timespec now {};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (
        now.tv_sec < info.st_ctim.tv_sec || (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec <= info.st_ctim.tv_nsec));
}

void appendElsewhere(const Session& s)
{
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(line(s) + '\n'), line(s).size() + 1);
}

QStringList notesOf(const SessionHistory& history)
{
    QStringList notes;
    for (const Session& s : history)
        notes << s.note();
    return notes;
}

std::optional<Session> toNewNote(const Session& s)
{
    return s.withNote(u"new"_s);
}

int openToAppendTo(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool writeAs(int fd, const QByteArray& bytes)
{
    return ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

} // namespace

// Another program's last line, half written while it still has the log open (a writer putting each line out in two
// pieces), is given its line feed's time before our line follows: its line stays whole. A half line whose writer has
// let go, or that stays half beyond the wait, gets a line feed of ours as before, and our line goes on its own line.
TEST(SessionLog, AnAppendWaitsForAnotherWritersLineFeedWhileItHoldsTheLog)
{
    using namespace std::chrono_literals;
    const Session a = session(at(7), at(8));
    const QByteArray theirs = line(session(at(8), at(9), u"theirs"_s)) + '\n';
    const QByteArray ours = line(session(at(9), at(10), u"ours"_s)) + '\n';
    const struct Case {
        const char* name;
        bool writerHolds;
        std::chrono::milliseconds restAfter; // the rest of their line, this long after our append began; 0: never
        std::chrono::milliseconds wait;
        QByteArray log;
    } cases[] = {
        { "the writer finishes its line", true, 30ms, 60s, line(a) + '\n' + theirs + ours },
        { "the writer is gone", false, 0ms, 60s, line(a) + '\n' + theirs.first(20) + '\n' + ours },
        { "the writer holds it beyond the wait", true, 0ms, 50ms, line(a) + '\n' + theirs.first(20) + '\n' + ours },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(line(a) + '\n');
        SessionLog log;
        log.setHalfLineWait(c.wait);
        ASSERT_EQ(log.history().size(), 1);
        int writer = openToAppendTo(logPath());
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(writeAs(writer, theirs.first(20)));
        if (!c.writerHolds)
            ::close(std::exchange(writer, -1));
        std::thread rest;
        if (c.restAfter > 0ms) {
            rest = std::thread([&] {
                std::this_thread::sleep_for(c.restAfter);
                EXPECT_TRUE(writeAs(writer, theirs.sliced(20)));
            });
        }
        const auto began = std::chrono::steady_clock::now();
        EXPECT_FALSE(log.append(ours));
        const auto took = std::chrono::steady_clock::now() - began;
        if (rest.joinable())
            rest.join();
        if (writer >= 0)
            ::close(writer);
        EXPECT_EQ(readLog(), c.log);
        if (c.writerHolds && c.restAfter == 0ms)
            EXPECT_GE(took, c.wait) << "did not wait for the writer";
        else
            EXPECT_LT(took, c.wait) << "waited for a writer that was gone or done";
        EXPECT_EQ(log.history().size(), c.restAfter > 0ms ? 3 : 2);
    }
}

// Another program's append is taken in by reading its lines alone, and a change of the file's change time alone reads
// nothing; whether the bytes read before are still as read (another program may have changed a line in place too) is
// settled by hashing them all again, which the log hands to a runner so that no caller waits for it. A check that
// fails makes the next call read the file afresh.
TEST(SessionLog, WhatOthersAppendIsTakenInAtOnceAndTheBytesBeforeItCheckedElsewhere)
{
    struct Case {
        const char* what;
        bool appended;
        bool linked; // a hard link made and taken away: only the change time differs
        bool changedFarBack; // "far back" made "FAR BACK" in place (its modification time kept where nothing grew)
    };
    const Case cases[] = {
        { "an append", true, false, false },
        { "an append after a line far back changed in place", true, false, true },
        { "a hard link", false, true, false },
        { "a line far back changed in place, its modification time put back", false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(AppPaths::supportDir());
        const QByteArray original = logOfSomeBlocks();
        writeLog(original);
        SessionLog log;
        std::vector<std::shared_ptr<SessionLog::Check>> checks;
        log.checkElsewhere([&](std::shared_ptr<SessionLog::Check> check) { checks.push_back(std::move(check)); });
        const SessionHistory first = log.history();
        ASSERT_EQ(first[0].note(), u"far back"_s);
        ASSERT_TRUE(checks.empty());

        waitForTheFileClock();
        if (c.changedFarBack)
            changeInPlace(original.indexOf("far back"), "FAR BACK", !c.appended);
        const Session added = session(at(23).addDays(30), at(23, 30).addDays(30), u"from elsewhere"_s);
        if (c.appended)
            appendElsewhere(added);
        if (c.linked) {
            const QByteArray linked = QFile::encodeName(logPath() + u".link"_s);
            ASSERT_EQ(::link(QFile::encodeName(logPath()).constData(), linked.constData()), 0);
            ASSERT_EQ(::unlink(linked.constData()), 0);
        }

        // Taken in without reading the file afresh: the sessions read before stay where they were.
        const SessionHistory now = log.history();
        EXPECT_EQ(now.sessions().data(), first.sessions().data());
        EXPECT_EQ(now.size(), first.size() + (c.appended ? 1 : 0));
        if (c.appended)
            EXPECT_EQ(now.last().note(), u"from elsewhere"_s);
        ASSERT_EQ(checks.size(), 1U);
        EXPECT_EQ(checks[0]->passes(), !c.changedFarBack);
        if (!c.changedFarBack) {
            EXPECT_EQ(log.history().sessions().data(), first.sessions().data());
            continue;
        }
        // The check failed: the next call reads the file as it is.
        EXPECT_TRUE(log.checkFailed(checks[0]->generation()));
        SessionLog fresh;
        EXPECT_EQ(notesOf(log.history()), notesOf(fresh.history()));
        EXPECT_EQ(log.history()[0].note(), u"FAR BACK"_s);
        // A check made for the history read before that has nothing more to say.
        EXPECT_FALSE(log.checkFailed(checks[0]->generation()));
    }
}

// A rewrite hashes the new file again only from its line's block on, the blocks before it being copied as they were:
// after it, another program's append still checks as an append, and a change far back beside it is still found.
TEST(SessionLog, AfterAnEditTheDigestStillTellsAnAppendFromAChangeFarBack)
{
    struct Case {
        const char* what;
        bool lastLine; // else the second, in the first block
        bool changedFarBack;
    };
    const Case cases[] = {
        { "the last line edited, then an append", true, false },
        { "the last line edited, then a change far back and an append", true, true },
        { "the second line edited, then an append", false, false },
        { "the second line edited, then a change far back and an append", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(AppPaths::supportDir());
        writeLog(logOfSomeBlocks());
        SessionLog log;
        std::vector<std::shared_ptr<SessionLog::Check>> checks;
        log.checkElsewhere([&](std::shared_ptr<SessionLog::Check> check) { checks.push_back(std::move(check)); });
        const Session edited = c.lastLine ? log.history().last() : log.history()[1];
        ASSERT_TRUE(log.rewrite(SessionRef::of(edited, 0), toNewNote).found);
        ASSERT_EQ(log.history().size(), SessionLog().history().size());
        checks.clear();

        waitForTheFileClock();
        if (c.changedFarBack)
            changeInPlace(readLog().indexOf("far back"), "FAR BACK");
        appendElsewhere(session(at(23).addDays(30), at(23, 30).addDays(30), u"from elsewhere"_s));
        EXPECT_EQ(log.history().last().note(), u"from elsewhere"_s);
        ASSERT_EQ(checks.size(), 1U);
        EXPECT_EQ(checks[0]->passes(), !c.changedFarBack);
    }
}

// Without a runner the same checks are made in the call, which then sees every change at once.
TEST(SessionLog, WithoutARunnerTheBytesBeforeAnAppendAreCheckedInTheCall)
{
    for (const bool appended : { true, false }) {
        SCOPED_TRACE(appended ? "appended" : "its modification time put back");
        QDir().mkpath(AppPaths::supportDir());
        const QByteArray original = logOfSomeBlocks();
        writeLog(original);
        SessionLog log;
        ASSERT_EQ(log.history()[0].note(), u"far back"_s);
        waitForTheFileClock();
        changeInPlace(original.indexOf("far back"), "FAR BACK", !appended);
        if (appended)
            appendElsewhere(session(at(23).addDays(30), at(23, 30).addDays(30), u"from elsewhere"_s));
        const SessionHistory now = log.history();
        EXPECT_EQ(now[0].note(), u"FAR BACK"_s);
        EXPECT_EQ(now.last().note(), appended ? u"from elsewhere"_s : u"x"_s.repeated(160));
    }
}

// Through the tracker the check runs on a thread of its own; a mismatch it finds is announced, and the next read
// shows the file as it is.
TEST(SessionLog, AChangeFoundBehindAnAppendIsAnnouncedAndReadAgain)
{
    LogFixture f;
    const QByteArray original = logOfSomeBlocks();
    writeLog(original);
    ASSERT_EQ(f.tracker.allSessions()[0].note(), u"far back"_s);
    QSignalSpy changed(&f.tracker, &TrackerCore::sessionsChanged);
    const quint64 notesChanges = f.tracker.notesChanges();
    changeInPlace(original.indexOf("far back"), "FAR BACK");
    appendElsewhere(session(at(23).addDays(30), at(23, 30).addDays(30), u"from elsewhere"_s));
    EXPECT_EQ(f.tracker.allSessions().last().note(), u"from elsewhere"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_GT(f.tracker.notesChanges(), notesChanges);
    const SessionHistory now = f.tracker.allSessions();
    EXPECT_EQ(now[0].note(), u"FAR BACK"_s);
    EXPECT_EQ(now.last().note(), u"from elsewhere"_s);
}

// A stop whose line comes with another program's (a logger, another computer's stops): where they all went after the
// sessions there and none has a note, a window of notes is told nothing changed for it; otherwise it is.
TEST(SessionLog, AStopBesideAnotherProgramsAppendTellsWhetherPlacesStayed)
{
    struct Case {
        const char* what;
        QDateTime otherStart;
        QString otherNote;
        bool placesStay;
    };
    const Case cases[] = {
        { "after them, without a note", at(10, 30), QString(), true },
        { "after them, with a note", at(10, 30), u"theirs"_s, false },
        { "before them", at(6), QString(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f;
        writeLog(line(session(at(7), at(8))) + '\n' + line(session(at(9), at(10))) + '\n');
        (void)f.tracker.allSessions();
        appendElsewhere(session(c.otherStart, c.otherStart.addSecs(600), c.otherNote));
        f.clock.set(at(12));
        ASSERT_TRUE(f.tracker.start(Skill::defaults().first(), 0));
        f.clock.advance(25 * 60);
        const quint64 changes = f.tracker.notesChanges();
        ASSERT_TRUE(f.tracker.stop(StopReason::hotKey));
        EXPECT_EQ(f.tracker.notesChanges() == changes, c.placesStay);
        const SessionHistory history = f.tracker.allSessions();
        ASSERT_EQ(history.size(), 4);
        EXPECT_EQ(history.last().startedAt(), at(12));
    }
}

// A stop's append never waits for a rewrite's copy: only for its short steps on the queue. What it appended to the
// old file meanwhile is in the new one, after the edited line.
TEST(SessionLog, AnAppendWaitsOnlyForARewritesShortSteps)
{
    const Session a = session(at(7), at(8), u"old"_s);
    const Session b = session(at(8), at(9));
    const Session c = session(at(9), at(10));
    writeLog(line(a) + '\n' + line(b) + '\n');
    SessionLog log;
    SerialQueue io(u"test-io"_s);
    ASSERT_EQ(io.syncResult<SessionHistory>([&] { return log.history(); }).size(), 2);

    std::promise<void> copying;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> rewritten = false;
    SessionLog::RewriteResult result;
    std::thread rewriter([&] {
        result = log.rewrite(
            SessionRef::of(a, 0),
            [&](const Session& s) {
                copying.set_value();
                (void)released.wait_for(std::chrono::seconds(10));
                return toNewNote(s);
            },
            [&](const std::function<void()>& step) { io.sync(step); });
        rewritten = true;
    });
    copying.get_future().wait();
    EXPECT_FALSE(io.syncResult<std::optional<FileError>>([&] { return log.append(line(c) + '\n'); }));
    EXPECT_FALSE(rewritten) << "the append waited for the whole rewrite";
    release.set_value();
    rewriter.join();

    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(readLog(), line(a.withNote(u"new"_s)) + '\n' + line(b) + '\n' + line(c) + '\n');
    SessionLog fresh;
    EXPECT_EQ(io.syncResult<SessionHistory>([&] { return log.history(); }).toList(), fresh.history().toList());
}

// An edit right after another program appended (a logger, another computer's stops, every few milliseconds) takes
// those lines in first, as any call would, and so finds its line by its place and changes the history in place:
// the file is not read whole again after it (at a million sessions that held every start and stop for seconds).
TEST(SessionLog, AnEditBesideAnotherProgramsAppendChangesTheHistoryInPlace)
{
    struct Case {
        const char* what;
        QDateTime otherStart;
        QString otherNote;
    };
    const Case cases[] = {
        { "after them, without a note", at(10, 30), QString() },
        { "after them, with a note", at(10, 30), u"theirs"_s },
        { "among them", at(7, 30), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Session a = session(at(7), at(8), u"old"_s);
        const Session b = session(at(8), at(9));
        writeLog(line(a) + '\n' + line(b) + '\n');
        SessionLog log;
        const Session* const held = log.history().sessions().data();
        const Session other = session(c.otherStart, c.otherStart.addSecs(600), c.otherNote);
        appendElsewhere(other);

        const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(a, 0), toNewNote);
        EXPECT_TRUE(result.found);
        EXPECT_FALSE(result.error);
        EXPECT_TRUE(result.othersChanged) << "a window showing the history would not read the other lines";
        const quint64 moved = log.placesMovedByOthers();
        const SessionHistory now = log.history();
        EXPECT_EQ(now.sessions().data(), held) << "the file was read whole again";
        EXPECT_EQ(log.placesMovedByOthers(), moved);
        EXPECT_EQ(readLog(), line(a.withNote(u"new"_s)) + '\n' + line(b) + '\n' + line(other) + '\n');
        SessionLog fresh;
        EXPECT_EQ(now.toList(), fresh.history().toList());
    }
}

// The history keeps room for the appends of a long while: another program appending half as many sessions again as the
// log held, and a stop after them, move none of the sessions read (at a million sessions, growing held the tracker's
// queue while it moved them all).
TEST(SessionLog, AppendsOfALongWhileMoveNoSessionRead)
{
    for (const bool inParts : { false, true }) {
        SCOPED_TRACE(inParts ? "read in parts" : "read in one pass");
        QByteArray bytes;
        QDateTime start = at(0).addDays(-30);
        for (int i = 0; i < 2000; ++i, start = start.addSecs(600))
            bytes += line(session(start, start.addSecs(300))) + '\n';
        writeLog(bytes);
        SessionLog log = inParts ? SessionLog(SessionLog::Parts { 1, 3, 16 << 10 }) : SessionLog();
        const Session* const held = log.history().sessions().data();
        QByteArray others;
        for (int i = 0; i < 1000; ++i, start = start.addSecs(600))
            others += line(session(start, start.addSecs(300))) + '\n';
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(others), others.size());
        file.close();
        EXPECT_EQ(log.history().size(), 3000);
        ASSERT_FALSE(log.append(line(session(start, start.addSecs(300))) + '\n'));
        const SessionHistory now = log.history();
        EXPECT_EQ(now.size(), 3001);
        EXPECT_EQ(now.sessions().data(), held) << "the sessions were moved to grow the history";
    }
}

// Each call that takes sessions in among the others, or out, is counted with the lowest place it changed, so that a
// reader holding places from an earlier count looks only from there on; after a whole read nothing earlier is known.
TEST(SessionLog, TellsTheLowestPlaceChangedSinceACount)
{
    const Session a = session(at(7), at(8), u"a"_s);
    const Session b = session(at(9), at(10), u"b"_s);
    const Session c = session(at(11), at(12), u"c"_s);
    writeLog(line(a) + '\n' + line(b) + '\n' + line(c) + '\n');
    SessionLog log;
    ASSERT_EQ(log.history().size(), 3);
    const quint64 read = log.placesChanged();
    EXPECT_EQ(log.lowestPlaceChangedSince(read), 3) << "nothing changed";

    // Another program's two lines: one after b, one after every session; then our own after a.
    appendElsewhere(session(at(10, 10), at(10, 20)));
    appendElsewhere(session(at(12, 10), at(12, 20)));
    ASSERT_EQ(log.history().size(), 5);
    const quint64 others = log.placesChanged();
    EXPECT_EQ(others, read + 1);
    EXPECT_EQ(log.lowestPlaceChangedSince(read), 2);
    ASSERT_FALSE(log.append(line(session(at(8, 10), at(8, 20))) + '\n'));
    EXPECT_EQ(log.lowestPlaceChangedSince(others), 1);
    EXPECT_EQ(log.lowestPlaceChangedSince(read), 1);
    EXPECT_EQ(log.lowestPlaceChangedSince(log.placesChanged()), 6);

    // Removed: the places after it moved up.
    ASSERT_TRUE(log.rewrite(SessionRef::of(c, 0), [](const Session&) { return std::optional<Session>(); }).found);
    EXPECT_EQ(log.lowestPlaceChangedSince(others + 1), 4);

    // Read afresh (another program changed a line): nothing before is known any more.
    const quint64 beforeWhole = log.placesChanged();
    waitForTheFileClock();
    changeInPlace(readLog().indexOf("\"a\""), "\"A\"");
    ASSERT_EQ(log.history()[0].note(), u"A"_s);
    EXPECT_EQ(log.lowestPlaceChangedSince(beforeWhole), 0);
    EXPECT_EQ(log.lowestPlaceChangedSince(log.placesChanged()), 5);
}

// A sync tool puts a copy with a line of its own in the log's place while the edit copies: the edit starts again
// from that copy instead of renaming over it.
TEST(SessionLog, ARewriteStartsAgainFromAFilePutInItsPlace)
{
    const Session a = session(at(7), at(8), u"old"_s);
    const Session b = session(at(8), at(9));
    const Session c = session(at(9), at(10), u"synced"_s);
    writeLog(line(a) + '\n' + line(b) + '\n');
    SessionLog log;
    ASSERT_EQ(log.history().size(), 2);
    int steps = 0;
    const auto syncToolMeanwhile = [&](const std::function<void()>& step) {
        if (++steps == 2) {
            QFile copy(logPath() + u".sync"_s);
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(readLog() + line(c) + '\n');
            copy.close();
            ASSERT_EQ(
                ::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(logPath()).constData()), 0);
        }
        step();
    };
    const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(a, 0), toNewNote, syncToolMeanwhile);
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.othersChanged);
    EXPECT_GE(steps, 4) << "not started again";
    EXPECT_EQ(readLog(), line(a.withNote(u"new"_s)) + '\n' + line(b) + '\n' + line(c) + '\n');
    SessionLog fresh;
    EXPECT_EQ(log.history().toList(), fresh.history().toList());
}

// A logger that keeps one descriptor open on the log (`exec 3>>`, `tee -a`) writes into the copy a rewrite replaced.
// That copy is held and what it gains is carried over in whole lines, a line written in two parts as one, at every
// call of the log; a carry-over that fails is told and tried again; once the logger is gone the copy is let go.
TEST(SessionLog, AReplacedCopyStillWrittenToIsCarriedOverLineByLine)
{
    const Session a = session(at(7), at(8), u"old"_s);
    writeLog(line(a) + '\n');
    SessionLog log;
    ASSERT_EQ(log.history().size(), 1);
    QByteArray expected = line(a.withNote(u"new"_s)) + '\n';
    const QByteArray d = line(session(at(9), at(10), u"d"_s)) + '\n';
    const QByteArray e = line(session(at(10), at(11), u"e"_s)) + '\n';
    const QByteArray f = line(session(at(11), at(12), u"f"_s)) + '\n';
    const int logger = openToAppendTo(logPath());
    ASSERT_GE(logger, 0);
    ASSERT_TRUE(writeAs(logger, d.first(30)));

    const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(a, 0), toNewNote);
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(readLog(), expected) << "half a line was cut off its rest";
    EXPECT_TRUE(log.isHoldingReplaced());

    ASSERT_TRUE(writeAs(logger, d.sliced(30) + e));
    EXPECT_EQ(log.history().size(), 3);
    expected += d + e;
    EXPECT_EQ(readLog(), expected);

    ASSERT_TRUE(writeAs(logger, f));
    {
        test::LogCapture capture;
        test::NoRoomLeft full;
        EXPECT_EQ(log.history().size(), 3);
        EXPECT_FALSE(capture.warnings(u"forvale.tracking"_s).isEmpty());
    }
    EXPECT_EQ(readLog(), expected);
    EXPECT_EQ(log.history().size(), 4);
    expected += f;
    EXPECT_EQ(readLog(), expected);

    ::close(logger);
    (void)log.history();
    EXPECT_FALSE(log.isHoldingReplaced());
    SessionLog fresh;
    EXPECT_EQ(log.history().toList(), fresh.history().toList());
}

namespace {

// The hidden names beside the log.
QStringList keptNames()
{
    return QDir(QFileInfo(logPath()).absolutePath())
        .entryList({ u".sessions.jsonl.replaced-*"_s }, QDir::Files | QDir::Hidden);
}

// Numbered lines of another program, each with a note.
QByteArray theirLines(int from, int count)
{
    QByteArray lines;
    for (int i = from; i < from + count; ++i)
        lines += line(session(at(12).addSecs(60LL * i), at(12).addSecs(60LL * i + 30), u"theirs %1"_s.arg(i))) + '\n';
    return lines;
}

// How many lines read as each of the other program's numbered lines, and the unreadable ones.
struct Tally {
    QHash<int, int> copies;
    int unreadable = 0;
};

Tally tally(const QByteArray& log)
{
    Tally counted;
    forEachLogLine(log, [&](QByteArrayView text) {
        const std::optional<Session> read = TrackerJson::decodeSession(text);
        if (!read)
            ++counted.unreadable;
        else if (read->note().startsWith(u"theirs "))
            ++counted.copies[read->note().mid(7).toInt()];
        return true;
    });
    return counted;
}

} // namespace

// The tracker carries a held copy over when its writer writes to it, with nothing else calling the log: a burst of
// lines is one carry and one notice, which tells of another program's lines (the notes' change count moves, the last
// note change does not), and a half line alone announces nothing. At quit only whole lines go over: the writer's half
// line is not cut, and the copy keeps its name, with how far it went, for the next launch, which takes the rest once
// and, the writer still at it, follows it as the running tracker did.
TEST(SessionLog, TheTrackerFollowsAHeldCopyAndLeavesItWholeForTheNextLaunchAtQuit)
{
    const Session a = session(at(7), at(8), u"old"_s);
    writeLog(line(a) + '\n');
    const QByteArray burst = theirLines(0, 40);
    const QByteArray half = theirLines(40, 1);
    const QByteArray later = theirLines(41, 3);
    const int logger = openToAppendTo(logPath());
    ASSERT_GE(logger, 0);
    {
        LogFixture f;
        ASSERT_EQ(f.tracker.allSessions().size(), 1);
        std::optional<TrackerCore::LogChange> outcome;
        f.tracker.updateNote(SessionRef::of(a, 0), u"new"_s, [&](TrackerCore::LogChange change) { outcome = change; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, TrackerCore::LogChange::changed);
        test::processEvents();
        const quint64 notesChanges = f.tracker.notesChanges();
        const quint64 lastNoteChange = f.tracker.lastNoteChange();
        QSignalSpy changed(&f.tracker, &TrackerCore::sessionsChanged);

        ASSERT_TRUE(writeAs(logger, burst));
        ASSERT_TRUE(test::waitUntil([&] { return readLog().endsWith(burst); }));
        ASSERT_TRUE(test::waitUntil([&] { return !changed.isEmpty(); }));
        ASSERT_TRUE(writeAs(logger, half.first(25)));
        QThread::msleep(400);
        test::processEvents();
        EXPECT_EQ(changed.size(), 1) << "a burst is one notice, half a line none";
        EXPECT_EQ(f.tracker.notesChanges(), notesChanges + 1);
        EXPECT_EQ(f.tracker.lastNoteChange(), lastNoteChange) << "told as a change of a note";
        // A window reading now takes the lines in as another program's appended lines, their notes counted.
        const quint64 notesTaken = f.tracker.notesTakenFromOthers();
        EXPECT_EQ(f.tracker.allSessions().size(), 41);
        EXPECT_EQ(f.tracker.notesTakenFromOthers(), notesTaken + 1);
    }
    // Quit: the half line is not cut off its rest.
    EXPECT_EQ(readLog(), line(a.withNote(u"new"_s)) + '\n' + burst);
    ASSERT_EQ(keptNames().size(), 1);
    ASSERT_TRUE(writeAs(logger, half.sliced(25) + later.first(20)));
    {
        LogFixture f;
        f.tracker.loadHistory();
        ASSERT_TRUE(test::waitUntil([&] { return f.tracker.isHistoryLoaded(); }));
        EXPECT_EQ(f.tracker.allSessions().size(), 42);
        ASSERT_TRUE(writeAs(logger, later.sliced(20)));
        EXPECT_TRUE(test::waitUntil([&] { return readLog().endsWith(later); })) << "not followed after the launch";
        ::close(logger);
        EXPECT_TRUE(test::waitUntil([&] { return keptNames().isEmpty(); })) << "not let go once the writer was gone";
    }
    const Tally counted = tally(readLog());
    EXPECT_EQ(counted.unreadable, 0);
    EXPECT_EQ(counted.copies.size(), 44);
    for (auto copies = counted.copies.cbegin(); copies != counted.copies.cend(); ++copies)
        EXPECT_EQ(copies.value(), 1) << "theirs " << copies.key();
}

// A kill while a logger holds a copy the tracker has been carrying over, then more than a megabyte appended to the log
// before the next launch (a sync, another logger): the launch takes what the copy gained since its last carry, once.
TEST(SessionLog, ALaunchAfterAKillTakesWhatAHeldCopyGainedOnce)
{
    const Session a = session(at(7), at(8), u"old"_s);
    writeLog(line(a) + '\n');
    const int logger = openToAppendTo(logPath());
    ASSERT_GE(logger, 0);
    {
        auto log = std::make_unique<SessionLog>();
        ASSERT_EQ(log->history().size(), 1);
        ASSERT_TRUE(log->rewrite(SessionRef::of(a, 0), toNewNote).found);
        ASSERT_TRUE(log->isHoldingReplaced());
        for (int round = 0; round < 5; ++round) {
            ASSERT_TRUE(writeAs(logger, theirLines(round * 10, 10)));
            (void)log->history();
        }
        ASSERT_TRUE(writeAs(logger, theirLines(50, 10)));
        // Killed: nothing more is carried, the copy is closed as the system closes it.
        log.reset();
    }
    {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        const QByteArray meanwhile = theirLines(1000, 8000);
        ASSERT_GT(meanwhile.size(), 1 << 20);
        ASSERT_EQ(file.write(meanwhile), meanwhile.size());
    }
    ASSERT_TRUE(writeAs(logger, theirLines(60, 10)));
    ::close(logger);
    SessionLog next;
    EXPECT_EQ(next.history().size(), 1 + 70 + 8000);
    const Tally counted = tally(readLog());
    EXPECT_EQ(counted.unreadable, 0);
    int doubled = 0;
    for (auto copies = counted.copies.cbegin(); copies != counted.copies.cend(); ++copies)
        doubled += copies.value() > 1;
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(counted.copies.size(), 70 + 8000);
    EXPECT_TRUE(keptNames().isEmpty());
}

// A launch with a long copy beside a long log (a logger held it through a kill): a stop right after the launch does
// not wait for the copy's lines to be taken (that runs beside the first read, off the queue a stop waits on), and the
// history then holds every line once.
TEST(SessionLog, AStopRightAfterALaunchDoesNotWaitForACopyToBeTaken)
{
    using namespace std::chrono_literals;
    constexpr int sessions = 20000;
    const QByteArray logged = theirLines(0, sessions);
    writeLog(logged);
    {
        QFile copy(QFileInfo(logPath()).absolutePath() + u"/.sessions.jsonl.replaced-%1-6F0C1E2A"_s.arg(logged.size()));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        const QByteArray bytes = logged + theirLines(sessions, sessions);
        ASSERT_EQ(copy.write(bytes), bytes.size());
    }
    LogFixture f;
    f.tracker.loadHistory();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.tracker.logManual(u"building"_s, 30, {}));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s) << "the stop waited for the copy";
    EXPECT_EQ(f.tracker.allSessions().size(), 2 * sessions + 1);
    EXPECT_TRUE(keptNames().isEmpty());
}

// A hole in the log (a stretch never written) stays a hole through a rewrite, whichever way the rewrite goes.
TEST(SessionLog, AHoleInTheLogStaysAHole)
{
    const Session a = session(at(7), at(8));
    const Session b = session(at(8), at(9), u"old"_s);
    constexpr qint64 hole = qint64(8) << 20;
    for (const bool readFirst : { false, true }) {
        SCOPED_TRACE(readFirst ? "found by its place" : "filtered line by line");
        writeLog(line(a) + '\n');
        {
            const int fd = ::open(QFile::encodeName(logPath()).constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, line(a).size() + 1 + hole), 0);
            ASSERT_GE(::lseek(fd, 0, SEEK_END), 0);
            ASSERT_TRUE(writeAs(fd, '\n' + line(b) + '\n'));
            ::close(fd);
        }
        SessionLog log;
        if (readFirst)
            ASSERT_EQ(log.history().size(), 2);
        const SessionLog::RewriteResult result = log.rewrite(SessionRef::of(b, 0), toNewNote);
        EXPECT_TRUE(result.found);
        EXPECT_FALSE(result.error);
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
        EXPECT_LT(qint64(info.st_blocks) * 512, qint64(1) << 20) << "the hole was written out";
        EXPECT_TRUE(readLog() == line(a) + '\n' + QByteArray(hole, '\0') + '\n' + line(b.withNote(u"new"_s)) + '\n');
    }
}

// Erasing everything lets a held copy go: what its writer adds afterwards never comes into a log started afresh.
TEST(SessionLog, ErasingEverythingLetsAHeldCopyGo)
{
    const Session a = session(at(7), at(8), u"old"_s);
    writeLog(line(a) + '\n');
    const int logger = openToAppendTo(logPath());
    ASSERT_GE(logger, 0);
    LogFixture f;
    ASSERT_EQ(f.tracker.allSessions().size(), 1);
    EXPECT_TRUE(f.tracker.updateNote(a.id(), u"new"_s));
    f.tracker.discardOpenSessionForErase();
    f.tracker.drainPendingIO();
    ASSERT_TRUE(QFile::remove(logPath()));
    ASSERT_TRUE(writeAs(logger, line(session(at(9), at(10), u"after"_s)) + '\n'));
    EXPECT_TRUE(f.tracker.allSessions().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_EQ(
        QDir(QFileInfo(logPath()).absolutePath()).entryList({ u".sessions.jsonl.*"_s }, QDir::Files | QDir::Hidden),
        QStringList());
    ::close(logger);
}
