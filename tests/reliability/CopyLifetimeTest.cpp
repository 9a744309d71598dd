// Another program writing to the log while Forvale edits a note, through a whole lifetime of the copy the edit leaves
// it writing to: a quit, a kill at each step of the edit and of the carries after it, a next launch after megabytes
// were appended meanwhile, an erase. Every kind of writer runs in this process, the tracker in the crash harness's
// child (harness/CrashChild.cpp), under the crash shim where a kill is wanted; each line of the writer's is counted in
// the log at the end: lost, doubled, split or out of its order.
#include "support/TestEnvironment.h"
#include "tracking/Session.h"
#include "tracking/SessionLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace forvale;

namespace copylifetime_test {

enum class Writer {
    heldDescriptor, // opens the log once and keeps appending (a logger, `exec 3>>`, `tee -a`)
    twoPieceLines, // the same, each line put out in two writes (a buffered writer flushing mid-line)
    openAppendClose, // opens, appends one line, closes, for each line
    renamingTool, // reads the log, writes a copy with its line added, renames it over the log (a sync tool)
};

const char* nameOf(Writer writer)
{
    switch (writer) {
    case Writer::heldDescriptor:
        return "held descriptor";
    case Writer::twoPieceLines:
        return "two-piece lines";
    case Writer::openAppendClose:
        return "open, append, close";
    case Writer::renamingTool:
        return "renaming tool";
    }
    return "?";
}

constexpr Writer everyWriter[]
    = { Writer::heldDescriptor, Writer::twoPieceLines, Writer::openAppendClose, Writer::renamingTool };

QByteArray lineOf(const QString& note, int number)
{
    const QDateTime end = QDateTime(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(60LL * number);
    return *TrackerJson::encode(Session(QUuid::createUuid(), QStringLiteral("building"), end.addSecs(-30), end, 30,
               note + QString::number(number), Session::sourceManual))
        + '\n';
}

// The other program: a thread of this process writing numbered lines to the log about every millisecond, as its kind
// writes, until it is stopped.
class OtherProgram {
public:
    OtherProgram(Writer writer, const QString& log)
        : m_writer(writer)
        , m_log(QFile::encodeName(log))
        , m_thread([this] { run(); })
    {
    }
    ~OtherProgram() { stop(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // How many lines it has written whole so far.
    int written() const { return m_written.load(); }
    // Lets go of the log; how many lines it wrote.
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
        int held = -1;
        if (m_writer == Writer::heldDescriptor || m_writer == Writer::twoPieceLines)
            held = ::open(m_log.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        while (!m_stopping) {
            const QByteArray line = lineOf(QStringLiteral("outside "), m_written);
            if (write(held, line))
                ++m_written;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (held >= 0)
            ::close(held);
    }

    bool write(int held, const QByteArray& line) const
    {
        const auto put = [](int fd, const char* bytes, qsizetype length) {
            return ::write(fd, bytes, static_cast<size_t>(length)) == length;
        };
        switch (m_writer) {
        case Writer::heldDescriptor:
            return held >= 0 && put(held, line.constData(), line.size());
        case Writer::twoPieceLines: {
            const qsizetype half = line.size() / 2;
            if (held < 0 || !put(held, line.constData(), half))
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            return put(held, line.constData() + half, line.size() - half);
        }
        case Writer::openAppendClose: {
            const int fd = ::open(m_log.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const bool ok = fd >= 0 && put(fd, line.constData(), line.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        }
        case Writer::renamingTool: {
            QFile log(QFile::decodeName(m_log));
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const QByteArray copy = log.readAll() + line;
            const QByteArray path = m_log + ".tool";
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool ok = fd >= 0 && put(fd, copy.constData(), copy.size());
            if (fd >= 0)
                ::close(fd);
            return ok && ::rename(path.constData(), m_log.constData()) == 0;
        }
        }
        return false;
    }

    Writer m_writer;
    QByteArray m_log;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_written = 0;
    std::thread m_thread;
};

struct Outcome {
    bool crashed = false;
    int exitCode = -1;
    QString output;
    QStringList trace;
};

// The harness's child in its own home at `root`, killed at call `killAt` of the data folder's (0: traced, never
// killed; -1: without the shim).
Outcome runChild(const QString& root, const QStringList& arguments, long killAt = -1)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    const QString trace = root + QStringLiteral("/trace");
    if (killAt >= 0) {
        QFile::remove(trace);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FORVALE_CRASH_SHIM));
        environment.insert(QStringLiteral("FORVALE_SHIM_DIR"), root + QStringLiteral("/data/Forvale"));
        environment.insert(QStringLiteral("FORVALE_SHIM_TRACE"), trace);
        environment.insert(QStringLiteral("FORVALE_SHIM_KILL_AT"), QString::number(killAt));
    }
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
    QFile traced(trace);
    if (killAt >= 0 && traced.open(QIODevice::ReadOnly))
        outcome.trace = QString::fromUtf8(traced.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return outcome;
}

// A data folder with a log of 300 sessions ("seed 0" to "seed 299"), at `root`.
void seed(const QString& root)
{
    QDir(root).removeRecursively();
    const QString folder = root + QStringLiteral("/data/Forvale");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/config")));
    QByteArray log;
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < 300; ++i) {
        const QDateTime end = first.addSecs(3600LL * i);
        log += *TrackerJson::encode(Session(QUuid::createUuid(), QStringLiteral("building"), end.addSecs(-1200), end,
                   1200, QStringLiteral("seed %1").arg(i), Session::sourceMacApp))
            + '\n';
    }
    QFile file(folder + QStringLiteral("/sessions.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(log), log.size());
}

QString logIn(const QString& root)
{
    return root + QStringLiteral("/data/Forvale/sessions.jsonl");
}

QStringList keptNamesIn(const QString& root)
{
    return QDir(root + QStringLiteral("/data/Forvale"))
        .entryList({ QStringLiteral(".sessions.jsonl.replaced-*") }, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// What became of the other program's lines (and of the seeds) in the log at `root`.
struct Count {
    int lost = 0;
    int doubled = 0;
    int split = 0;
    int outOfOrder = 0;
    int seedsNotOnce = 0;
    int meanwhileNotOnce = 0;
    QString describe(int written) const
    {
        return QStringLiteral("%1 lines written: %2 lost, %3 doubled, %4 split, %5 out of order")
            .arg(written)
            .arg(lost)
            .arg(doubled)
            .arg(split)
            .arg(outOfOrder);
    }
};

Count count(const QString& root, int written, int meanwhile = 0)
{
    Count counted;
    QFile file(logIn(root));
    const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QHash<int, int> outside;
    QHash<int, int> seeds;
    QHash<int, int> appended;
    int last = -1;
    forEachLogLine(log, [&](QByteArrayView text) {
        const std::optional<Session> session = TrackerJson::decodeSession(text);
        if (!session) {
            ++counted.split;
            return true;
        }
        const QString note = session->note();
        if (note.startsWith(u"outside ")) {
            const int number = note.mid(8).toInt();
            ++outside[number];
            counted.outOfOrder += number < last;
            last = std::max(last, number);
        } else if (note.startsWith(u"meanwhile ")) {
            ++appended[note.mid(10).toInt()];
        } else if (note.startsWith(u"seed ")) {
            ++seeds[note.mid(5).toInt()];
        } else if (note == u"edited") {
            ++seeds[150];
        }
        return true;
    });
    for (int i = 0; i < written; ++i) {
        counted.lost += outside.value(i) == 0;
        counted.doubled += outside.value(i) > 1;
    }
    for (int i = 0; i < 300; ++i)
        counted.seedsNotOnce += seeds.value(i) != 1;
    for (int i = 0; i < meanwhile; ++i)
        counted.meanwhileNotOnce += appended.value(i) != 1;
    return counted;
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// After the tracker's end (a quit or a kill, with `writer` still at it): a launch while the writer still writes, then
// the writer stops, and a last launch takes what it left. How many lines it wrote.
int launchTwiceAround(const QString& root, OtherProgram& writer)
{
    pause(60);
    const Outcome launch = runChild(root, { QStringLiteral("launch") });
    EXPECT_EQ(launch.exitCode, 0) << launch.output.toStdString();
    pause(60);
    const int written = writer.stop();
    const Outcome last = runChild(root, { QStringLiteral("launch") });
    EXPECT_EQ(last.exitCode, 0) << last.output.toStdString();
    return written;
}

// The order of a writer's lines is kept wherever it writes to one copy of the log only; one that opens the log for
// each line writes to the old copy and the new log in turn around a kill in the rename's instant, and its lines in the
// old copy come over at the next launch, after those it wrote to the new one.
bool keepsItsOrder(Writer writer)
{
    return writer == Writer::heldDescriptor || writer == Writer::twoPieceLines;
}

// A quit while the writer still holds the copy the edit left it: the quit carries whole lines only, the copy keeps its
// name, and the next launches take the rest, whatever the writer wrote after the quit.
TEST(CopyLifetime, AQuitLosesNothingAWriterWritesAfterIt)
{
    for (const Writer kind : everyWriter) {
        SCOPED_TRACE(nameOf(kind));
        const QString root = test::testHome() + QStringLiteral("/quit");
        seed(root);
        OtherProgram writer(kind, logIn(root));
        const Outcome run = runChild(root, { QStringLiteral("follow"), QStringLiteral("300"), QStringLiteral("quit") });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const int written = launchTwiceAround(root, writer);
        const Count counted = count(root, written);
        std::cout << "[ figures  ] quit, " << nameOf(kind) << ": " << counted.describe(written).toStdString() << '\n';
        EXPECT_EQ(counted.lost, 0);
        EXPECT_EQ(counted.doubled, 0);
        EXPECT_EQ(counted.split, 0);
        EXPECT_EQ(counted.outOfOrder, 0);
        EXPECT_EQ(counted.seedsNotOnce, 0);
        EXPECT_EQ(keptNamesIn(root), QStringList());
        QDir(root).removeRecursively();
    }
}

// A kill at each call of an edit and of the carries that follow it (the writer's kind changing from one kill to the
// next, four runs at a time): after the next launches no line of the writer's is lost, doubled or split, and none of
// ours.
TEST(CopyLifetime, AKillAtEachStepOfAnEditOrACarryLosesNothing)
{
    const QString wholeRoot = test::testHome() + QStringLiteral("/kill-whole");
    seed(wholeRoot);
    long calls = 0;
    {
        OtherProgram writer(Writer::heldDescriptor, logIn(wholeRoot));
        const Outcome whole
            = runChild(wholeRoot, { QStringLiteral("follow"), QStringLiteral("200"), QStringLiteral("crash") }, 0);
        ASSERT_EQ(whole.exitCode, 0) << whole.output.toStdString();
        calls = static_cast<long>(whole.trace.size());
        EXPECT_TRUE(whole.trace.join(u'\n').contains(QStringLiteral(".replaced-"))) << "no carry was made";
    }
    QDir(wholeRoot).removeRecursively();
    std::atomic<int> killed = 0;
    std::mutex totalMutex;
    Count total;
    constexpr long lanes = 4;
    const auto lane = [&](long first) {
        for (long k = first; k <= calls; k += lanes) {
            const Writer kind = everyWriter[k % 4];
            SCOPED_TRACE(QStringLiteral("%1, killed at call %2 of about %3")
                             .arg(QLatin1String(nameOf(kind)))
                             .arg(k)
                             .arg(calls)
                             .toStdString());
            const QString root = test::testHome() + QStringLiteral("/kill-%1").arg(k);
            seed(root);
            OtherProgram writer(kind, logIn(root));
            const Outcome run
                = runChild(root, { QStringLiteral("follow"), QStringLiteral("200"), QStringLiteral("crash") }, k);
            killed += run.crashed;
            if (!run.crashed)
                EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            // A renaming tool takes the log over with what it read before, so a line the launch carries over meanwhile
            // (one of its own from a copy of its that the kill left with us) would be lost by its doing: it stops
            // first.
            if (kind == Writer::renamingTool)
                writer.stop();
            const int written = launchTwiceAround(root, writer);
            const Count counted = count(root, written);
            const std::string at = run.trace.isEmpty() ? std::string() : run.trace.last().toStdString();
            EXPECT_EQ(counted.lost, 0) << at;
            EXPECT_EQ(counted.doubled, 0) << at;
            EXPECT_EQ(counted.split, 0) << at;
            EXPECT_EQ(counted.seedsNotOnce, 0) << at;
            if (keepsItsOrder(kind))
                EXPECT_EQ(counted.outOfOrder, 0) << at;
            EXPECT_EQ(keptNamesIn(root), QStringList()) << at;
            QDir(root).removeRecursively();
            const std::lock_guard lock(totalMutex);
            total.lost += counted.lost;
            total.doubled += counted.doubled;
            total.split += counted.split;
            total.outOfOrder += counted.outOfOrder;
        }
    };
    std::vector<std::thread> running;
    for (long first = 1; first <= lanes; ++first)
        running.emplace_back(lane, first);
    for (std::thread& thread : running)
        thread.join();
    std::cout << "[ figures  ] " << killed << " kills among about " << calls
              << " calls of an edit and its carries: " << total.lost << " lost, " << total.doubled << " doubled, "
              << total.split << " split, " << total.outOfOrder << " out of order in all\n";
}

// A kill while the writer holds the copy, then more than a megabyte appended to the log by someone else before the
// next launch: the launch takes what the copy gained since the last carry once, and nothing of the others twice.
TEST(CopyLifetime, ALaunchAfterMegabytesAppendedTakesTheCopyOnce)
{
    for (const Writer kind : everyWriter) {
        SCOPED_TRACE(nameOf(kind));
        const QString root = test::testHome() + QStringLiteral("/meanwhile");
        seed(root);
        OtherProgram writer(kind, logIn(root));
        const Outcome run
            = runChild(root, { QStringLiteral("follow"), QStringLiteral("300"), QStringLiteral("crash") });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        constexpr int meanwhile = 6000;
        QByteArray appended;
        for (int i = 0; i < meanwhile; ++i)
            appended += lineOf(QStringLiteral("meanwhile "), i);
        ASSERT_GT(appended.size(), 1 << 20);
        if (kind == Writer::renamingTool)
            writer.stop(); // it would take the log over meanwhile: the others' append goes in after it
        {
            QFile file(logIn(root));
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write(appended), appended.size());
        }
        const int written = launchTwiceAround(root, writer);
        const Count counted = count(root, written, meanwhile);
        std::cout << "[ figures  ] a launch after megabytes appended, " << nameOf(kind) << ": "
                  << counted.describe(written).toStdString() << '\n';
        EXPECT_EQ(counted.lost, 0);
        EXPECT_EQ(counted.doubled, 0);
        EXPECT_EQ(counted.split, 0);
        EXPECT_EQ(counted.seedsNotOnce, 0);
        EXPECT_EQ(counted.meanwhileNotOnce, 0);
        if (keepsItsOrder(kind))
            EXPECT_EQ(counted.outOfOrder, 0);
        QDir(root).removeRecursively();
    }
}

// An erase after a kill left a copy the writer still holds (and a launch held it): nothing the writer wrote before the
// erase comes back, at this launch or a later one, and no hidden copy stays.
TEST(CopyLifetime, AfterAnEraseNothingOfTheWritersComesBack)
{
    for (const Writer kind : everyWriter) {
        SCOPED_TRACE(nameOf(kind));
        const QString root = test::testHome() + QStringLiteral("/erase");
        seed(root);
        OtherProgram writer(kind, logIn(root));
        const Outcome run
            = runChild(root, { QStringLiteral("follow"), QStringLiteral("200"), QStringLiteral("crash") });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        pause(50);
        // A tool that read the log just before the erase would put it back after it, ours and all: that is its doing.
        if (kind == Writer::renamingTool)
            writer.stop();
        const Outcome erased = runChild(root, { QStringLiteral("erase") });
        EXPECT_EQ(erased.exitCode, 0) << erased.output.toStdString();
        const int beforeErase = writer.written();
        EXPECT_EQ(keptNamesIn(root), QStringList());
        pause(50);
        writer.stop();
        const Outcome launch = runChild(root, { QStringLiteral("launch") });
        EXPECT_EQ(launch.exitCode, 0) << launch.output.toStdString();
        // Only what a writer wrote after the erase may be there (a tool that puts the log back with its new line).
        const Count counted = count(root, beforeErase);
        EXPECT_EQ(counted.lost, beforeErase) << "a line written before the erase came back";
        EXPECT_EQ(counted.seedsNotOnce, 300) << "a session of ours came back";
        EXPECT_EQ(keptNamesIn(root), QStringList());
        QDir(root).removeRecursively();
    }
}

} // namespace copylifetime_test
