#include "platform/linux/RuntimeSocketReopenChannel.h"

#include "platform/linux/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace forvale {
namespace {

constexpr char requestLine[] = "reopen\n";
constexpr char answerLine[] = "reopened\n";
// A request not finished in this time is dropped, so a stuck client holds nothing for long.
constexpr int requestTimeoutMs = 2000;
constexpr qsizetype longestLine = 64;

std::optional<sockaddr_un> socketAddress(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

// The user the process at the other end of a connected local socket runs as.
std::optional<uid_t> peerUser(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

// The folder the socket lives in, only the user's to enter: made so, or found as the user's own folder (its mode set
// back to the user's alone). Never a link, nor a folder of another user.
bool ownPrivateFolder(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat status { };
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(folder.constData(), 0700) == 0;
}

} // namespace

// One connection of a later launch, read without blocking until its request line has come; dropped once answered,
// on a malformed request, or when it takes too long.
class RuntimeSocketReopenChannel::Request final : public QObject {
public:
    Request(int socket, RuntimeSocketReopenChannel& channel)
        : QObject(&channel)
        , m_socket(socket)
        , m_channel(channel)
        , m_notifier(socket, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
        QTimer::singleShot(requestTimeoutMs, this, [this] { drop(); });
    }
    ~Request() override
    {
        m_notifier.setEnabled(false);
        ::close(m_socket);
    }

private:
    void read()
    {
        char buffer[longestLine];
        const ssize_t got = ::recv(m_socket, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            drop();
            return;
        }
        m_received.append(buffer, static_cast<qsizetype>(got));
        if (!m_received.contains('\n')) {
            if (m_received.size() > longestLine)
                drop();
            return;
        }
        if (m_received == requestLine) {
            emit m_channel.reopenRequested();
            (void)::send(m_socket, answerLine, sizeof(answerLine) - 1, MSG_NOSIGNAL);
        }
        drop();
    }

    void drop()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    int m_socket;
    RuntimeSocketReopenChannel& m_channel;
    QSocketNotifier m_notifier;
    QByteArray m_received;
};

RuntimeSocketReopenChannel::RuntimeSocketReopenChannel(
    QString runtimeFolder, std::chrono::milliseconds patience, QObject* parent)
    : ReopenChannel(parent)
    , m_runtimeFolder(std::move(runtimeFolder))
    , m_patience(patience)
{
}

RuntimeSocketReopenChannel::~RuntimeSocketReopenChannel()
{
    if (m_listener < 0)
        return;
    m_notifier.reset();
    ::close(m_listener);
    // Taken away only while it is still ours: another copy may have put its own in its place.
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat status { };
    if (::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_ino == m_socketInode)
        ::unlink(path.constData());
}

QString RuntimeSocketReopenChannel::defaultRuntimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

QString RuntimeSocketReopenChannel::socketPath() const
{
    return m_runtimeFolder.isEmpty() ? QString() : m_runtimeFolder + QStringLiteral("/forvale/reopen");
}

bool RuntimeSocketReopenChannel::listen()
{
    if (m_listener >= 0)
        return true;
    if (m_runtimeFolder.isEmpty()) {
        qCWarning(lcPlatformLinux,
            "No session bus and no runtime folder ($XDG_RUNTIME_DIR): a later launch cannot "
            "ask this copy to reopen");
        return false;
    }
    const QByteArray path = QFile::encodeName(socketPath());
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) {
        qCWarning(lcPlatformLinux, "The reopen socket's path is too long for a local socket: %s", path.constData());
        return false;
    }
    const QByteArray folder = QFile::encodeName(m_runtimeFolder + QStringLiteral("/forvale"));
    if (!ownPrivateFolder(folder)) {
        qCWarning(lcPlatformLinux, "Cannot use %s for the reopen socket: it must be a folder of this user's own",
            folder.constData());
        return false;
    }
    // This copy holds the data, so a socket left here is a leftover of a copy that ended without taking it away.
    // Anything but a socket is left alone.
    struct stat status { };
    if (::lstat(path.constData(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            qCWarning(lcPlatformLinux,
                "Something other than a socket stands at %s; a later launch cannot ask this "
                "copy to reopen",
                path.constData());
            return false;
        }
        ::unlink(path.constData());
    }

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        qCWarning(lcPlatformLinux, "Cannot make the reopen socket: %s", std::strerror(errno));
        return false;
    }
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(listener, 16) != 0
        || ::lstat(path.constData(), &status) != 0) {
        qCWarning(lcPlatformLinux, "Cannot listen on %s: %s", path.constData(), std::strerror(errno));
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_socketInode = status.st_ino;
    m_notifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { acceptRequests(); });
    return true;
}

void RuntimeSocketReopenChannel::acceptRequests()
{
    for (;;) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        const std::optional<uid_t> user = peerUser(connection);
        if (user != ::geteuid()) {
            qCWarning(lcPlatformLinux, "Refused a request to reopen from a process of another user");
            ::close(connection);
            continue;
        }
        new Request(connection, *this);
    }
}

bool RuntimeSocketReopenChannel::askToReopen()
{
    const std::optional<sockaddr_un> address = socketAddress(QFile::encodeName(socketPath()));
    if (!address)
        return false;

    QElapsedTimer waited;
    waited.start();
    const auto left = [&] { return m_patience.count() - waited.elapsed(); };
    while (left() > 0) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0)
            return false;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0) {
            const int error = errno;
            ::close(socket);
            // Nobody listens yet (the copy that holds the data is early in its launch) or its queue is full.
            if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR)
                return false;
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(left(), 0, 50)));
            continue;
        }
        if (peerUser(socket) != ::geteuid()) {
            qCWarning(lcPlatformLinux, "The reopen socket belongs to a process of another user; not asked");
            ::close(socket);
            return false;
        }
        QByteArray answer;
        const bool sent = ::send(socket, requestLine, sizeof(requestLine) - 1, MSG_NOSIGNAL)
            == static_cast<ssize_t>(sizeof(requestLine) - 1);
        while (sent && !answer.contains('\n') && answer.size() <= longestLine) {
            pollfd readable { socket, POLLIN, 0 };
            const int ready = ::poll(&readable, 1, static_cast<int>(std::max<qint64>(left(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[longestLine];
            const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (got <= 0)
                break;
            answer.append(buffer, static_cast<qsizetype>(got));
        }
        ::close(socket);
        return answer == answerLine;
    }
    return false;
}

} // namespace forvale
