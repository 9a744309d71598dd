#include "platform/linux/RuntimeSocketReopenChannel.h"

#include "platform/linux/Logging.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace forvale {
namespace {

constexpr char answerLine[] = "reopened\n";
// A request not finished in this time is dropped, so a stuck client holds nothing for long.
constexpr int requestTimeoutMs = 2000;
// A request line with its fields, each id percent-encoded at worst.
constexpr qsizetype longestLine = 1024;
// While nobody listens yet (the copy that holds the data is early in its launch), the asker connects again this often.
constexpr std::chrono::milliseconds connectAgain { 50 };

std::optional<sockaddr_un> socketAddress(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

// The process at the other end of a connected local socket, as the system tells it: for a listener, the one that
// listened.
std::optional<ucred> peer(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return std::nullopt;
    return credentials;
}

bool isSameUser(const std::optional<ucred>& credentials)
{
    return credentials && credentials->uid == ::geteuid();
}

// Whether the other end has closed its side: a request its asker no longer waits for.
bool hasHungUp(int socket)
{
    char next = 0;
    const ssize_t got = ::recv(socket, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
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
        char buffer[256];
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
        std::optional<ReopenRequest> request = ReopenRequest::fromLine(m_received);
        if (!request) {
            drop();
            return;
        }
        // Nothing more is read; the request is answered, or dropped, once taken.
        m_notifier.setEnabled(false);
        const QPointer<Request> self(this);
        request->isWithdrawn = [self] { return !self || hasHungUp(self->m_socket); };
        m_channel.take(*request, [self](bool reopened) {
            if (!self)
                return;
            if (reopened)
                (void)::send(self->m_socket, answerLine, sizeof(answerLine) - 1, MSG_NOSIGNAL);
            self->drop();
        });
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

// Connects, checks that the process that listens is the copy that holds the data, writes the request and reads the
// answer, none of it waiting.
class RuntimeSocketReopenChannel::Attempt final : public ReopenAttempt {
public:
    Attempt(const sockaddr_un& address, const ReopenRequest& request, PeerCheck peerCheck)
        : m_address(address)
        , m_line(request.line())
        , m_peerCheck(std::move(peerCheck))
    {
    }
    ~Attempt() override { closeSocket(); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    int descriptor() const override { return m_socket; }

    Outcome advance() override
    {
        if (m_socket < 0) {
            if (std::chrono::steady_clock::now() < m_nextTry)
                return Outcome::pending;
            return connectAndAsk();
        }
        for (;;) {
            char buffer[64];
            const ssize_t got = ::recv(m_socket, buffer, sizeof(buffer), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN)
                return Outcome::pending;
            if (got <= 0)
                return Outcome::unanswered;
            m_answer.append(buffer, static_cast<qsizetype>(got));
            if (m_answer.contains('\n') || m_answer.size() > longestLine)
                return m_answer == answerLine ? Outcome::answered : Outcome::unanswered;
        }
    }

private:
    Outcome connectAndAsk()
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_socket < 0)
            return Outcome::unanswered;
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof(sockaddr_un)) != 0) {
            const int error = errno;
            closeSocket();
            // Nobody listens yet, or its queue is full.
            if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR)
                return Outcome::unanswered;
            m_nextTry = std::chrono::steady_clock::now() + connectAgain;
            return Outcome::pending;
        }
        const std::optional<ucred> listener = peer(m_socket);
        if (!isSameUser(listener)) {
            qCWarning(lcPlatformLinux, "The reopen socket belongs to a process of another user; not asked");
            closeSocket();
            return Outcome::unanswered;
        }
        if (m_peerCheck && !m_peerCheck(listener->pid)) {
            // Perhaps one that ended its launch without the lock; the copy that holds it puts its own socket here.
            if (!m_toldOfStranger) {
                qCInfo(lcPlatformLinux,
                    "The reopen socket is listened on by process %lld, which is not the running "
                    "copy of Forvale; not asked",
                    static_cast<long long>(listener->pid));
                m_toldOfStranger = true;
            }
            closeSocket();
            m_nextTry = std::chrono::steady_clock::now() + connectAgain;
            return Outcome::pending;
        }
        if (::send(m_socket, m_line.constData(), static_cast<size_t>(m_line.size()), MSG_NOSIGNAL) != m_line.size()) {
            closeSocket();
            return Outcome::unanswered;
        }
        return Outcome::pending;
    }

    void closeSocket()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    sockaddr_un m_address;
    QByteArray m_line;
    PeerCheck m_peerCheck;
    int m_socket = -1;
    QByteArray m_answer;
    std::chrono::steady_clock::time_point m_nextTry;
    bool m_toldOfStranger = false;
};

RuntimeSocketReopenChannel::RuntimeSocketReopenChannel(
    QString runtimeFolder, std::chrono::milliseconds patience, QObject* parent)
    : ReopenTransport(patience, parent)
    , m_runtimeFolder(std::move(runtimeFolder))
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
    if (m_runtimeFolder.isEmpty())
        return false;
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
            qCWarning(lcPlatformLinux, "Something other than a socket stands at %s", path.constData());
            return false;
        }
        ::unlink(path.constData());
    }

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        qCWarning(lcPlatformLinux, "Cannot make the reopen socket: %s", qUtf8Printable(qt_error_string(errno)));
        return false;
    }
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(listener, 16) != 0
        || ::lstat(path.constData(), &status) != 0) {
        qCWarning(lcPlatformLinux, "Cannot listen on %s: %s", path.constData(), qUtf8Printable(qt_error_string(errno)));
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
        if (!isSameUser(peer(connection))) {
            qCWarning(lcPlatformLinux, "Refused a request to reopen from a process of another user");
            ::close(connection);
            continue;
        }
        new Request(connection, *this);
    }
}

std::unique_ptr<ReopenAttempt> RuntimeSocketReopenChannel::startAsking(const ReopenRequest& request)
{
    const std::optional<sockaddr_un> address = socketAddress(QFile::encodeName(socketPath()));
    if (!address)
        return nullptr;
    return std::make_unique<Attempt>(*address, request, peerCheck());
}

} // namespace forvale
