#include "ceremony/web/CeremonyHost.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

// The ceremony's host: started by the application for a start ceremony, it shows the ceremony page and leaves once
// the page is closed. It reads its plays from standard input and writes what the pages say to standard output.
int main(int argc, char** argv)
{
    forvale::CeremonyHost::prepareSandbox();
    // The engine's start-up report would go to the application's error output at every ceremony; QT_LOGGING_RULES
    // still brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The web views share their drawing context with the windows that show them.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Forvale"));
    QApplication::setQuitOnLastWindowClosed(false);

    forvale::CeremonyHost host(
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
        [] { QCoreApplication::exit(0); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &host, [&host, &input] {
        char bytes[16384];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            input.setEnabled(false);
            host.inputEnded();
            return;
        }
        host.receive(QByteArray(bytes, count));
    });
    return QApplication::exec();
}
