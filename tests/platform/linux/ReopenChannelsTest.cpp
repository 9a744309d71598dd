// The two ways a later launch reaches the running copy: the session bus where there is one, else a socket in the
// user's runtime folder. Each test has a running copy's channel and a later launch's, the later one asking from a
// thread of its own as a second process would, while the main thread stands for the running copy's event loop.
#include "platform/linux/RuntimeSocketReopenChannel.h"
#include "platform/linux/SessionBusReopenChannel.h"

#include "PrivateBus.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace forvale;
using namespace std::chrono_literals;

namespace {

enum class Way { sessionBus, runtimeSocket };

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

    static QString runtimeFolder() { return test::testHome() + QStringLiteral("/runtime"); }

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

public:
    std::unique_ptr<ReopenChannel> running;
    std::unique_ptr<ReopenChannel> later;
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

// No copy listens, or the one that listens does not turn its event loop (stopped, or hung): no answer, in time.
TEST_P(ReopenChannels, NoAnswerWithinThePatienceIsNoAnswer)
{
    for (const bool listening : { false, true }) {
        SCOPED_TRACE(listening ? "a copy that does not answer" : "no copy listening");
        Copies copies(GetParam(), 300ms);
        ASSERT_TRUE(copies.running);
        if (listening)
            ASSERT_TRUE(copies.running->listen());
        std::future<bool> asked = copies.ask();
        // The main thread waits without turning the event loop, as a stopped copy does.
        ASSERT_EQ(asked.wait_for(20s), std::future_status::ready);
        EXPECT_FALSE(asked.get());
    }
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
    const QString folder = Copies::runtimeFolder();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/forvale")));
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/forvale/reopen"));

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
    const QByteArray path = QFile::encodeName(Copies::runtimeFolder() + QStringLiteral("/forvale/reopen"));
    const auto connectAndAsk = [path] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return errno == EACCES ? 1 : 2;
        if (::send(socket, "reopen\n", 7, MSG_NOSIGNAL) != 7)
            return 3;
        // Closed without an answer (reset, as what was sent went unread).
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
    ::chmod(QFile::encodeName(Copies::runtimeFolder()).constData(), 0711);
    EXPECT_EQ(asAnotherUser(), 1) << "the folder lets another user reach the socket";
    ::chmod(QFile::encodeName(Copies::runtimeFolder() + QStringLiteral("/forvale")).constData(), 0777);
    ::chmod(path.constData(), 0666);
    EXPECT_EQ(asAnotherUser(), 4) << "the running copy answered another user";
    test::processEvents();
    EXPECT_EQ(requests.size(), 0);
}

} // namespace
