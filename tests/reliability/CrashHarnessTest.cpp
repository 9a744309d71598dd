// The crash harness's driver. A child process (harness/CrashChild.cpp) works through a scripted sequence of every
// write to the data folder; the preloaded shim (harness/CrashShim.cpp) counts the calls that change files there
// and traces them. The child is then killed with SIGKILL at each of those calls in turn, on a fresh copy of the
// seeded folder, and a fresh process reads everything back against the journal of what was reported saved.
#include "support/TestEnvironment.h"
#include "tracking/Session.h"
#include "tracking/SessionLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <atomic>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace forvale;

namespace {

struct Outcome {
    bool crashed = false; // killed by a signal
    int exitCode = -1;
    QString output;
};

// The child in its own home: data and preferences under `root`.
Outcome runChild(const QStringList& arguments, const QString& root, const QMap<QString, QString>& extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    for (auto value = extra.cbegin(); value != extra.cend(); ++value)
        environment.insert(value.key(), value.value());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(FORVALE_CRASH_CHILD), arguments);
    Outcome outcome;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        outcome.output = QStringLiteral("(did not finish in a minute) ");
    }
    outcome.crashed = child.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = child.exitCode();
    outcome.output += QString::fromLocal8Bit(child.readAll());
    return outcome;
}

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator entries(
        from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = to + path.mid(from.size());
        const bool ok = entries.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target);
        if (!ok)
            return false;
    }
    return true;
}

// A data folder and preferences as an earlier run left them, made once per test.
QString seeded()
{
    const QString root = test::testHome() + QStringLiteral("/seed");
    if (!QDir(root).exists()) {
        const Outcome seed = runChild({ QStringLiteral("seed") }, root);
        if (seed.crashed || seed.exitCode != 0)
            ADD_FAILURE() << "the seed failed: " << seed.exitCode << ' ' << seed.output.toStdString();
    }
    return root;
}

// A fresh copy of the seed for one run, at `root`.
QString freshCopy(const QString& root)
{
    EXPECT_TRUE(copyTree(seeded(), root));
    return root;
}

struct ScriptRun {
    Outcome outcome;
    QString root;
    QString journal;
    QStringList trace; // "<number> <thread> <call> <path> [<second path>]"
};

// The scripted sequence under the shim in a fresh copy at `root`: traced, and killed at call `killAt` (0: never).
ScriptRun runScript(const QString& root, long killAt)
{
    ScriptRun run;
    run.root = freshCopy(root);
    run.journal = run.root + QStringLiteral("/journal");
    const QString trace = run.root + QStringLiteral("/trace");
    run.outcome = runChild({ QStringLiteral("run"), run.journal }, run.root,
        { { QStringLiteral("LD_PRELOAD"), QStringLiteral(FORVALE_CRASH_SHIM) },
            { QStringLiteral("FORVALE_SHIM_DIR"), run.root + QStringLiteral("/data/Forvale") },
            { QStringLiteral("FORVALE_SHIM_TRACE"), trace },
            { QStringLiteral("FORVALE_SHIM_KILL_AT"), QString::number(killAt) } });
    QFile file(trace);
    if (file.open(QIODevice::ReadOnly))
        run.trace = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

Outcome verify(const ScriptRun& run)
{
    return runChild({ QStringLiteral("verify"), run.journal }, run.root);
}

// The uninterrupted run, once per test process: how many calls there are to kill at. Its folder outlives the test
// that happens to make it (every test's home is removed as it ends), so the tests that read it run in any order.
const ScriptRun& wholeRun()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/forvale-whole-run-XXXXXX"));
    static const ScriptRun run = runScript(folder.path() + QStringLiteral("/whole"), 0);
    return run;
}

struct Call {
    QString thread;
    QString name;
    QString path;
    QString second;
};

