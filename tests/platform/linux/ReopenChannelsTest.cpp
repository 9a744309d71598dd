// The two ways a later launch reaches the running copy: the session bus and a socket in the user's runtime folder,
// each alone and both together. Each test has a running copy's channel and a later launch's, the later one asking
// from a thread of its own as a second process would, while the main thread stands for the running copy's event
// loop.
#include "platform/linux/BothWaysReopenChannel.h"
#include "platform/linux/RuntimeSocketReopenChannel.h"
#include "platform/linux/SessionBusReopenChannel.h"

#include "PrivateBus.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace forvale;
using namespace std::chrono_literals;

namespace {

enum class Way { sessionBus, runtimeSocket };

QString runtimeFolder()
{
    return test::testHome() + QStringLiteral("/runtime");
}

QByteArray socketPath()
{
    return QFile::encodeName(runtimeFolder() + QStringLiteral("/forvale/reopen"));
}

// A connection to the socket as a later launch makes it, or -1.
int connectToSocket()
{
    const QByteArray path = socketPath();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return socket;
    ::close(socket);
    return -1;
}

// A running copy's channel and a later launch's, over one bus or one runtime folder.
class Copies {
public:
    explicit Copies(Way way, std::chrono::milliseconds patience = 5000ms)
    {
        if (way == Way::sessionBus) {
            if (!m_bus.start())
                return;
            running = std::make_unique<SessionBusReopenChannel>(
                m_bus.connect(QStringLiteral("forvale-test-running")), patience);
            later = std::make_unique<SessionBusReopenChannel>(
                m_bus.connect(QStringLiteral("forvale-test-later")), patience);
        } else {
            const QString folder = runtimeFolder();
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), 0700);
            running = std::make_unique<RuntimeSocketReopenChannel>(folder, patience);
            later = std::make_unique<RuntimeSocketReopenChannel>(folder, patience);
        }
    }

    // Sends a request as the asker of another version or a desktop's launcher would, without waiting for the answer:
    // the call on the bus, or the line on the socket, kept open until the copies go.
    void send(const QVariantMap& platformData, const QByteArray& line)
    {
        if (!m_bus.address().isEmpty()) {
            QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(SessionBusReopenChannel::serviceName),
                QLatin1String(SessionBusReopenChannel::objectPath),
                QLatin1String(SessionBusReopenChannel::interfaceName), QStringLiteral("Activate"));
            call << platformData;
            m_calls.append(m_bus.connect(QStringLiteral("forvale-test-launcher")).asyncCall(call));
            return;
        }
        const int socket = connectToSocket();
        m_sockets.push_back(socket);
        EXPECT_EQ(::send(socket, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL), line.size());
    }

    ~Copies()
    {
        for (const int socket : m_sockets)
            ::close(socket);
    }

    // The later launch asks from a thread of its own; the main thread goes on turning the event loop meanwhile.
    std::future<bool> ask()
    {
        ReopenChannel* channel = later.get();
        return std::async(std::launch::async, [channel] { return channel->askToReopen(); });
    }
    // Its answer, with the running copy's event loop turning until it comes.
    static bool answer(std::future<bool>& asked)
    {
        const bool came = test::waitUntil([&] { return asked.wait_for(0s) == std::future_status::ready; }, 20000);
        return came && asked.get();
    }

private:
    test::PrivateBus m_bus; // first, so that it goes after the channels on it
    QList<QDBusPendingCall> m_calls;
    std::vector<int> m_sockets;

public:
    std::unique_ptr<ReopenTransport> running;
    std::unique_ptr<ReopenTransport> later;
};

class ReopenChannels : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        if (GetParam() == Way::sessionBus) {
            FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
        }
    }
};

TEST_P(ReopenChannels, TheRunningCopyTakesEachRequestBeforeItAnswers)
{
    Copies copies(GetParam());
    ASSERT_TRUE(copies.running && copies.running->listen());
    QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
    // Every request is announced before the later launch hears back, so an answer means it was taken.
    int announcedBeforeAnswer = 0;
    std::future<bool> asked;
    QObject::connect(copies.running.get(), &ReopenChannel::reopenRequested, copies.running.get(), [&] {
        if (asked.valid() && asked.wait_for(0s) != std::future_status::ready)
            ++announcedBeforeAnswer;
    });

    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        asked = copies.ask();
        EXPECT_TRUE(Copies::answer(asked));
        EXPECT_EQ(requests.size(), request);
        EXPECT_EQ(announcedBeforeAnswer, request);
    }
}

