#include "ceremony/CeremonyHostProcess.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

using namespace forvale;

namespace {

const QList<QRect> oneScreen { QRect(0, 0, 640, 480) };

// A stand-in for the ceremony's host: a shell script in the test's temporary home.
QString hostScript(const QString& name, const QByteArray& body)
{
    const QString path = QDir(QDir::homePath()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

struct Heard {
    QStringList messages; // "generation/page: json"
    QList<int> failures;

    void listen(CeremonyHostProcess& host)
    {
        host.onMessage = [this](int generation, int page, const QJsonValue& body) {
            messages.append(QStringLiteral("%1/%2: %3")
                                .arg(generation)
                                .arg(page)
                                .arg(QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact))));
        };
        host.onFailure = [this](int generation) { failures.append(generation); };
    }
};

TEST(CeremonyHostProcess, AMissingHostShowsNothingAndSaysSoAtOnce)
{
    CeremonyHostProcess host(QDir(QDir::homePath()).filePath(QStringLiteral("no-such-host")));
    Heard heard;
    heard.listen(host);
    EXPECT_FALSE(host.play(1, oneScreen, {}));
    EXPECT_FALSE(host.isRunning());
    // Nor is a play of no screen handed to a host.
    CeremonyHostProcess present(hostScript(QStringLiteral("quiet-host"), "cat >/dev/null\n"));
    EXPECT_FALSE(present.play(1, {}, {}));
    EXPECT_FALSE(present.isRunning());
}

// The host hears the play as one line and its pages' messages come back for the play that is on; what is not a line
// of ours, or belongs to another play, is dropped.
TEST(CeremonyHostProcess, CarriesThePlayThereAndItsPagesMessagesBack)
{
    const QString received = QDir(QDir::homePath()).filePath(QStringLiteral("received"));
    CeremonyHostProcess host(hostScript(QStringLiteral("echo-host"),
        "read -r line\n"
        "printf '%s\\n' \"$line\" > '"
            + received.toUtf8()
            + "'\n"
              "echo 'not a line of ours'\n"
              "echo '{\"play\":1,\"page\":0,\"message\":{\"type\":\"done\"}}'\n"
              "echo '{\"play\":3,\"page\":0,\"message\":{\"type\":\"started\"}}'\n"
              "echo '{\"play\":3,\"page\":0,\"message\":{\"type\":\"done\"}}'\n"
              "cat >/dev/null\n"));
    Heard heard;
    heard.listen(host);
    const QJsonObject configuration { { QStringLiteral("title"), QStringLiteral("You are in \"Design\" mode") } };
    ASSERT_TRUE(host.play(3, oneScreen, configuration));
    ASSERT_TRUE(test::waitUntil([&] { return heard.messages.size() == 2; }, 10000));
    EXPECT_EQ(heard.messages,
        QStringList({ QStringLiteral(R"(3/0: {"type":"started"})"), QStringLiteral(R"(3/0: {"type":"done"})") }));

    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), CeremonyHostProtocol::playLine(3, oneScreen, configuration));

    // Killed on purpose: no failure, and the process is gone.
    const qint64 pid = host.processId();
    ASSERT_GT(pid, 0);
    host.kill();
    EXPECT_FALSE(host.isRunning());
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000));
    test::processEvents();
    EXPECT_TRUE(heard.failures.isEmpty());
}

