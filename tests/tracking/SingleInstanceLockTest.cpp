#include "tracking/SingleInstanceLock.h"

#include "tracking/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace forvale;

namespace {

QByteArray lockPath()
{
    return QFile::encodeName(AppPaths::supportDir() + QStringLiteral("/.instance.lock"));
}

int acquireInChild()
{
    return test::runInChild([] { return SingleInstanceLock::acquire() ? 1 : 0; });
}

// A process that runs `body` and then lives on, holding whatever it took, until it is let go.
class Holder {
public:
    explicit Holder(const std::function<bool()>& body)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char took = body() ? 'y' : 'n';
            char ignored = 0;
            if (::write(ready[1], &took, 1) == 1 && ::read(release[0], &ignored, 1) >= 0) {
                // Holds on until the test lets go.
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char took = 0;
        m_took = ::read(ready[0], &took, 1) == 1 && took == 'y';
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool took() const { return m_took; }
    qint64 pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_took = false;
};

// What an earlier version locks: the data folder's lock file alone.
bool lockAsAnEarlierVersion()
{
    const int fd = ::open(lockPath().constData(), O_RDWR | O_CREAT, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void replaceTheDataFolderWithAFile()
{
    ASSERT_TRUE(QDir(AppPaths::supportDir()).removeRecursively());
    QFile file(test::testDataHome() + QStringLiteral("/Forvale"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(SingleInstanceLock, SecondCopyIsRefusedUntilTheFirstEnds)
{
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const char acquired = SingleInstanceLock::acquire() && SingleInstanceLock::fd() >= 0 ? 'y' : 'n';
        char ignored = 0;
        if (::write(ready[1], &acquired, 1) == 1 && ::read(release[0], &ignored, 1) >= 0) {
            // Holds the lock until the test lets go of it.
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char acquired = 0;
    ASSERT_EQ(::read(ready[0], &acquired, 1), 1);
    EXPECT_EQ(acquired, 'y');
    struct stat before { };
    ASSERT_EQ(::stat(lockPath().constData(), &before), 0);

    EXPECT_EQ(acquireInChild(), 0);

    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_EQ(acquireInChild(), 1);
    struct stat after { };
    ASSERT_EQ(::stat(lockPath().constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // the same file, never deleted
    EXPECT_EQ(after.st_size, 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
}

TEST(SingleInstanceLock, UnopenableLockFileLetsStartUpContinue)
{
    const QByteArray folder = QFile::encodeName(AppPaths::supportDir());
    ::chmod(folder.constData(), 0555);
    const int outcome = test::runUnprivileged([] {
        if (!SingleInstanceLock::acquire())
            return 1;
        return SingleInstanceLock::fd() == -1 ? 0 : 2;
    });
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(outcome, 0);
    EXPECT_NE(::access(lockPath().constData(), F_OK), 0);
}

// One copy runs whatever state the data folder is in: with a file in its place, and when it comes back while a copy
// runs. A copy of an earlier version, which locks the data folder's file alone, and one of this version keep each
// other out whenever the data folder is there.
TEST(SingleInstanceLock, OneCopyRunsWhateverStateTheDataFolderIsIn)
{
    {
        SCOPED_TRACE("a file where the data folder belongs");
        replaceTheDataFolderWithAFile();
        const Holder first([] { return SingleInstanceLock::acquire() && SingleInstanceLock::isHeld(); });
        EXPECT_TRUE(first.took());
        EXPECT_EQ(acquireInChild(), 0);

        SCOPED_TRACE("the data folder back while that copy runs");
        ASSERT_TRUE(QFile::remove(test::testDataHome() + QStringLiteral("/Forvale")));
        ASSERT_TRUE(QDir().mkpath(AppPaths::supportDir()));
        EXPECT_EQ(acquireInChild(), 0);
    }
    {
        SCOPED_TRACE("an earlier version's copy running");
        const Holder earlier(lockAsAnEarlierVersion);
        ASSERT_TRUE(earlier.took());
        EXPECT_EQ(acquireInChild(), 0);
    }
    {
        SCOPED_TRACE("a copy of this version running");
        const Holder current([] { return SingleInstanceLock::acquire() && SingleInstanceLock::fd() >= 0; });
        ASSERT_TRUE(current.took());
        EXPECT_FALSE(Holder(lockAsAnEarlierVersion).took());
        EXPECT_EQ(acquireInChild(), 0);
    }
    EXPECT_EQ(acquireInChild(), 1);
}

// A launch refused by the lock trusts an answer only from the process that holds it: a process holding either lock
// file's lock (this version's or an earlier one's) is it; one that merely has the files open, or locks them shared, is
// not, nor is a process that holds nothing.
TEST(SingleInstanceLock, TellsWhetherAProcessHoldsIt)
{
    const auto openOnly = [] {
        return ::open(lockPath().constData(), O_RDWR | O_CREAT, 0600) >= 0
            && ::open(QFile::encodeName(SingleInstanceLock::configLockPath()).constData(), O_RDWR | O_CREAT, 0600) >= 0;
    };
    const auto sharedLock = [] {
        const int fd = ::open(lockPath().constData(), O_RDWR | O_CREAT, 0600);
        return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    };
    const struct {
        const char* what;
        std::function<bool()> body;
        bool holds;
    } processes[] = {
        { "a copy of this version", [] { return SingleInstanceLock::acquire() && SingleInstanceLock::isHeld(); },
            true },
        { "a copy of an earlier version", lockAsAnEarlierVersion, true },
        { "a process with the lock files open", openOnly, false },
        { "a process with a shared lock", sharedLock, false },
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SingleInstanceLock::configLockPath()).path()));
    for (const auto& process : processes) {
        SCOPED_TRACE(process.what);
        const Holder holder(process.body);
        ASSERT_TRUE(holder.took());
        EXPECT_EQ(SingleInstanceLock::isHeldBy(holder.pid()), process.holds);
    }
    EXPECT_FALSE(SingleInstanceLock::isHeldBy(::getpid()));
    EXPECT_FALSE(SingleInstanceLock::isHeldBy(0));
}

// A copy that found a file where the data folder belongs holds the configuration folder's lock alone. Once the
// folder is back it locks the data folder too at its next start: from then on a copy of an earlier version is kept
// out, and if one took the folder first, no session starts here and the storage error says why.
TEST(SingleInstanceLock, ACopyThatStartedWithoutItsDataFolderLocksItBeforeItsFirstSession)
{
    for (const bool earlierCopyFirst : { false, true }) {
        SCOPED_TRACE(earlierCopyFirst ? "an earlier version's copy came first" : "nobody came first");
        replaceTheDataFolderWithAFile();
        const int outcome = test::runInChild([earlierCopyFirst] {
            if (!SingleInstanceLock::acquire() || !SingleInstanceLock::isHeld() || SingleInstanceLock::fd() >= 0)
                return 10;
            QFile::remove(test::testDataHome() + QStringLiteral("/Forvale"));
            QDir().mkpath(AppPaths::supportDir());
            // An earlier version's copy: its own open file, so its lock meets ours as another process's would.
            const int earlier = earlierCopyFirst && lockAsAnEarlierVersion() ? 1 : 0;
            if (earlier != (earlierCopyFirst ? 1 : 0))
                return 11;
            test::FakeClock clock;
            AppSettings settings;
            TrackerCore tracker(clock, clock, settings);
            const bool started
                = tracker.start(Skill(QStringLiteral("building"), QStringLiteral("Build"), 0), 0).has_value();
            tracker.drainPendingIO();
            if (earlierCopyFirst) {
                const QString error = tracker.storageError().value_or(QString());
                return !started && error.contains(QStringLiteral("another copy of Forvale is using them"))
                        && !QFileInfo::exists(AppPaths::openSessionMarker())
                    ? 0
                    : 12;
            }
            return started && SingleInstanceLock::fd() >= 0 && !lockAsAnEarlierVersion() ? 0 : 13;
        });
        EXPECT_EQ(outcome, 0);
        QDir(AppPaths::supportDir()).removeRecursively();
    }
}
