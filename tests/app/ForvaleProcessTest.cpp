// The real executable on a private X server: it starts, stays up, answers the hot key, and a SIGTERM ends it
// through the ordinary shutdown, which logs the running session.
#include "Desktop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace forvale;
using test::dataFolder;
using test::ForvaleProcess;
using test::lines;

namespace {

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
    ASSERT_TRUE(test::markOnboarded());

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