Call parse(const QString& line)
{
    const QStringList words = line.split(u' ');
    return { words.value(1), words.value(2), words.value(3), words.value(4) };
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Where the trace breaks a durability promise: a file renamed into place before its bytes were synced, a rename or
// a removal not followed by a sync of its folder before the thread's next change, an append not synced.
QStringList durabilityFaults(const QStringList& trace)
{
    QStringList faults;
    QList<Call> calls;
    for (const QString& line : trace)
        calls << parse(line);
    const auto changesAnotherFile = [](const Call& call) {
        return call.name == u"open" || call.name == u"rename" || call.name == u"unlink" || call.name == u"write"
            || call.name == u"truncate";
    };
    // The calls of the same thread after `index`, up to the next change of another file: whether one syncs `path`.
    const auto syncedAfter = [&](qsizetype index, const QString& path) {
        for (qsizetype next = index + 1; next < calls.size(); ++next) {
            const Call& call = calls[next];
            if (call.thread != calls[index].thread)
                continue;
            if (call.name == u"fsync" && call.path == path)
                return true;
            if (changesAnotherFile(call) && call.path != path)
                return false;
        }
        return false;
    };
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (call.name == u"rename") {
            // The renamed file's last write on this thread came before a sync of it.
            bool written = false;
            bool synced = false;
            for (qsizetype before = i - 1; before >= 0 && !written; --before) {
                const Call& earlier = calls[before];
                if (earlier.thread != call.thread || earlier.path != call.path)
                    continue;
                if (earlier.name == u"fsync")
                    synced = true;
                if (earlier.name == u"write")
                    written = true;
            }
            // A file this process never wrote (an interrupted session's marker moved to its own name) has its
            // bytes on disk already.
            if (written && !synced)
                faults << QStringLiteral("renamed before its bytes were synced: ") + call.path;
            if (!syncedAfter(i, folderOf(call.second)))
                faults << QStringLiteral("its folder not synced after the rename: ") + call.second;
        } else if (call.name == u"unlink" && !QFileInfo(call.path).fileName().startsWith(u".write-check.")
            && !syncedAfter(i, folderOf(call.path))) {
            // (The check that the folder takes a file removes its empty probe at once: nothing to keep.)
            faults << QStringLiteral("its folder not synced after the removal: ") + call.path;
        } else if (call.name == u"write" && call.path.endsWith(u"/sessions.jsonl") && !syncedAfter(i, call.path)) {
            faults << QStringLiteral("an append not synced: ") + call.path;
        }
    }
    return faults;
}

constexpr int shards = 4;

} // namespace

TEST(CrashHarness, TheWholeScriptRunsAndReadsBackAsReported)
{
    const ScriptRun& run = wholeRun();
    ASSERT_FALSE(run.outcome.crashed) << run.outcome.output.toStdString();
    ASSERT_EQ(run.outcome.exitCode, 0) << run.outcome.output.toStdString();
    QFile journal(run.journal);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().endsWith("done\n"));
    // Every kind of write is among the calls killed at.
    const QString all = run.trace.join(u'\n');
    for (const char* call : { " open ", " write ", " fsync ", " rename ", " unlink ", " chmod " })
        EXPECT_TRUE(all.contains(QLatin1String(call))) << call;
    std::cout << "[ figures  ] " << run.trace.size() << " write-related calls to kill at\n";

    const Outcome verdict = verify(run);
    EXPECT_FALSE(verdict.crashed);
    EXPECT_EQ(verdict.exitCode, 0) << verdict.output.toStdString();
}