TEST_P(ReopenChannels, ACopyStillLaunchingIsWaitedFor)
{
    Copies copies(GetParam());
    ASSERT_TRUE(copies.running);
    QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
    // The later launch asks before the copy that holds the data listens: it asks again until that copy does.
    std::future<bool> asked = copies.ask();
    QTimer::singleShot(300, copies.running.get(), [&] { EXPECT_TRUE(copies.running->listen()); });
    EXPECT_TRUE(Copies::answer(asked));
    EXPECT_EQ(requests.size(), 1);
}

// No copy listens, or the one that listens does not turn its event loop (stopped, or hung): no answer, in time. Once
// the asker has given up (and told the user that Forvale runs), the running copy does not act on the request when
// it goes on, whichever way it came.
TEST_P(ReopenChannels, ARequestNotAnsweredInTimeIsNeverActedOn)
{
    for (const bool listening : { false, true }) {
        SCOPED_TRACE(listening ? "a copy that does not answer" : "no copy listening");
        Copies copies(GetParam(), 300ms);
        ASSERT_TRUE(copies.running);
        if (listening)
            ASSERT_TRUE(copies.running->listen());
        QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
        std::future<bool> asked = copies.ask();
        // The main thread waits without turning the event loop, as a stopped copy does.
        ASSERT_EQ(asked.wait_for(20s), std::future_status::ready);
        EXPECT_FALSE(asked.get());
        // Then it goes on, and finds the request waiting.
        EXPECT_FALSE(test::waitUntil([&] { return !requests.isEmpty(); }, 500));
    }
}

// A request is acted on while its asker waits: one without a deadline (a desktop's launcher, an earlier version) and
// one whose deadline is ahead; one read after its deadline is dropped, unanswered.
TEST_P(ReopenChannels, ARequestIsActedOnOnlyWhileItsAskerWaits)
{
    const struct {
        const char* what;
        std::optional<qint64> deadlineFromNowUs;
        bool actedOn;
    } cases[] = {
        { "no deadline", std::nullopt, true },
        { "a deadline ahead", 5'000'000, true },
        { "a deadline gone", -1000, false },
    };
    for (const auto& request : cases) {
        SCOPED_TRACE(request.what);
        Copies copies(GetParam());
        ASSERT_TRUE(copies.running && copies.running->listen());
        QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
        ReopenRequest sent;
        if (request.deadlineFromNowUs)
            sent.deadlineUs = ReopenRequest::bootTimeUs() + *request.deadlineFromNowUs;
        copies.send(sent.platformData(), request.deadlineFromNowUs ? sent.line() : QByteArray("reopen\n"));
        EXPECT_EQ(test::waitUntil([&] { return !requests.isEmpty(); }, request.actedOn ? 10000 : 500), request.actedOn);
    }
}

// Only the process that holds the instance lock is asked: a later launch asks the running copy's process whether it
// holds it, and does not send the request to one that does not (a program that took the bus's name or the socket's
// place first), whose answer would keep the launch from the copy that holds the data.
TEST_P(ReopenChannels, OnlyTheCopyHoldingTheLockIsAsked)
{
    for (const bool holdsTheLock : { true, false }) {
        SCOPED_TRACE(holdsTheLock ? "the lock's holder" : "another process");
        // Refused, the asker goes on looking until its patience runs out.
        Copies copies(GetParam(), holdsTheLock ? 5000ms : 500ms);
        ASSERT_TRUE(copies.running && copies.running->listen());
        QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
        std::atomic<qint64> checked { 0 };
        copies.later->setPeerCheck([&](qint64 pid) {
            checked = pid;
            return holdsTheLock;
        });
        std::future<bool> asked = copies.ask();
        EXPECT_EQ(Copies::answer(asked), holdsTheLock);
        // The running copy is this process.
        EXPECT_EQ(checked, ::getpid());
        test::processEvents();
        EXPECT_EQ(requests.size(), holdsTheLock ? 1 : 0);
    }
}

// What the launcher handed the later launch reaches the running copy, ids the launchers make (with a slash, a
// percent sign, an equals sign) as they are.
TEST_P(ReopenChannels, TheLaunchersIdsReachTheRunningCopy)
{
    Copies copies(GetParam());
    ASSERT_TRUE(copies.running && copies.running->listen());
    const StartupIds ids { "launcher/4%2=1-forvale-0_TIME1234", "token-9f8e" };
    copies.later->setStartupIds(ids);
    std::optional<ReopenRequest> taken;
    copies.running->setHandler([&](const ReopenRequest& request, ReopenTransport::Done done) {
        taken = request;
        done(true);
    });
    std::future<bool> asked = copies.ask();
    EXPECT_TRUE(Copies::answer(asked));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->startup, ids);
    EXPECT_EQ(taken->id.size(), 32);
    EXPECT_TRUE(taken->deadlineUs);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReopenChannels, ::testing::Values(Way::sessionBus, Way::runtimeSocket),
    [](const ::testing::TestParamInfo<Way>& info) {
        return info.param == Way::sessionBus ? std::string("SessionBus") : std::string("RuntimeSocket");
    });

