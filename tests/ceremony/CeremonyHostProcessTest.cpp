#include "ceremony/CeremonyHostProcess.h"

#include "ceremony/CeremonyHostProtocol.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/resource.h>

using namespace forvale;

namespace {

const QList<QRect> oneScreen { QRect(0, 0, 640, 480) };
// The tests of what goes between the application and its host take the page to draw well here.
constexpr auto skipProbe = CeremonyHostProcess::RendererCheck::skip;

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
    CeremonyHostProcess host(QDir(QDir::homePath()).filePath(QStringLiteral("no-such-host")), skipProbe);
    Heard heard;
    heard.listen(host);
    EXPECT_FALSE(host.play(1, oneScreen, {}));
    EXPECT_FALSE(host.isRunning());
    // Nor is a play of no screen handed to a host.
    CeremonyHostProcess present(hostScript(QStringLiteral("quiet-host"), "cat >/dev/null\n"), skipProbe);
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
                                       "cat >/dev/null\n"),
        skipProbe);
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
                                       "cat >/dev/null\n"),
        skipProbe);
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
    CeremonyHostProcess leaving(hostScript(QStringLiteral("unused-host"), "exit 0\n"), skipProbe);
    heard.listen(leaving);
    leaving.prepare();
    EXPECT_TRUE(leaving.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return !leaving.isRunning(); }, 10000));
    test::processEvents();
    EXPECT_TRUE(heard.failures.isEmpty());
    // Nor is a missing host started.
    CeremonyHostProcess missing(QDir(QDir::homePath()).filePath(QStringLiteral("no-such-host")), skipProbe);
    missing.prepare();
    EXPECT_FALSE(missing.isRunning());
}

TEST(CeremonyHostProcess, AHostThatDiesDuringAPlayIsAFailureOfThatPlay)
{
    for (const QByteArray& body :
        { QByteArray("exit 3\n"), QByteArray("kill -SEGV $$\n"), QByteArray("exec 0<&-\n") }) {
        SCOPED_TRACE(body.toStdString());
        CeremonyHostProcess host(hostScript(QStringLiteral("dying-host"), body), skipProbe);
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
                                 "echo '{\"closed\":2}'\n"),
        skipProbe);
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
        skipProbe, std::chrono::milliseconds(50));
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

// A host that answers the renderer's probe with `answer` (shell) and otherwise counts its starts and reads its input.
QString probedHost(const QString& name, const QByteArray& answer, const QString& probes, const QString& starts)
{
    return hostScript(name,
        "if [ \"$1\" = --gl-renderer ]; then echo $$ >> '" + probes.toUtf8() + "'; " + answer
            + "; fi\n"
              "echo $$ >> '"
            + starts.toUtf8()
            + "'\n"
              "cat >/dev/null\n");
}

int linesIn(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

// Before its first host the application asks the host's display, once, which GL renderer it gives: where the web
// engine would draw in software, or the answer does not come, no host ever starts and no play is handed over; on a
// graphics processor the host a start asked for follows the answer. Until it comes, nothing waits for it.
TEST(CeremonyHostProcess, AHostStartsOnlyWhereThePageDrawsOnAGraphicsProcessor)
{
    using Drawer = CeremonyRenderer::Drawer;
    const struct {
        const char* answer;
        Drawer drawer;
    } cases[] = {
        { "echo 'llvmpipe (LLVM 15.0.6, 256 bits)'; exit 0", Drawer::native },
        { "echo 'SwiftShader Device (Subzero)'; exit 0", Drawer::native },
        { "exit 1", Drawer::native }, // no GL context could be made
        { "echo 'Mesa Intel(R) UHD Graphics 620 (KBL GT2)'; exit 3", Drawer::native }, // it failed, whatever it said
        { "kill -SEGV $$", Drawer::native },
        { "echo 'Mesa Intel(R) UHD Graphics 620 (KBL GT2)'; exit 0", Drawer::page },
    };
    int round = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.answer);
        const QString probes = QDir(QDir::homePath()).filePath(QStringLiteral("probes-%1").arg(round));
        const QString starts = QDir(QDir::homePath()).filePath(QStringLiteral("starts-%1").arg(round));
        ++round;
        // Not in the first moments after the launch, which a start may need.
        CeremonyHostProcess host(probedHost(QStringLiteral("probed-host"), row.answer, probes, starts),
            CeremonyHostProcess::RendererCheck::probe, CeremonyHostProcess::defaultCloseGrace,
            std::chrono::milliseconds(100));
        Heard heard;
        heard.listen(host);
        EXPECT_FALSE(host.drawer().has_value());
        EXPECT_FALSE(host.playsHere());
        EXPECT_FALSE(host.isProbing());
        host.prepare();
        EXPECT_TRUE(host.isProbing());
        EXPECT_FALSE(host.play(1, oneScreen, {})) << "a play was handed over before the answer came";
        test::processEvents();
        EXPECT_EQ(linesIn(probes), 0) << "probed before its time";
        ASSERT_TRUE(test::waitUntil([&] { return !host.isProbing(); }, 10000));
        EXPECT_EQ(host.drawer(), row.drawer);
        EXPECT_EQ(host.playsHere(), row.drawer == Drawer::page);
        if (row.drawer == Drawer::native) {
            EXPECT_FALSE(host.isRunning());
            host.prepare();
            EXPECT_FALSE(host.play(2, oneScreen, {}));
            EXPECT_FALSE(host.isProbing()) << "asked again";
            EXPECT_FALSE(host.isRunning());
            test::processEvents();
            EXPECT_EQ(linesIn(starts), 0) << "a host was started";
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return linesIn(starts) == 1; }, 10000)) << "the host was not started";
            EXPECT_TRUE(host.isRunning());
            EXPECT_TRUE(host.play(2, oneScreen, {}));
        }
        EXPECT_EQ(linesIn(probes), 1);
        EXPECT_TRUE(heard.failures.isEmpty());
    }
}

