#include "support/ChildProcess.h"

#include "support/TestEnvironment.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace forvale::test {

int runInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runUnprivileged(const std::function<int()>& body)
{
    if (isRoot())
        ::chmod(QFile::encodeName(testHome()).constData(), 0711);
    return runInChild([&] {
        if (isRoot()
            && (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedId) != 0 || ::setuid(unprivilegedId) != 0))
            return 125;
        return body();
    });
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace forvale::test