TEST(CrashHarness, EveryRewriteIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    const ScriptRun& run = wholeRun();
    ASSERT_EQ(run.outcome.exitCode, 0) << run.outcome.output.toStdString();
    const qsizetype renames = std::count_if(
        run.trace.cbegin(), run.trace.cend(), [](const QString& line) { return parse(line).name == u"rename"; });
    EXPECT_GE(renames, 8) << "the script makes fewer protected rewrites than it should";
    const QStringList faults = durabilityFaults(run.trace);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The check itself: a trace that renames an unsynced file, or leaves its folder unsynced, is caught.
TEST(CrashHarness, TheDurabilityCheckCatchesAMissingSync)
{
    const QString good[] = {
        QStringLiteral("1 7 open /d/.x.tmp"),
        QStringLiteral("2 7 write /d/.x.tmp"),
        QStringLiteral("3 7 fsync /d/.x.tmp"),
        QStringLiteral("4 7 rename /d/.x.tmp /d/x"),
        QStringLiteral("5 8 open /d/other"),
        QStringLiteral("6 7 fsync /d"),
        QStringLiteral("7 7 chmod /d/x"),
    };
    EXPECT_TRUE(durabilityFaults(QStringList(std::begin(good), std::end(good))).isEmpty());

    QStringList unsyncedFile(std::begin(good), std::end(good));
    unsyncedFile.removeAt(2);
    EXPECT_EQ(durabilityFaults(unsyncedFile),
        QStringList { QStringLiteral("renamed before its bytes were synced: /d/.x.tmp") });

    QStringList unsyncedFolder(std::begin(good), std::end(good));
    unsyncedFolder.insert(5, QStringLiteral("5 7 open /d/.y.tmp"));
    EXPECT_EQ(durabilityFaults(unsyncedFolder),
        QStringList { QStringLiteral("its folder not synced after the rename: /d/x") });

    const QStringList unsyncedAppend
        = { QStringLiteral("1 7 open /d/sessions.jsonl"), QStringLiteral("2 7 write /d/sessions.jsonl"),
              QStringLiteral("3 7 unlink /d/open-session.json"), QStringLiteral("4 7 fsync /d") };
    EXPECT_EQ(
        durabilityFaults(unsyncedAppend), QStringList { QStringLiteral("an append not synced: /d/sessions.jsonl") });
}

class CrashHarnessKill : public ::testing::TestWithParam<int> { };

TEST_P(CrashHarnessKill, KilledAtEachWriteLosesNothingReportedSaved)
{
    const ScriptRun& whole = wholeRun();
    ASSERT_EQ(whole.outcome.exitCode, 0) << whole.outcome.output.toStdString();
    const long calls = static_cast<long>(whole.trace.size());
    int tried = 0;
    for (long k = 1 + GetParam(); k <= calls; k += shards) {
        SCOPED_TRACE(QStringLiteral("killed at call %1 of %2").arg(k).arg(calls).toStdString());
        const ScriptRun run = runScript(test::testHome() + QStringLiteral("/kill-%1").arg(k), k);
        ASSERT_TRUE(run.outcome.crashed) << "the child was not killed (it made fewer calls this time): "
                                         << run.outcome.exitCode << ' ' << run.outcome.output.toStdString();
        ASSERT_FALSE(run.trace.isEmpty());
        EXPECT_EQ(parse(run.trace.last()).name, parse(whole.trace.value(k - 1)).name)
            << "the calls came in another order than in the whole run";
        const Outcome verdict = verify(run);
        EXPECT_FALSE(verdict.crashed) << verdict.output.toStdString();
        EXPECT_EQ(verdict.exitCode, 0) << run.trace.last().toStdString() << '\n' << verdict.output.toStdString();
        QDir(run.root).removeRecursively();
        ++tried;
        if (HasFatalFailure())
            return;
    }
    std::cout << "[ figures  ] " << tried << " kill points tried in this shard\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashHarnessKill, ::testing::Range(0, shards));

// Fourteen crashes, one per launch, each after a session of a few minutes. Each launch is offered every interrupted
// session still on disk, one card after another, and answers them by a rota of keep, discard and leaving the card
// unanswered, so that up to four wait at once; a last launch answers the rest. Every session comes back at the first
// launch after its crash, until it is answered, and ends kept (in the log once) or discarded (nowhere): none lost, none
// twice.
TEST(CrashHarness, ACampaignOfCrashesOffersEverySessionUntilTheUserAnswers)
{
    constexpr int crashes = 14;
    const QString root = test::testHome() + QStringLiteral("/campaign");
    const QString journalPath = root + QStringLiteral("/journal");
    ASSERT_TRUE(QDir().mkpath(root));
    for (int launch = 0; launch <= crashes; ++launch) {
        const bool last = launch == crashes;
        QStringList arguments { QStringLiteral("campaign"), journalPath, QString::number(launch) };
        if (last)
            arguments << QStringLiteral("last");
        const Outcome outcome = runChild(arguments, root);
        ASSERT_EQ(outcome.crashed, !last) << "launch " << launch << ": " << outcome.output.toStdString();
        if (last) {
            ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
        }
    }

    QFile journal(journalPath);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QMap<int, QString> crashedAt; // launch → session
    QMap<int, QStringList> offeredAt; // launch → sessions, in card order
    QStringList kept;
    QStringList discarded;
    QMap<int, QStringList> answeredAt; // launch → sessions kept or discarded there
    for (const QString& line : QString::fromUtf8(journal.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(u' ');
        if (words[0] == u"crashed")
            crashedAt.insert(words[1].toInt(), words[2]);
        else if (words[0] == u"offered")
            offeredAt[words[1].toInt()].append(words[2]);
        else if (words[0] == u"kept" || words[0] == u"discarded")
            answeredAt[words[1].toInt()].append(words[2]);
        if (words[0] == u"kept")
            kept.append(words[2]);
        else if (words[0] == u"discarded")
            discarded.append(words[2]);
    }
    ASSERT_EQ(crashedAt.size(), crashes);

    QSet<QString> answered;
    for (int launch = 0; launch <= crashes; ++launch) {
        const QStringList& offered = offeredAt.value(launch);
        EXPECT_EQ(QSet<QString>(offered.cbegin(), offered.cend()).size(), offered.size())
            << "a session offered twice at launch " << launch;
        // Every session crashed and not yet answered, the newest among them; nothing answered comes back.
        QSet<QString> expected;
        for (int earlier = 0; earlier < launch; ++earlier)
            expected.insert(crashedAt.value(earlier));
        expected -= answered;
        QStringList want(expected.cbegin(), expected.cend());
        QStringList got = offered;
        want.sort();
        got.sort();
        EXPECT_EQ(got.join(u' ').toStdString(), want.join(u' ').toStdString()) << "offered at launch " << launch;
        for (const QString& id : answeredAt.value(launch)) {
            EXPECT_TRUE(offered.contains(id)) << "answered without a card at launch " << launch;
            answered.insert(id);
        }
    }
    EXPECT_GE(offeredAt.value(crashes).size(), 4) << "the rota left several cards unanswered until the last launch";

    // Each one answered once, and the log holds exactly the kept ones, once each; nothing is left on disk.
    QSet<QString> all;
    for (const QString& id : crashedAt)
        all.insert(id);
    EXPECT_EQ(kept.size() + discarded.size(), crashes);
    EXPECT_EQ(QSet<QString>(kept.cbegin(), kept.cend()) + QSet<QString>(discarded.cbegin(), discarded.cend()), all);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_FALSE(discarded.isEmpty());
    const QString folder = root + QStringLiteral("/data/Forvale");
    QFile log(folder + QStringLiteral("/sessions.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList logged;
    forEachLogLine(log.readAll(), [&](QByteArrayView line) {
        const std::optional<Session> session = TrackerJson::decodeSession(line);
        EXPECT_TRUE(session) << "an unreadable line: " << line.toByteArray().toStdString();
        if (session)
            logged.append(TrackerJson::uuidText(session->id()));
        return true;
    });
    std::sort(logged.begin(), logged.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(logged, kept);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("orphaned-session*") }, QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/open-session.json")));
    QDir(root).removeRecursively();
}

namespace {

// Another program appending to the log of a run: one line at a time, each through its own open, write and close, a
// millisecond apart, counting the lines it wrote whole.
class Appender {
public:
    explicit Appender(const QString& log)
        : m_log(QFile::encodeName(log))
        , m_thread([this] { run(); })
    {
    }
    ~Appender() { stop(); }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    static QByteArray line(int number)
    {
        const QDateTime end = QDateTime(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(600LL * number);
        return *TrackerJson::encode(Session(QUuid::createUuid(), QStringLiteral("building"), end.addSecs(-300), end,
                   300, QStringLiteral("outside %1").arg(number), Session::sourceManual))
            + '\n';
    }
    // How many lines it wrote; it writes no more.
    int stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_written;
    }

private:
    void run()
    {
        while (!m_stopping) {
            const QByteArray bytes = line(m_written);
            const int fd = ::open(m_log.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0 && ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size())
                ++m_written;
            if (fd >= 0)
                ::close(fd);
            const timespec pause { 0, 1'000'000 };
            ::nanosleep(&pause, nullptr);
        }
    }

    QByteArray m_log;
    std::atomic<bool> m_stopping = false;
    int m_written = 0;
    std::thread m_thread;
};

// A log of a few hundred sessions for the edits, in a folder of its own.
QString seededForEdits()
{
    const QString root = test::testHome() + QStringLiteral("/seed-edits");
    if (QDir(root).exists())
        return root;
    const QString folder = root + QStringLiteral("/data/Forvale");
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/config")));
    QByteArray log;
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < 300; ++i) {
        const QDateTime end = first.addSecs(3600LL * i);
        log += *TrackerJson::encode(Session(QUuid::createUuid(), QStringLiteral("building"), end.addSecs(-1200), end,
                   1200, QStringLiteral("seed %1").arg(i), Session::sourceMacApp))
            + '\n';
    }
    QFile file(folder + QStringLiteral("/sessions.jsonl"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(log), log.size());
    return root;
}

struct EditsRun {
    Outcome outcome;
    int appended = 0;
    QStringList trace;
    QString root;
};

// The edits under the shim in a fresh copy at `root`, killed at call `killAt` (0: never), with the appender running.
EditsRun runEdits(const QString& root, long killAt)
{
    EditsRun run;
    run.root = root;
    EXPECT_TRUE(copyTree(seededForEdits(), root));
    const QString folder = root + QStringLiteral("/data/Forvale");
    const QString trace = root + QStringLiteral("/trace");
    Appender appender(folder + QStringLiteral("/sessions.jsonl"));
    run.outcome = runChild({ QStringLiteral("edits"), root + QStringLiteral("/journal") }, root,
        { { QStringLiteral("LD_PRELOAD"), QStringLiteral(FORVALE_CRASH_SHIM) },
            { QStringLiteral("FORVALE_SHIM_DIR"), folder }, { QStringLiteral("FORVALE_SHIM_TRACE"), trace },
            { QStringLiteral("FORVALE_SHIM_KILL_AT"), QString::number(killAt) } });
    run.appended = appender.stop();
    // The next launch, which carries over what a copy replaced under way still held.
    const Outcome launch = runChild({ QStringLiteral("launch") }, root);
    EXPECT_EQ(launch.exitCode, 0) << launch.output.toStdString();
    QFile file(trace);
    if (file.open(QIODevice::ReadOnly))
        run.trace = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

// Every line of either side once: each seeded session with its old note, or its new one once the edit was reported
// done (either while it was under way); each appended line. A line the next launch carried over from a copy a crash
// left comes after those appended since, and a carry-over killed halfway leaves its torn first part (as an append
// killed halfway does) beside the whole line.
QStringList editsFaults(const EditsRun& run)
{
    QStringList faults;
    QMap<QUuid, QString> edited; // reported done
    QMap<QUuid, QString> inFlight;
    QFile journal(run.root + QStringLiteral("/journal"));
    if (journal.open(QIODevice::ReadOnly)) {
        std::optional<std::pair<QUuid, QString>> begun;
        for (const QString& line : QString::fromUtf8(journal.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ');
            if (words.value(0) == u"begin") {
                begun = std::pair(QUuid::fromString(words.value(2)), words.value(3));
            } else if (words.value(0) == u"end" && begun) {
                edited.insert(begun->first, begun->second);
                begun.reset();
            }
        }
        if (begun)
            inFlight.insert(begun->first, begun->second);
    }
    QFile log(run.root + QStringLiteral("/data/Forvale/sessions.jsonl"));
    if (!log.open(QIODevice::ReadOnly))
        return { QStringLiteral("no log") };
    QMap<int, int> seeds; // seed number → copies
    QMap<int, int> outside;
    QByteArrayList torn;
    QByteArrayList whole;
    forEachLogLine(log.readAll(), [&](QByteArrayView text) {
        const std::optional<Session> session = TrackerJson::decodeSession(text);
        if (!session) {
            torn << text.toByteArray();
            return true;
        }
        const QString note = session->note();
        if (note.startsWith(u"outside ")) {
            ++outside[note.mid(8).toInt()];
            whole << text.toByteArray();
            return true;
        }
        const QString want = edited.value(session->id());
        const bool isSeedNote = note.startsWith(u"seed ");
        if (!want.isEmpty() && note != want)
            faults << QStringLiteral("an edit reported done is not there: ") + note;
        else if (want.isEmpty() && !isSeedNote && note != inFlight.value(session->id()))
            faults << QStringLiteral("a note nobody wrote: ") + note;
        // Seed i ends i hours after the first.
        ++seeds[static_cast<int>(
            QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc()).secsTo(session->endedAt()) / 3600)];
        return true;
    });
    for (int i = 0; i < 300; ++i) {
        if (seeds.value(i) != 1)
            faults << QStringLiteral("%1 copies of seed %2").arg(seeds.value(i)).arg(i);
    }
    for (int i = 0; i < run.appended; ++i) {
        if (outside.value(i) != 1)
            faults << QStringLiteral("%1 copies of outside %2").arg(outside.value(i)).arg(i);
    }
    for (const QByteArray& part : torn) {
        const bool isFirstPart
            = std::any_of(whole.cbegin(), whole.cend(), [&](const QByteArray& line) { return line.startsWith(part); });
        if (!isFirstPart)
            faults << QStringLiteral("an unreadable line: ") + QString::fromUtf8(part.left(80));
    }
    return faults;
}

} // namespace

// Three note edits, killed at each of their calls in turn while another program appends: after the next launch no line
// of either side is lost or doubled.
TEST(CrashHarness, EditsKilledAtEachCallWithAnAppenderLoseNoLine)
{
    const EditsRun whole = runEdits(test::testHome() + QStringLiteral("/edits-whole"), 0);
    ASSERT_FALSE(whole.outcome.crashed) << whole.outcome.output.toStdString();
    ASSERT_EQ(whole.outcome.exitCode, 0) << whole.outcome.output.toStdString();
    EXPECT_EQ(editsFaults(whole).join(u'\n').toStdString(), "");
    const QString all = whole.trace.join(u'\n');
    for (const char* call : { " open ", " write ", " fsync ", " rename ", " unlink " })
        EXPECT_TRUE(all.contains(QLatin1String(call))) << call;
    ASSERT_GT(whole.appended, 0);

    // The calls differ a little from run to run (what is caught up with depends on the appender): a kill past the
    // last call of a run finds it done.
    const long calls = static_cast<long>(whole.trace.size());
    int killed = 0;
    for (long k = 1; k <= calls + 2; ++k) {
        SCOPED_TRACE(QStringLiteral("killed at call %1 of about %2").arg(k).arg(calls).toStdString());
        const EditsRun run = runEdits(test::testHome() + QStringLiteral("/edits-%1").arg(k), k);
        killed += run.outcome.crashed;
        // Killed exactly when this run came to call k: its trace holds the calls it made, the last one the kill's.
        EXPECT_EQ(run.outcome.crashed, run.trace.size() >= k) << run.trace.size() << " calls traced";
        if (!run.outcome.crashed)
            EXPECT_EQ(run.outcome.exitCode, 0) << run.outcome.output.toStdString();
        EXPECT_EQ(editsFaults(run).join(u'\n').toStdString(), "")
            << (run.trace.isEmpty() ? "" : run.trace.last().toStdString());
        QDir(run.root).removeRecursively();
    }
    std::cout << "[ figures  ] " << killed << " kills among about " << calls << " calls of three edits, "
              << whole.appended << " lines appended beside the whole run\n";
}
