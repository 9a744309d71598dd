#include "support/HostileFiles.h"

#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace forvale::test {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The device node a link of the `device` kind leads to, beside the file.
QString deviceTarget(const QString& path)
{
    return path + QStringLiteral(".device");
}

QByteArray linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(native(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, static_cast<qsizetype>(length));
}

QString danglingTarget(const QString& path)
{
    return path + QStringLiteral(".nowhere");
}

QString fileTarget(const QString& path)
{
    return path + QStringLiteral(".target");
}

void hangExit(int)
{
    static const char message[] = "\nThe code under test blocked for good (a pipe or device opened as a file?)\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(124);
}

} // namespace

const char* nameOf(Hostile kind)
{
    switch (kind) {
    case Hostile::fifo:
        return "fifo";
    case Hostile::folder:
        return "folder";
    case Hostile::socket:
        return "socket";
    case Hostile::device:
        return "link to a device";
    case Hostile::danglingLink:
        return "dangling link";
    case Hostile::linkToFile:
        return "link to a file";
    case Hostile::linkToOthersFile:
        return "link to another user's file";
    case Hostile::empty:
        return "empty file";
    }
    return "?";
}

bool canMake(Hostile kind)
{
    if ((kind != Hostile::device && kind != Hostile::linkToOthersFile) || isRoot())
        return true;
    static bool told[2] = { false, false };
    bool& once = told[kind == Hostile::device ? 0 : 1];
    if (!once) {
        std::printf("Left out: %s in a file's place (only root can make one)\n", nameOf(kind));
        once = true;
    }
    return false;
}

bool makeHostile(Hostile kind, const QString& path, const QByteArray& contents)
{
    const QByteArray at = native(path);
    switch (kind) {
    case Hostile::fifo:
        return ::mkfifo(at.constData(), 0600) == 0;
    case Hostile::folder: {
        if (!QDir().mkpath(path))
            return false;
        QFile inside(path + QStringLiteral("/inside"));
        return inside.open(QIODevice::WriteOnly) && inside.write("kept") == 4;
    }
    case Hostile::socket: {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (static_cast<size_t>(at.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, at.constData(), static_cast<size_t>(at.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case Hostile::device:
        // The numbers of /dev/zero, on a node of the test's own.
        return canMake(kind) && ::mknod(native(deviceTarget(path)).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
            && ::symlink(native(deviceTarget(path)).constData(), at.constData()) == 0;
    case Hostile::danglingLink:
        return ::symlink(native(danglingTarget(path)).constData(), at.constData()) == 0;
    case Hostile::linkToFile: {
        QFile target(fileTarget(path));
        if (!target.open(QIODevice::WriteOnly) || target.write(contents) != contents.size())
            return false;
        target.close();
        return ::symlink(native(fileTarget(path)).constData(), at.constData()) == 0;
    }
    case Hostile::linkToOthersFile:
        return canMake(kind) && makeHostile(Hostile::linkToFile, path, contents)
            && ::chmod(native(fileTarget(path)).constData(), 0644) == 0
            && ::chown(native(fileTarget(path)).constData(), unprivilegedId, unprivilegedId) == 0;
    case Hostile::empty: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    }
    return false;
}

QString kindAt(const QString& path)
{
    struct stat info { };
    if (::lstat(native(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("device");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    return QStringLiteral("file");
}

bool isUntouched(Hostile kind, const QString& path)
{
    switch (kind) {
    case Hostile::fifo:
        return kindAt(path) == QStringLiteral("fifo");
    case Hostile::folder: {
        QFile inside(path + QStringLiteral("/inside"));
        return kindAt(path) == QStringLiteral("folder") && inside.open(QIODevice::ReadOnly)
            && inside.readAll() == "kept";
    }
    case Hostile::socket:
        return kindAt(path) == QStringLiteral("socket");
    case Hostile::device:
        return kindAt(path) == QStringLiteral("link") && linkTarget(path) == native(deviceTarget(path))
            && kindAt(deviceTarget(path)) == QStringLiteral("device");
    case Hostile::danglingLink:
        return kindAt(path) == QStringLiteral("link") && linkTarget(path) == native(danglingTarget(path))
            && kindAt(danglingTarget(path)) == QStringLiteral("missing");
    case Hostile::linkToFile:
        return kindAt(path) == QStringLiteral("link") && linkTarget(path) == native(fileTarget(path))
            && kindAt(fileTarget(path)) == QStringLiteral("file");
    case Hostile::linkToOthersFile: {
        struct stat info { };
        return isUntouched(Hostile::linkToFile, path) && ::stat(native(fileTarget(path)).constData(), &info) == 0
            && info.st_uid == unprivilegedId && (info.st_mode & 07777) == 0644;
    }
    case Hostile::empty:
        return kindAt(path) == QStringLiteral("file") && QFileInfo(path).size() == 0;
    }
    return false;
}

HangGuard::HangGuard(unsigned seconds)
{
    std::signal(SIGALRM, hangExit);
    ::alarm(seconds);
}

HangGuard::~HangGuard()
{
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

} // namespace forvale::test