// The name is one process's: a second owner is refused rather than queued, and the first keeps answering.
TEST(SessionBusReopenChannel, TheNameStaysWithTheCopyThatOwnsIt)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start());
    SessionBusReopenChannel first(bus.connect(QStringLiteral("forvale-test-first")));
    SessionBusReopenChannel second(bus.connect(QStringLiteral("forvale-test-second")));
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(second.listen());

    QDBusConnection watcher = bus.connect(QStringLiteral("forvale-test-watcher"));
    const QString owner = watcher.interface()->serviceOwner(QString::fromLatin1(SessionBusReopenChannel::serviceName));
    EXPECT_EQ(owner, bus.connect(QStringLiteral("forvale-test-first")).baseService());
}

// The socket's folder is the user's alone and the socket the user's to read and write; a leftover socket of a copy
// that ended without taking it away is replaced, and anything else at its place is left as it is.
TEST(RuntimeSocketReopenChannel, ListensOnlyInAPlaceOfTheUsersOwn)
{
    const QString folder = runtimeFolder();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/forvale")));
    const QByteArray path = socketPath();

    // Something that is no socket stands where the socket goes: it stays, and nothing listens.
    {
        QFile standIn(QString::fromLocal8Bit(path));
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write("mine");
    }
    {
        RuntimeSocketReopenChannel channel(folder);
        EXPECT_FALSE(channel.listen());
        QFile standIn(QString::fromLocal8Bit(path));
        ASSERT_TRUE(standIn.open(QIODevice::ReadOnly));
        EXPECT_EQ(standIn.readAll(), QByteArray("mine"));
    }
    ASSERT_TRUE(QFile::remove(QString::fromLocal8Bit(path)));

    // A socket left by a copy that ended: replaced by one that answers.
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(leftover, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(leftover);
    // The folder was made open to others: it is the user's alone again.
    ::chmod(QFile::encodeName(folder + QStringLiteral("/forvale")).constData(), 0755);

    Copies copies(Way::runtimeSocket);
    ASSERT_TRUE(copies.running->listen());
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/forvale")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    ASSERT_EQ(::stat(path.constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    std::future<bool> asked = copies.ask();
    EXPECT_TRUE(Copies::answer(asked));

    // Once the running copy ends, its socket goes with it.
    copies.running.reset();
    EXPECT_NE(::stat(path.constData(), &status), 0);
}

TEST(RuntimeSocketReopenChannel, WithoutARuntimeFolderThereIsNoChannel)
{
    RuntimeSocketReopenChannel channel { QString(), 300ms };
    EXPECT_FALSE(channel.listen());
    EXPECT_FALSE(channel.startAsking(ReopenRequest::make({}, 300ms)));
    EXPECT_FALSE(channel.askToReopen());
}

// Another user's process never gets a request through: the folder keeps it out, and were the folder and the socket
// opened to everyone, the running copy would still refuse it on its credentials.
TEST(RuntimeSocketReopenChannel, AnotherUsersRequestIsRefused)
{
    if (!test::isRoot())
        GTEST_SKIP() << "needs root to start a process of another user";
    Copies copies(Way::runtimeSocket);
    ASSERT_TRUE(copies.running->listen());
    QSignalSpy requests(copies.running.get(), &ReopenChannel::reopenRequested);
    const QByteArray path = socketPath();
    const auto connectAndAsk = [path] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return errno == EACCES ? 1 : 2;
        // Closed before the request went (the running copy may refuse the connection first), or after it without an
        // answer (reset, as what was sent went unread).
        if (::send(socket, "reopen\n", 7, MSG_NOSIGNAL) != 7)
            return 4;
        char answer[16];
        return ::recv(socket, answer, sizeof(answer), 0) > 0 ? 5 : 4;
    };
    // From a thread of its own, so that the running copy's event loop turns while the other user's process asks.
    const auto asAnotherUser = [&] {
        auto asked = std::async(std::launch::async, [&] { return test::runUnprivileged(connectAndAsk); });
        EXPECT_TRUE(test::waitUntil([&] { return asked.wait_for(0s) == std::future_status::ready; }, 20000));
        return asked.get();
    };

    // The runtime folder lets the other user through to ours, which keeps it out.
    ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0711);
    EXPECT_EQ(asAnotherUser(), 1) << "the folder lets another user reach the socket";
    ::chmod(QFile::encodeName(runtimeFolder() + QStringLiteral("/forvale")).constData(), 0777);
    ::chmod(path.constData(), 0666);
    EXPECT_EQ(asAnotherUser(), 4) << "the running copy answered another user";
    test::processEvents();
    EXPECT_EQ(requests.size(), 0);
}

