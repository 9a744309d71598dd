// The real executable started five times at once on a private X server: exactly one copy runs, each of the others
// asks it to reopen and leaves (or, where it got no answer in time, shows its alert and leaves once it is answered),
// and the data folder does not change by a byte. How close together the copies started depends on the machine's load;
// it is measured and reported, not required.
#include "platform/linux/XvfbServer.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <vector>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

QString dataFolder()
{
    return test::testDataHome() + u"/Forvale"_s;
}

// Every data file with its bytes; the lock file is the copies' meeting point, not data.
QMap<QString, QByteArray> dataFiles()
{
    QMap<QString, QByteArray> files;
    const QDir folder(dataFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != AppPaths::instanceLockName)
            files.insert(name, AppPaths::readWhole(folder.filePath(name)).value_or("(unreadable)"));
    }
    return files;
}

std::unique_ptr<QProcess> copyOfForvale(const QString& display)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, display);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"HOME"_s, test::testHome());
    environment.insert(u"XDG_DATA_HOME"_s, test::testDataHome());
    environment.insert(u"XDG_CONFIG_HOME"_s, test::testConfigHome());
    environment.insert(u"XDG_RUNTIME_DIR"_s, test::testHome());
    environment.remove(u"APPIMAGE"_s);
    // No session bus, nor one started for the display: the copies meet over the socket in the runtime folder.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + test::testHome() + u"/no-bus"_s);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

// A copy started with posix_spawn, which takes well under a millisecond on a quiet machine (a QProcess takes some
// ten), so that the five start as close together as the machine allows.
class SpawnedCopy {
public:
    bool spawn(const QStringList& environment)
    {
        std::vector<QByteArray> texts;
        for (const QString& entry : environment)
            texts.push_back(entry.toLocal8Bit());
        std::vector<char*> pointers;
        for (QByteArray& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        QByteArray program = QFile::encodeName(QStringLiteral(FORVALE_EXECUTABLE));
        char* arguments[] = { program.data(), nullptr };
        return ::posix_spawn(&m_pid, program.constData(), nullptr, nullptr, arguments, pointers.data()) == 0;
    }
    qint64 pid() const { return m_pid; }
    // Whether it is still running; once it has ended, its exit code (-1 after a signal).
    bool isRunning()
    {
        if (m_exitCode != notEnded)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    int exitCode() const { return m_exitCode; }
    bool waitForExit(int ms)
    {
        return test::waitUntil([&] { return !isRunning(); }, ms);
    }
    ~SpawnedCopy()
    {
        if (m_pid > 0 && isRunning()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    static constexpr int notEnded = -2;
    pid_t m_pid = 0;
    int m_exitCode = notEnded;
};

// The output of an xdotool command on the display; empty when it failed or found nothing.
QString xdotool(const QString& display, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, display);
    tool.setProcessEnvironment(environment);
    tool.start(u"xdotool"_s, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// The process that holds the lock file open: the copy that runs. The others close it when the lock is refused.
bool holdsTheLock(qint64 pid)
{
    const QDir descriptors(u"/proc/%1/fd"_s.arg(pid));
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(name)).endsWith(u'/' + AppPaths::instanceLockName))
            return true;
    }
    return false;
}

} // namespace

TEST(SingleInstance, OfFiveCopiesStartedTogetherOneRunsAndTheOthersLeave)
{
    FORVALE_REQUIRE_PROGRAMS(u"Xvfb"_s, u"xdotool"_s);
    test::XvfbServer server;
    ASSERT_TRUE(server.start({ u"-noreset"_s })) << server.error().toStdString();
    QDir().mkpath(test::testConfigHome() + u"/Forvale"_s);
    QFile settings(test::testConfigHome() + u"/Forvale/Forvale.conf"_s);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nonboard.done=true\n");
    settings.close();

    // A first launch lays out the data folder (catalogue, rules) and quits: that is the state the copies meet.
    {
        const auto first = copyOfForvale(server.display());
        first->start(QStringLiteral(FORVALE_EXECUTABLE), {});
        ASSERT_TRUE(first->waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return (QFile::exists(dataFolder() + u"/skills.json"_s)
                           && QFile::exists(dataFolder() + u"/auto-rules.json"_s))
                    || first->state() != QProcess::Running;
            },
            20000));
        ASSERT_EQ(first->state(), QProcess::Running) << first->readAll().toStdString();
        ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
        ASSERT_TRUE(first->waitForFinished(20000));
    }
    const QMap<QString, QByteArray> before = dataFiles();
    ASSERT_TRUE(before.contains(u"skills.json"_s));

    const QStringList environment = copyOfForvale(server.display())->processEnvironment().toStringList();
    std::vector<SpawnedCopy> copies(5);
    QElapsedTimer launching;
    launching.start();
    for (SpawnedCopy& copy : copies)
        ASSERT_TRUE(copy.spawn(environment));
    const qint64 launchSpan = launching.elapsed();
    RecordProperty("launchSpanMs", static_cast<int>(launchSpan));
    std::printf("The five copies started within %lld ms\n", static_cast<long long>(launchSpan));

    // One copy holds the lock; every other asks it to reopen and leaves, or puts up its alert where it got no answer
    // in time. The running one need show nothing: on this bare server (no tray, no compositing manager) its collapsed
    // capsule stays hidden until the pointer comes.
    const auto windowsOf = [&](const SpawnedCopy& copy) {
        return xdotool(server.display(), { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(copy.pid()) })
            .split(u'\n', Qt::SkipEmptyParts);
    };
    int leftByThemselves = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            int holders = 0;
            for (SpawnedCopy& copy : copies) {
                if (!copy.isRunning())
                    continue;
                if (holdsTheLock(copy.pid()))
                    ++holders;
                else if (windowsOf(copy).isEmpty())
                    return false;
            }
            return holders == 1;
        },
        30000));
    std::vector<SpawnedCopy*> running;
    std::vector<SpawnedCopy*> refused;
    for (SpawnedCopy& copy : copies) {
        if (!copy.isRunning()) {
            EXPECT_EQ(copy.exitCode(), 0);
            ++leftByThemselves;
            continue;
        }
        (holdsTheLock(copy.pid()) ? running : refused).push_back(&copy);
    }
    ASSERT_EQ(running.size(), 1U);
    ASSERT_EQ(leftByThemselves + static_cast<int>(refused.size()), 4);
    RecordProperty("leftWithoutAnAlert", leftByThemselves);
    std::printf("%d of the four other copies reached the running one and left without an alert\n", leftByThemselves);

    // Each copy that put up its alert leaves once it is answered (Return presses its one button, "OK").
    for (SpawnedCopy* copy : refused) {
        const QStringList windows = windowsOf(*copy);
        ASSERT_EQ(windows.size(), 1) << "a refused copy shows more than its alert";
        xdotool(server.display(), { u"windowfocus"_s, u"--sync"_s, windows.front() });
        xdotool(server.display(), { u"key"_s, u"Return"_s });
        ASSERT_TRUE(copy->waitForExit(20000)) << "a refused copy did not leave after its alert";
        EXPECT_EQ(copy->exitCode(), 0);
    }
    EXPECT_FALSE(running.front()->waitForExit(500)) << "the running copy left too";
    EXPECT_EQ(dataFiles(), before);

    ::kill(static_cast<pid_t>(running.front()->pid()), SIGTERM);
    ASSERT_TRUE(running.front()->waitForExit(20000));
    EXPECT_EQ(running.front()->exitCode(), 0);
    EXPECT_EQ(dataFiles(), before);
}

