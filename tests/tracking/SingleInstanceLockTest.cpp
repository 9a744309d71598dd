#include "tracking/SingleInstanceLock.h"

#include "support/ChildProcess.h"
#include "tracking/AppPaths.h"

#include <QFile>

#include <gtest/gtest.h>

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