// What a copy was started with: a session bus or none (a shell, cron, ssh), a runtime folder or none.
struct Surroundings {
    bool bus = true;
    bool runtimeFolder = true;
};

std::string describe(const Surroundings& surroundings)
{
    return std::string(surroundings.bus ? "a bus" : "no bus")
        + (surroundings.runtimeFolder ? " and a runtime folder" : "");
}

// A copy's channel of both ways, over the test's bus when it has one.
std::unique_ptr<BothWaysReopenChannel> copyWith(
    const Surroundings& surroundings, test::PrivateBus& bus, const QString& name, std::chrono::milliseconds patience)
{
    std::vector<std::unique_ptr<ReopenTransport>> ways;
    ways.push_back(std::make_unique<SessionBusReopenChannel>(surroundings.bus
            ? bus.connect(name)
            : QDBusConnection::connectToBus(
                QStringLiteral("unix:path=/nonexistent"), name + QStringLiteral("-nowhere")),
        patience));
    ways.push_back(std::make_unique<RuntimeSocketReopenChannel>(
        surroundings.runtimeFolder ? runtimeFolder() : QString(), patience));
    return std::make_unique<BothWaysReopenChannel>(
        std::move(ways), ReopenTransport::PeerCheck(), StartupIds(), patience);
}

class BothWays : public ::testing::Test {
protected:
    void SetUp() override
    {
        FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
        ASSERT_TRUE(bus.start());
        QDir().mkpath(runtimeFolder());
        ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
    }

    static std::future<bool> ask(ReopenChannel& later)
    {
        return std::async(std::launch::async, [&later] { return later.askToReopen(); });
    }

    test::PrivateBus bus;
};

// The running copy listens on every way it has and a later launch asks on every way its own environment gives, so a
// copy started with a bus and one without meet, in either order; they miss each other only with no way in common.
TEST_F(BothWays, ALaterLaunchReachesTheRunningCopyWhicheverWayEachWasStarted)
{
    const struct {
        Surroundings running;
        Surroundings later;
        bool answered;
    } cases[] = {
        { { true, true }, { false, true }, true },
        { { false, true }, { true, true }, true },
        { { true, true }, { true, false }, true },
        { { true, false }, { false, true }, false },
    };
    int copy = 0;
    for (const auto& launch : cases) {
        SCOPED_TRACE("running with " + describe(launch.running) + ", asked with " + describe(launch.later));
        ++copy;
        const auto running = copyWith(launch.running, bus, QStringLiteral("running-%1").arg(copy), 5000ms);
        const auto later
            = copyWith(launch.later, bus, QStringLiteral("later-%1").arg(copy), launch.answered ? 5000ms : 500ms);
        QSignalSpy requests(running.get(), &ReopenChannel::reopenRequested);
        EXPECT_TRUE(running->listen());
        std::future<bool> asked = ask(*later);
        EXPECT_EQ(Copies::answer(asked), launch.answered);
        EXPECT_EQ(requests.size(), launch.answered ? 1 : 0);
    }
}

// A later launch with both ways asks on both at once: the running copy acts on its request once, whichever copy of it
// comes first, and on the next launch's request again.
TEST_F(BothWays, ARequestAskedBothWaysIsActedOnOnce)
{
    const auto running = copyWith({}, bus, QStringLiteral("running"), 5000ms);
    const auto later = copyWith({}, bus, QStringLiteral("later"), 5000ms);
    ASSERT_TRUE(running->listen());
    QSignalSpy requests(running.get(), &ReopenChannel::reopenRequested);
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        std::future<bool> asked = ask(*later);
        EXPECT_TRUE(Copies::answer(asked));
        // The other way's copy arrives meanwhile or soon after.
        EXPECT_FALSE(test::waitUntil([&] { return requests.size() > launch; }, 500));
        EXPECT_EQ(requests.size(), launch);
    }
}

} // namespace