// Started ahead of the play, the host is the one the play is handed to: one process, started once, however often it
// is asked to get ready. A host that went away while unused is no failure.
TEST(CeremonyHostProcess, AHostPreparedAheadIsTheOneThePlayUses)
{
    const QString starts = QDir(QDir::homePath()).filePath(QStringLiteral("starts"));
    const QString received = QDir(QDir::homePath()).filePath(QStringLiteral("prepared-received"));
    CeremonyHostProcess host(hostScript(QStringLiteral("prepared-host"),
        "echo $$ >> '" + starts.toUtf8()
            + "'\n"
              "read -r line\n"
              "printf '%s\\n' \"$line\" > '"
            + received.toUtf8()
            + "'\n"
              "echo '{\"play\":1,\"page\":0,\"message\":{\"type\":\"started\"}}'\n"
              "cat >/dev/null\n"));
    Heard heard;
    heard.listen(host);
    host.prepare();
    ASSERT_TRUE(test::waitUntil([&] { return host.isRunning() && host.processId() > 0; }, 10000));
    const qint64 pid = host.processId();
    host.prepare();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(starts); }, 10000));

    ASSERT_TRUE(host.play(1, oneScreen, {}));
    ASSERT_TRUE(test::waitUntil([&] { return heard.messages.size() == 1; }, 10000));
    EXPECT_EQ(host.processId(), pid);
    QFile started(starts);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArray::number(pid) + '\n') << "a second host was started";
    QFile line(received);
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    EXPECT_EQ(line.readAll(), CeremonyHostProtocol::playLine(1, oneScreen, {}));

    // Unused, it goes by itself: no failure.
    CeremonyHostProcess leaving(hostScript(QStringLiteral("unused-host"), "exit 0\n"));
    heard.listen(leaving);
    leaving.prepare();
    EXPECT_TRUE(leaving.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return !leaving.isRunning(); }, 10000));
    test::processEvents();
    EXPECT_TRUE(heard.failures.isEmpty());
    // Nor is a missing host started.
    CeremonyHostProcess missing(QDir(QDir::homePath()).filePath(QStringLiteral("no-such-host")));
    missing.prepare();
    EXPECT_FALSE(missing.isRunning());
}

TEST(CeremonyHostProcess, AHostThatDiesDuringAPlayIsAFailureOfThatPlay)
{
    for (const QByteArray& body :
        { QByteArray("exit 3\n"), QByteArray("kill -SEGV $$\n"), QByteArray("exec 0<&-\n") }) {
        SCOPED_TRACE(body.toStdString());
        CeremonyHostProcess host(hostScript(QStringLiteral("dying-host"), body));
        Heard heard;
        heard.listen(host);
        ASSERT_TRUE(host.play(5, oneScreen, {}));
        ASSERT_TRUE(test::waitUntil([&] { return !heard.failures.isEmpty(); }, 10000));
        EXPECT_EQ(heard.failures, QList<int>({ 5 }));
        EXPECT_FALSE(host.isRunning());
        // The next play starts a new host.
        ASSERT_TRUE(host.play(6, oneScreen, {}));
        EXPECT_TRUE(test::waitUntil([&] { return heard.failures.size() == 2; }, 10000));
    }
}

TEST(CeremonyHostProcess, AHostThatLeavesAfterItsCloseIsNoFailure)
{
    CeremonyHostProcess host(hostScript(QStringLiteral("polite-host"),
        "read play\n"
        "read close\n"
        "echo '{\"closed\":2}'\n"));
    Heard heard;
    heard.listen(host);
    ASSERT_TRUE(host.play(2, oneScreen, {}));
    host.close();
    ASSERT_TRUE(test::waitUntil([&] { return !host.isRunning(); }, 10000));
    test::processEvents();
    EXPECT_TRUE(heard.failures.isEmpty());
}

// A host that neither confirms its close nor leaves is killed, so its windows cannot stay on the screen.
TEST(CeremonyHostProcess, AHostThatDoesNotConfirmItsCloseIsKilled)
{
    CeremonyHostProcess host(hostScript(QStringLiteral("stubborn-host"), "trap '' TERM\nwhile :; do read line; done\n"),
        std::chrono::milliseconds(50));
    Heard heard;
    heard.listen(host);
    ASSERT_TRUE(host.play(4, oneScreen, {}));
    ASSERT_TRUE(test::waitUntil([&] { return host.isRunning() && host.processId() > 0; }, 10000));
    const qint64 pid = host.processId();
    host.close();
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000));
    EXPECT_FALSE(host.isRunning());
    EXPECT_TRUE(heard.failures.isEmpty());
}

} // namespace