// The probe takes half a second of processor or more: asked for while a play's overlays show, it waits until they
// have gone and the moments after them, busy too, are over, however soon its time came (a play that comes meanwhile
// makes it wait again), and then runs; the host a start asked for follows its answer. The host and its probe run with
// the environment they were given, not the application's own.
TEST(CeremonyHostProcess, TheProbeWaitsUntilAPlayAndItsEndAreOver)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FORVALE_GIVEN"), QStringLiteral("1"));
    const QString probes = QDir(QDir::homePath()).filePath(QStringLiteral("quiet-probes"));
    const QString starts = QDir(QDir::homePath()).filePath(QStringLiteral("quiet-starts"));
    constexpr std::chrono::milliseconds quiet(300);
    CeremonyHostProcess host(
        probedHost(QStringLiteral("quiet-host"),
            "[ -n \"$FORVALE_GIVEN\" ] && echo 'Mesa Intel(R) UHD Graphics 620'; exit 0", probes, starts),
        CeremonyHostProcess::RendererCheck::probe, CeremonyHostProcess::defaultCloseGrace, std::chrono::milliseconds(0),
        quiet);
    host.setEnvironment(environment);
    Heard heard;
    heard.listen(host);

    host.setOverlaysShowing(true);
    host.prepare();
    EXPECT_TRUE(host.isProbing());
    EXPECT_FALSE(host.isProbeRunning()) << "probed while a play showed";
    host.setOverlaysShowing(false);
    EXPECT_FALSE(host.isProbeRunning()) << "probed as the play's overlays went";
    host.setOverlaysShowing(true);
    host.setOverlaysShowing(false);
    QElapsedTimer sinceTheLastPlay;
    sinceTheLastPlay.start();
    ASSERT_TRUE(test::waitUntil([&] { return host.isProbeRunning() || !host.isProbing(); }, 10000));
    EXPECT_GE(sinceTheLastPlay.elapsed(), quiet.count() * 9 / 10) << "probed before the play's end was over";
    ASSERT_TRUE(test::waitUntil([&] { return !host.isProbing(); }, 10000));
    EXPECT_EQ(linesIn(probes), 1);
    EXPECT_EQ(host.drawer(), CeremonyRenderer::Drawer::page) << "the probe ran without the environment it was given";
    ASSERT_TRUE(test::waitUntil([&] { return linesIn(starts) == 1; }, 10000)) << "the host was not started";

    // Overlays that come and go once the answer is there change nothing.
    host.setOverlaysShowing(true);
    host.setOverlaysShowing(false);
    EXPECT_FALSE(host.isProbing());
    EXPECT_EQ(linesIn(probes), 1);
    EXPECT_TRUE(heard.failures.isEmpty());
}

// A probe that had begun when a play's overlays come up is held still until they have gone and the moments after them
// are over, and then answers.
TEST(CeremonyHostProcess, AProbeUnderWayIsHeldStillWhileOverlaysShow)
{
    const QString probes = QDir(QDir::homePath()).filePath(QStringLiteral("held-probes"));
    const QString gate = QDir(QDir::homePath()).filePath(QStringLiteral("held-gate"));
    const QString starts = QDir(QDir::homePath()).filePath(QStringLiteral("held-starts"));
    CeremonyHostProcess host(probedHost(QStringLiteral("held-host"),
                                 "while [ ! -e '" + gate.toUtf8()
                                     + "' ]; do sleep 0.02; done; echo 'Mesa Intel(R) UHD Graphics 620'; exit 0",
                                 probes, starts),
        CeremonyHostProcess::RendererCheck::probe, CeremonyHostProcess::defaultCloseGrace, std::chrono::milliseconds(0),
        std::chrono::milliseconds(200));
    host.prepare();
    ASSERT_TRUE(host.isProbeRunning());
    ASSERT_TRUE(test::waitUntil([&] { return linesIn(probes) == 1; }, 10000));
    QFile pidFile(probes);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QByteArray pid = pidFile.readAll().trimmed();
    // The process's state, the third field of its stat: T while stopped.
    const auto state = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1).at(0);
    };

    host.setOverlaysShowing(true);
    ASSERT_TRUE(test::waitUntil([&] { return state() == 'T'; }, 10000)) << "the probe ran on during the play";
    ASSERT_TRUE(QFile(gate).open(QIODevice::WriteOnly));
    EXPECT_EQ(state(), 'T');
    EXPECT_TRUE(host.isProbing());
    host.setOverlaysShowing(false);
    EXPECT_FALSE(host.isProbeRunning());
    test::processEvents();
    EXPECT_EQ(state(), 'T') << "the probe went on as the play's overlays went";
    ASSERT_TRUE(test::waitUntil([&] { return !host.isProbing(); }, 10000));
    EXPECT_EQ(host.drawer(), CeremonyRenderer::Drawer::page);
}