// With a file where the data folder belongs, the data folder's lock cannot be opened: the one beside the preferences
// still keeps a second copy out, which asks the first to reopen and leaves, and the first runs on.
TEST(SingleInstance, WithAFileWhereTheDataFolderBelongsOneOfTwoCopiesRuns)
{
    FORVALE_REQUIRE_PROGRAMS(u"Xvfb"_s, u"xdotool"_s);
    test::XvfbServer server;
    ASSERT_TRUE(server.start({ u"-noreset"_s })) << server.error().toStdString();
    QDir().mkpath(test::testConfigHome() + u"/Forvale"_s);
    QFile settings(test::testConfigHome() + u"/Forvale/Forvale.conf"_s);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nonboard.done=true\n");
    settings.close();
    QDir(dataFolder()).removeRecursively();
    QDir().mkpath(test::testDataHome());
    QFile standIn(dataFolder());
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    ASSERT_EQ(standIn.write("not a folder\n"), 13);
    standIn.close();

    const QStringList environment = copyOfForvale(server.display())->processEnvironment().toStringList();
    std::vector<SpawnedCopy> copies(2);
    ASSERT_TRUE(copies[0].spawn(environment));
    ASSERT_TRUE(test::waitUntil([&] { return !copies[0].isRunning() || holdsTheLock(copies[0].pid()); }, 20000));
    ASSERT_TRUE(copies[0].isRunning());
    ASSERT_TRUE(copies[1].spawn(environment));

    // The second asks the first to reopen and leaves without a window of its own; the first runs on.
    ASSERT_TRUE(copies[1].waitForExit(20000)) << "the second copy stayed";
    EXPECT_EQ(copies[1].exitCode(), 0);
    EXPECT_FALSE(copies[0].waitForExit(500)) << "the first copy left too";
    EXPECT_TRUE(holdsTheLock(copies[0].pid()));

    ::kill(static_cast<pid_t>(copies[0].pid()), SIGTERM);
    ASSERT_TRUE(copies[0].waitForExit(20000));
    EXPECT_EQ(copies[0].exitCode(), 0);
    EXPECT_EQ(AppPaths::readWhole(dataFolder()), QByteArray("not a folder\n"));
}
