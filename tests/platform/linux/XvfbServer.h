#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace forvale::test {

// A private X server for one test: Xvfb on a display number it picks itself (so tests running side by side never
// collide), with DISPLAY pointing at it while the object lives. The server is stopped and DISPLAY restored at the
// end.
class XvfbServer {
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
        if (m_hadDisplay)
            qputenv("DISPLAY", m_previousDisplay);
        else if (m_displaySet)
            qunsetenv("DISPLAY");
    }

    // Starts the server and waits until it accepts clients; false with `error()` set when it did not come up.
    bool start(const QStringList& extraArguments = {})
    {
        // -displayfd 1: the server writes its display number to standard output once it is ready to connect.
        QStringList arguments { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), m_screen, QStringLiteral("-nolisten"), QStringLiteral("tcp") };
        arguments += extraArguments;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("Xvfb"), arguments);
        if (!m_process.waitForStarted(5000)) {
            m_error = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
            return false;
        }
        QByteArray number;
        while (!number.contains('\n')) {
            if (!m_process.waitForReadyRead(10000)) {
                m_error = QStringLiteral("Xvfb gave no display number: ")
                    + QString::fromLocal8Bit(m_process.readAllStandardError());
                return false;
            }
            number += m_process.readAllStandardOutput();
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number.trimmed()))) {
            m_error = QStringLiteral("Xvfb has no socket for ") + m_display;
            return false;
        }
        m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        m_previousDisplay = qgetenv("DISPLAY");
        m_displaySet = true;
        qputenv("DISPLAY", m_display.toLatin1());
        return true;
    }

    // The screen's size and depth as Xvfb takes them ("2880x1800x24"), for the next start.
    void setScreen(const QString& screen) { m_screen = screen; }
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_screen = QStringLiteral("1024x768x24");
    QString m_display;
    QString m_error;
    QByteArray m_previousDisplay;
    bool m_hadDisplay = false;
    bool m_displaySet = false;
};

} // namespace forvale::test