// Flags that turn the web engine's GPU use off settle it without a probe.
TEST(CeremonyHostProcess, FlagsThatTurnTheGpuOffNeedNoProbe)
{
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-logging --disable-gpu");
    const QString probes = QDir(QDir::homePath()).filePath(QStringLiteral("flag-probes"));
    const QString starts = QDir(QDir::homePath()).filePath(QStringLiteral("flag-starts"));
    CeremonyHostProcess host(
        probedHost(QStringLiteral("flagged-host"), "echo 'NVIDIA GeForce GTX 1080'", probes, starts));
    EXPECT_EQ(host.drawer(), CeremonyRenderer::Drawer::native);
    host.prepare();
    EXPECT_FALSE(host.play(1, oneScreen, {}));
    EXPECT_FALSE(host.isProbing());
    EXPECT_FALSE(host.isRunning());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);
}

// The host, its probe and (as they inherit it) its web processes give way to the application for the processor.
TEST(CeremonyHostProcess, TheHostAndItsProbeRunBelowTheApplicationsPriority)
{
    const QString niceness = QDir(QDir::homePath()).filePath(QStringLiteral("niceness"));
    CeremonyHostProcess host(hostScript(QStringLiteral("nice-host"),
                                 "printf '%s %s\\n' \"${1:-host}\" \"$(nice)\" >> '" + niceness.toUtf8()
                                     + "'\n"
                                       "if [ \"$1\" = --gl-renderer ]; then echo 'AMD Radeon RX 6600 (navi23, LLVM "
                                       "15.0.6, DRM 3.49)'; exit 0; "
                                       "fi\n"
                                       "cat >/dev/null\n"),
        CeremonyHostProcess::RendererCheck::probe, CeremonyHostProcess::defaultCloseGrace,
        std::chrono::milliseconds(0));
    host.prepare();
    ASSERT_TRUE(test::waitUntil([&] { return linesIn(niceness) == 2; }, 10000));
    const int expected = std::min(19, ::getpriority(PRIO_PROCESS, 0) + CeremonyHostProcess::nicenessAboveApplication);
    QFile file(niceness);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("--gl-renderer %1\nhost %1\n").arg(expected));
}

// Nothing the application does with its host waits for it: a host that has stopped and reads nothing takes plays,
// closes and a kill without holding up the caller, however much is sent to it.
TEST(CeremonyHostProcess, AStoppedHostHoldsUpNoCall)
{
    const QString pidFile = QDir(QDir::homePath()).filePath(QStringLiteral("stopped-pid"));
    CeremonyHostProcess host(
        hostScript(QStringLiteral("stopped-host"), "echo $$ > '" + pidFile.toUtf8() + "'\nkill -STOP $$\n"), skipProbe);
    ASSERT_TRUE(host.play(1, oneScreen, {}));
    ASSERT_TRUE(test::waitUntil([&] { return linesIn(pidFile) == 1; }, 10000));
    const qint64 pid = host.processId();
    // Should a call block, the host is woken after a while so that the test ends, and the waking tells it: the
    // calls' time alone would also count a slow machine.
    std::atomic<bool> finished = false;
    std::atomic<bool> wokenToFinish = false;
    std::thread waker([&] {
        for (int i = 0; i < 3000 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished)
            wokenToFinish = true;
        ::kill(static_cast<pid_t>(pid), SIGCONT);
    });
    // Far more than the pipe holds.
    const QJsonObject configuration { { QStringLiteral("title"), QString(60000, QLatin1Char('x')) } };
    for (int round = 2; round < 200; ++round) {
        EXPECT_TRUE(host.play(round, oneScreen, configuration));
        host.close();
    }
    host.kill();
    finished = true;
    waker.join();
    EXPECT_FALSE(wokenToFinish) << "a call waited for the host";
    EXPECT_FALSE(host.isRunning());
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000));
}

} // namespace
