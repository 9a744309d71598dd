#include "support/ChildProcess.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QDir>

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

int zombieChildren()
{
    int zombies = 0;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) == "Z" && QString::fromLatin1(fields.at(1)) == self)
            ++zombies;
    }
    return zombies;
}

bool noZombieChildrenLeft()
{
    return waitUntil([] { return zombieChildren() == 0; }, 5000);
}

} // namespace forvale::test
