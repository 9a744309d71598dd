#include "shell/ShutdownSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace forvale {

namespace {

// The handler's only state: where to write. -1 while nobody listens.
std::atomic<int> g_writeFd { -1 };

} // namespace

const QList<int>& ShutdownSignals::defaultSignals()
{
    static const QList<int> signalNumbers { SIGTERM, SIGINT, SIGHUP };
    return signalNumbers;
}

ShutdownSignals::ShutdownSignals(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent)
{
    if (g_writeFd.load() >= 0)
        return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // A burst of signals must never block the handler; what does not fit is the same request again.
    ::fcntl(m_writeFd, F_SETFL, ::fcntl(m_writeFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_readFd, F_SETFL, ::fcntl(m_readFd, F_GETFL) | O_NONBLOCK);
    g_writeFd.store(m_writeFd);

    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ShutdownSignals::readPending);

    for (const int signalNumber : signalNumbers) {
        struct sigaction action { };
        action.sa_handler = &ShutdownSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        Previous previous { signalNumber, {} };
        if (::sigaction(signalNumber, &action, &previous.action) == 0)
            m_previous.push_back(previous);
    }
}

ShutdownSignals::~ShutdownSignals()
{
    for (const Previous& previous : m_previous)
        ::sigaction(previous.signalNumber, &previous.action, nullptr);
    if (m_writeFd >= 0) {
        g_writeFd.store(-1);
        m_notifier.reset();
        ::close(m_writeFd);
        ::close(m_readFd);
    }
}

void ShutdownSignals::handle(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void ShutdownSignals::readPending()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

} // namespace forvale
