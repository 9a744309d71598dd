// The real executable on a private X server: it starts, stays up, answers the hot key, and a SIGTERM ends it
// through the ordinary shutdown, which logs the running session.
#include "platform/linux/XvfbServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

using namespace forvale;

namespace {

const QString dataFolder()
{
    return test::testDataHome() + QStringLiteral("/Forvale");
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QList<QByteArray> lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> all = file.readAll().split('\n');
    all.removeAll(QByteArray());
    return all;
}

// The application as a user starts it, in the test's home with onboarding done, on the test's display.
class ForvaleProcess {
public:
    explicit ForvaleProcess(const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), test::testHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), test::testDataHome());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), test::testConfigHome());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), test::testHome());
        environment.remove(QStringLiteral("APPIMAGE"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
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

    bool start()
    {
        m_process.start(QStringLiteral(FORVALE_EXECUTABLE), {});
        return m_process.waitForStarted(5000);
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // True when it is still running after `ms` milliseconds.
    bool staysUpFor(int ms) { return !m_process.waitForFinished(ms) && isRunning(); }
    void terminate() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    QProcess& process() { return m_process; }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QProcess m_process;
};

bool pressHotKey(const QString& display)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("super+alt+b") });
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace

TEST(ForvaleProcess, HotKeyStartsASessionThatSigtermLogs)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start({ QStringLiteral("-noreset") })) << server.error().toStdString();
    // No welcome: onboarding is done, so an ordinary launch opens the Command Center.
    ASSERT_TRUE(writeFile(test::testConfigHome() + QStringLiteral("/Forvale/Forvale.conf"),
        QByteArrayLiteral("[General]\nonboard.done=true\n")));

    ForvaleProcess app(server.display());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(test::waitUntil(
        [&] { return QFile::exists(dataFolder() + QStringLiteral("/.instance.lock")) || !app.isRunning(); }, 10000));
    ASSERT_TRUE(app.staysUpFor(1000)) << app.output().toStdString();

    ASSERT_TRUE(pressHotKey(server.display()));
    ASSERT_TRUE(
        test::waitUntil([&] { return QFile::exists(dataFolder() + QStringLiteral("/open-session.json")); }, 5000))
        << "the hot key started no session";
    EXPECT_TRUE(lines(dataFolder() + QStringLiteral("/sessions.jsonl")).isEmpty());

    app.terminate();
    ASSERT_TRUE(app.waitForExit(10000));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << app.output().toStdString();
    EXPECT_EQ(app.process().exitCode(), 0);

    const QList<QByteArray> logged = lines(dataFolder() + QStringLiteral("/sessions.jsonl"));
    ASSERT_EQ(logged.size(), 1);
    const QJsonObject session = QJsonDocument::fromJson(logged.first()).object();
    EXPECT_EQ(session.value(QStringLiteral("source")).toString(), QStringLiteral("mac_app"));
    EXPECT_GE(session.value(QStringLiteral("activeSeconds")).toInt(-1), 0);
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/open-session.json")))
        << "a session ended cleanly leaves nothing to recover";
    // The first run made it a login item, with the argument that tells such launches apart.
    QFile autostart(test::testConfigHome() + QStringLiteral("/autostart/forvale.desktop"));
    ASSERT_TRUE(autostart.open(QIODevice::ReadOnly));
    EXPECT_TRUE(autostart.readAll().contains("--login-item"));
}
