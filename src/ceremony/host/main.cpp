#include "ceremony/web/CeremonyHost.h"
#include "platform/NamedThread.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <signal.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

// How long the host may take to leave once its input has ended, whatever its main thread is busy with.
constexpr std::chrono::milliseconds leaveDeadline { 200 };

// The application's input, read on a thread of its own from the first moment, so that its end is seen even while
// the main thread is busy (starting up, bringing up the web engine, building a page): once it ends the process is
// gone within `leaveDeadline`, politely if the main thread gets to it, else at once. Bytes that come before the host
// exists wait for it.
class Input {
public:
    void start()
    {
        // Named, as every thread of ours is, so that top -H and a crash report say what it was.
        forvale::namedThread(QStringLiteral("ceremony-input"), [this] { read(); }).detach();
    }

    // From now on the bytes go to `host`, on the main thread.
    void deliverTo(forvale::CeremonyHost& host)
    {
        const std::lock_guard lock(m_mutex);
        m_host = &host;
        if (!m_early.isEmpty())
            post([&host, data = std::exchange(m_early, {})] { host.receive(data); });
        if (m_ended)
            post([&host] { host.inputEnded(); });
    }

private:
    void read()
    {
        char bytes[16384];
        for (;;) {
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            const std::lock_guard lock(m_mutex);
            if (m_host)
                post([host = m_host, data = QByteArray(bytes, count)] { host->receive(data); });
            else
                m_early.append(bytes, count);
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            if (m_host)
                post([host = m_host] { host->inputEnded(); });
        }
        std::this_thread::sleep_for(leaveDeadline);
        // Its windows go with its connection to the display, its web processes with their channels to it.
        ::_exit(0);
    }

    template <typename Step> void post(Step step)
    {
        QMetaObject::invokeMethod(m_host, std::move(step), Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    forvale::CeremonyHost* m_host = nullptr;
    QByteArray m_early;
    bool m_ended = false;
};

// Prints the GL renderer a context made on this display gets, as the web engine would make its own, and ends: the
// application asks once, before it starts a host, whether the page would draw in software here. Nothing of the web
// engine is brought up. No renderer printed: no GL context could be made.
int printGlRenderer(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return 1;
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    if (!renderer)
        return 1;
    std::printf("%s\n", renderer);
    std::fflush(stdout);
    // Its teardown is of no use to anyone.
    ::_exit(0);
}

} // namespace

// The ceremony's host: started by the application ahead of a start ceremony or for it, it shows the ceremony page
// and leaves once it has been unused for a while. It reads its plays from standard input and writes what the pages
// say to standard output.
int main(int argc, char** argv)
{
    // Dies with the application, even one that could not close its end of the input (killed, or its children
    // holding it). An application gone before this call is seen in the parent that changed.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 0;
    if (argc > 1 && qstrcmp(argv[1], "--gl-renderer") == 0)
        return printGlRenderer(argc, argv);
    // Never destroyed: the process ends by _exit, with the thread still reading.
    auto& input = *new Input;
    input.start();

    forvale::CeremonyHost::prepareSandbox();
    forvale::CeremonyHost::prepareEngineFlags();
    // The engine's start-up report would go to the application's error output at every ceremony; QT_LOGGING_RULES
    // still brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The web views share their drawing context with the windows that show them.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Forvale"));
    QApplication::setQuitOnLastWindowClosed(false);

    forvale::CeremonyHost host({
        [](const QByteArray& line) {
            // A host whose application has gone has no one to tell; the lost input ends it soon after.
            qsizetype written = 0;
            while (written < line.size()) {
                const ssize_t count
                    = ::write(STDOUT_FILENO, line.constData() + written, static_cast<size_t>(line.size() - written));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    return;
                written += count;
            }
        },
        [] { QCoreApplication::exit(0); },
    });
    input.deliverTo(host);
    // After what the input held already: a host started for a play brings the engine up with the play's own pages.
    QMetaObject::invokeMethod(
        &host, [&host] { host.warmUp(); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    // Gone now: the pages are closed and nothing is kept on disk, so the web engine's teardown would only keep the
    // host (and the input thread, which may still speak to it) around for nothing.
    ::_exit(status);
}
