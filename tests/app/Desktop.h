#pragma once

// The real executable on a private desktop: an X server of the test's own, and, where a test needs the user's
// surroundings, a window manager (openbox) and a tray (trayer), driven by xdotool as a user would.
#include "platform/linux/XvfbServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <csignal>
#include <optional>

namespace forvale::test {

inline QString dataFolder()
{
    return testDataHome() + QStringLiteral("/Forvale");
}

inline bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

inline QList<QByteArray> lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> all = file.readAll().split('\n');
    all.removeAll(QByteArray());
    return all;
}

// The onboarding is done, so an ordinary launch opens the Command Center; `more` adds preferences of the
// "[General]" group, one "key=value" a line.
inline bool markOnboarded(const QByteArray& more = {})
{
    return writeFile(testConfigHome() + QStringLiteral("/Forvale/Forvale.conf"),
        QByteArrayLiteral("[General]\nonboard.done=true\n") + more);
}

inline QProcessEnvironment displayEnvironment(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("HOME"), testHome());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), testDataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), testConfigHome());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), testHome());
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

// The application as a user starts it, in the test's home, on the test's display.
class ForvaleProcess {
public:
    explicit ForvaleProcess(const QString& display)
    {
        QProcessEnvironment environment = displayEnvironment(display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("APPIMAGE"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~ForvaleProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // For the next start.
    void setEnvironment(const QString& name, const QString& value)
    {
        QProcessEnvironment environment = m_process.processEnvironment();
        environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
    }

    bool start(const QStringList& arguments = {})
    {
        m_process.start(QStringLiteral(FORVALE_EXECUTABLE), arguments);
        return m_process.waitForStarted(5000);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // True when it is still running after `ms` milliseconds.
    bool staysUpFor(int ms) { return !m_process.waitForFinished(ms) && isRunning(); }
    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    // True once it has ended, also when it ended before the call.
    bool waitForExit(int ms) { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms); }
    QProcess& process() { return m_process; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
};

// A program of the desktop (window manager, tray, another application), ended with the test.
class DesktopProgram {
public:
    DesktopProgram() = default;
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;
    ~DesktopProgram()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Ends the program as the desktop would, waiting for it to be gone.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool start(const QString& display, const QString& program, const QStringList& arguments, bool keepOutput = false)
    {
        m_process.setProcessEnvironment(displayEnvironment(display));
        m_process.setStandardInputFile(QProcess::nullDevice());
        if (!keepOutput) {
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.setStandardErrorFile(QProcess::nullDevice());
        }
        m_process.start(program, arguments);
        return m_process.waitForStarted(5000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

struct DesktopOptions {
    QString screen = QStringLiteral("1024x768x24"); // as Xvfb takes it
    bool compositor = true;
    QStringList serverArguments; // more for Xvfb
};

// Xvfb with openbox, a compositing manager and a tray at the top right, as the desktop harness runs them.
class Desktop {
public:
    bool start(const DesktopOptions& options = {})
    {
        m_server.setScreen(options.screen);
        if (!m_server.start(QStringList { QStringLiteral("-noreset") } + options.serverArguments)) {
            m_error = m_server.error();
            return false;
        }
        if (!m_windowManager.start(display(), QStringLiteral("openbox"), { QStringLiteral("--sm-disable") })
            || !startTray()) {
            m_error = QStringLiteral("openbox or trayer did not start");
            return false;
        }
        if (options.compositor)
            m_compositor.start(display(), QStringLiteral("xcompmgr"), {});
        // The application asks for the window manager's and the tray's services as it starts.
        const bool ready = waitUntil(
            [&] {
                return hasWindowManager()
                    && xdotool({ QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer") });
            },
            10000);
        if (!ready)
            m_error = QStringLiteral("openbox or trayer did not come up");
        return ready;
    }

    // The tray ends and another starts in its place, as a panel that restarts does; true once the new one is up.
    bool restartTray()
    {
        m_tray.stop();
        return startTray()
            && waitUntil(
                [&] {
                    return xdotool(
                        { QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer") })
                        .has_value();
                },
                10000);
    }

    bool hasWindowManager() const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(displayEnvironment(display()));
        xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
        return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
    }
    QString display() const { return m_server.display(); }
    QString error() const { return m_error; }

    // xdotool's standard output, or none when it failed.
    std::optional<QString> xdotool(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(displayEnvironment(display()));
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    // The mapped windows whose name matches `namePattern` (a regular expression, as xdotool takes it).
    QList<quint32> visibleWindows(const QString& namePattern) const
    {
        QList<quint32> windows;
        const auto found = xdotool(
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern });
        for (const QString& line : found.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            windows.append(line.trimmed().toUInt());
        return windows;
    }

    std::optional<quint32> visibleWindow(const QString& namePattern) const
    {
        const QList<quint32> windows = visibleWindows(namePattern);
        return windows.size() == 1 ? std::optional(windows.first()) : std::nullopt;
    }

    // Where the window's own area lies on the screen, as the window manager placed it.
    std::optional<QRect> geometry(quint32 window) const
    {
        const auto shell
            = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window) });
        if (!shell)
            return std::nullopt;
        const auto value = [&](const char* key) {
            const QRegularExpression pattern(
                QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption);
            return pattern.match(*shell).captured(1).toInt();
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    std::optional<quint32> activeWindow() const
    {
        const auto active = xdotool({ QStringLiteral("getactivewindow") });
        return active ? std::optional(active->trimmed().toUInt()) : std::nullopt;
    }

    // The tray, once it has taken in the application's icon: the icon is all it holds, as wide as the tray asks.
    std::optional<QRect> trayIcon() const
    {
        const std::optional<quint32> tray = visibleWindow(QStringLiteral("^panel$"));
        const std::optional<QRect> area = tray ? geometry(*tray) : std::nullopt;
        return area && area->width() > 1 ? area : std::nullopt;
    }

    bool click(const QPoint& point) const
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                           QStringLiteral("click"), QStringLiteral("1") })
            .has_value();
    }
    bool key(const QString& keys) const { return xdotool({ QStringLiteral("key"), keys }).has_value(); }
    bool type(const QString& text) const
    {
        return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text }).has_value();
    }

private:
    bool startTray()
    {
        return m_tray.start(display(), QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--widthtype"),
                QStringLiteral("request"), QStringLiteral("--transparent"), QStringLiteral("false") });
    }

    XvfbServer m_server;
    DesktopProgram m_windowManager;
    DesktopProgram m_tray;
    DesktopProgram m_compositor;
    QString m_error;
};

} // namespace forvale::test
