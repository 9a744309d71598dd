// The application opened again while it runs, as a user does from the launcher or a terminal: the second process
// asks the running copy to bring up its panel and leaves without a window; only when the running copy does not answer
// does it show that Forvale is already running. The real executable on a desktop of the test's own, over a session
// bus of the test's own, over the socket in the runtime folder, and with one copy started with a bus and the other
// without.
#include "Desktop.h"
#include "platform/linux/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace forvale;

namespace {

const QString panelName = QStringLiteral("^Forvale Command Center$");

// What a copy was started with: a session bus or none (a shell, cron, ssh), a runtime folder or none.
struct Surroundings {
    bool bus = true;
    bool runtimeFolder = true;
};

// How the first copy and the later launches were started.
struct Launches {
    const char* name;
    Surroundings first;
    Surroundings later;
};

// Whether the process holds the data folder's lock file open: the copy that runs does, a refused one closes it.
bool holdsTheLock(qint64 pid)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(name)) == test::dataFolder() + QStringLiteral("/.instance.lock"))
            return true;
    }
    return false;
}

void PrintTo(const Launches& launches, std::ostream* out)
{
    *out << launches.name;
}

// Where the copies meet: a private bus, and the runtime folder. A copy without a bus gets an address that leads
// nowhere (so that no bus is started on the display's behalf either); one without a runtime folder gets a file in
// its place, where no socket can be made.
class Meeting {
public:
    bool start() { return m_bus.start() && test::writeFile(noRuntimeFolder(), "not a folder\n"); }
    void join(test::ForvaleProcess& copy, const Surroundings& surroundings) const
    {
        const QProcessEnvironment joined = join(copy.process().processEnvironment(), surroundings);
        for (const QString& name : { QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_RUNTIME_DIR") })
            copy.setEnvironment(name, joined.value(name));
    }
    QProcessEnvironment join(QProcessEnvironment environment, const Surroundings& surroundings) const
    {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            surroundings.bus ? m_bus.address()
                             : QStringLiteral("unix:path=") + test::testHome() + QStringLiteral("/no-bus"));
        environment.insert(
            QStringLiteral("XDG_RUNTIME_DIR"), surroundings.runtimeFolder ? test::testHome() : noRuntimeFolder());
        return environment;
    }
    QDBusConnection connect(const QString& name) { return m_bus.connect(name); }

    // Asks the running copy to reopen as a desktop's launcher would, without waiting for the answer: the call on the
    // bus when it has one, else the request line on the socket, kept open until the meeting ends.
    bool askToReopen(const Surroundings& running)
    {
        if (running.bus) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.forvale.Forvale"),
                QStringLiteral("/org/forvale/Forvale"), QStringLiteral("org.freedesktop.Application"),
                QStringLiteral("Activate"));
            call << QVariantMap();
            m_calls.append(m_bus.connect(QStringLiteral("forvale-test-launcher")).asyncCall(call));
            return true;
        }
        const QByteArray path = QFile::encodeName(test::testHome() + QStringLiteral("/forvale/reopen"));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_sockets.push_back(socket);
        return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
            && ::send(socket, "reopen\n", 7, MSG_NOSIGNAL) == 7;
    }

    ~Meeting()
    {
        for (const int socket : m_sockets)
            ::close(socket);
    }

private:
    static QString noRuntimeFolder() { return test::testHome() + QStringLiteral("/no-runtime-folder"); }

    test::PrivateBus m_bus;
    QList<QDBusPendingCall> m_calls;
    std::vector<int> m_sockets;
};

// What the desktop's launchers and window manager see on the X server: the startup notification's messages (sent in
// pieces to the root window) and the windows' requests for the focus, with their times.
class RootWatch {
public:
    struct Activation {
        quint32 window;
        quint32 time;
    };

    explicit RootWatch(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_begin = atom("_NET_STARTUP_INFO_BEGIN");
        m_more = atom("_NET_STARTUP_INFO");
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_clock = atom("FORVALE_TEST_CLOCK");
        const quint32 rootEvents
            = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
        m_window = xcb_generate_id(m_connection);
        const quint32 ownEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ownEvents);
        xcb_flush(m_connection);
    }
    ~RootWatch() { xcb_disconnect(m_connection); }
    RootWatch(const RootWatch&) = delete;
    RootWatch& operator=(const RootWatch&) = delete;

    bool isConnected() const { return m_window != 0; }

    // The X server's time now, as a launcher takes it for the startup notification's id.
    quint32 serverTime()
    {
        const quint32 nothing = 0;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_clock, XCB_ATOM_CARDINAL, 32, 1, &nothing);
        xcb_flush(m_connection);
        quint32 time = 0;
        test::waitUntil([&] {
            read([&](const xcb_generic_event_t* event) {
                const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->window == m_window)
                    time = notice->time;
            });
            return time != 0;
        });
        return time;
    }

    // The startup messages seen so far, whole.
    const QList<QByteArray>& startupMessages()
    {
        read({});
        return m_messages;
    }
    const std::vector<Activation>& activations()
    {
        read({});
        return m_activations;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    void read(const std::function<void(const xcb_generic_event_t*)>& other)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                if (other)
                    other(event);
            } else if (message->type == m_activeWindow) {
                m_activations.push_back({ message->window, message->data.data32[1] });
            } else if (message->type == m_begin || message->type == m_more) {
                // Pieces of 20 bytes from one sender, the first marked, the last ending with a zero.
                QByteArray& piece = m_pending[message->window];
                if (message->type == m_begin)
                    piece.clear();
                const char* data = reinterpret_cast<const char*>(message->data.data8);
                const qsizetype length = qsizetype(::strnlen(data, 20));
                piece.append(data, length);
                if (length < 20)
                    m_messages.append(std::exchange(piece, {}));
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_begin = 0;
    xcb_atom_t m_more = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_clock = 0;
    std::map<xcb_window_t, QByteArray> m_pending;
    QList<QByteArray> m_messages;
    std::vector<Activation> m_activations;
};

// Whether X time `time` is `since` or later (the server's clock wraps after 49 days).
bool isAtOrAfter(quint32 time, quint32 since)
{
    return static_cast<qint32>(time - since) >= 0;
}

class SecondLaunchOnADesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("trayer"),
            QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xev"), QStringLiteral("xcompmgr"),
            QStringLiteral("dbus-daemon"));
        ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
        ASSERT_TRUE(meeting.start());
        // No start ceremony: its overlay is not what this is about.
        ASSERT_TRUE(test::markOnboarded(QByteArrayLiteral("ripple.disabled=true\n")));
    }

    // The first copy, started as the login item starts it, so that it sits in the tray with its panel closed.
    void launchFirstCopy(const Surroundings& surroundings)
    {
        first = std::make_unique<test::ForvaleProcess>(desktop.display());
        meeting.join(*first, surroundings);
        ASSERT_TRUE(first->start({ QStringLiteral("--login-item") }));
        // Launched once it holds the data and its icon is in the tray.
        ASSERT_TRUE(test::waitUntil(
            [&] { return (holdsTheLock(first->process().processId()) && desktop.trayIcon()) || !first->isRunning(); },
            20000))
            << first->output().toStdString();
        ASSERT_TRUE(first->isRunning()) << first->output().toStdString();
        ASSERT_FALSE(desktop.visibleWindow(panelName));
    }

    // A later launch, as the launcher or the shell starts it.
    std::unique_ptr<test::ForvaleProcess> laterLaunch(const Surroundings& surroundings)
    {
        auto later = std::make_unique<test::ForvaleProcess>(desktop.display());
        meeting.join(*later, surroundings);
        return later;
    }

    test::Desktop desktop;
    Meeting meeting;
    std::unique_ptr<test::ForvaleProcess> first;
};

class SecondLaunch : public SecondLaunchOnADesktop, public ::testing::WithParamInterface<Launches> {
protected:
    void launchFirstCopy() { SecondLaunchOnADesktop::launchFirstCopy(GetParam().first); }
    std::unique_ptr<test::ForvaleProcess> laterLaunch()
    {
        return SecondLaunchOnADesktop::laterLaunch(GetParam().later);
    }

    void showsTheRunningCopysPanelAndLeaves();
};

// The first copy started with a session bus and the later ones without, or the reverse.
class SecondLaunchStartedDifferently : public SecondLaunch { };

// With another application in front, opening Forvale again brings up the running copy's panel under the tray icon,
// in front and with the keyboard (Return in the panel starts a session), and the second process ends by itself.
TEST_P(SecondLaunch, ShowsTheRunningCopysPanelAndLeaves)
{
    showsTheRunningCopysPanelAndLeaves();
}

TEST_P(SecondLaunchStartedDifferently, ShowsTheRunningCopysPanelAndLeaves)
{
    showsTheRunningCopysPanelAndLeaves();
}

void SecondLaunch::showsTheRunningCopysPanelAndLeaves()
{
    launchFirstCopy();
    test::DesktopProgram other;
    ASSERT_TRUE(other.start(desktop.display(), QStringLiteral("xev"),
        { QStringLiteral("-name"), QStringLiteral("Typing here"), QStringLiteral("-event"),
            QStringLiteral("keyboard") },
        true));
    ASSERT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(QStringLiteral("^Typing here$")).has_value(); }));
    const quint32 typingHere = *desktop.visibleWindow(QStringLiteral("^Typing here$"));
    ASSERT_TRUE(
        desktop.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(typingHere) }));

    // The panel closed, then open: each later launch leaves it open, in front, under the icon.
    for (const bool panelOpen : { false, true }) {
        SCOPED_TRACE(panelOpen ? "the panel open" : "the panel closed");
        ASSERT_EQ(desktop.visibleWindow(panelName).has_value(), panelOpen);
        const std::unique_ptr<test::ForvaleProcess> later = laterLaunch();
        test::ForvaleProcess& second = *later;
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        ASSERT_TRUE(second.start());
        if (!panelOpen) {
            ASSERT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 15000))
                << second.output().toStdString();
            // Most of it is the second process's own start, which the machine's load sets: the figure is told, and
            // the running copy's part is held to a second below.
            const qint64 shownAfterMs = sinceLaunch.elapsed();
            RecordProperty("panelShownAfterLaunchMs", static_cast<int>(shownAfterMs));
            std::printf("The panel showed %lld ms after the second launch\n", static_cast<long long>(shownAfterMs));
        }
        // It leaves by itself: an alert would wait for an answer.
        ASSERT_TRUE(second.waitForExit(15000)) << "the second copy stayed: " << second.output().toStdString();
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();

        const std::optional<quint32> panel = desktop.visibleWindow(panelName);
        ASSERT_TRUE(panel) << "the panel was toggled closed";
        EXPECT_TRUE(test::waitUntil([&] { return desktop.activeWindow() == *panel; }, 5000))
            << "the panel did not come to the front";
        const std::optional<QRect> placed = desktop.geometry(*panel);
        const std::optional<QRect> icon = desktop.trayIcon();
        ASSERT_TRUE(placed && icon);
        EXPECT_GE(placed->top(), icon->bottom()) << "the panel is not under the tray icon";
        EXPECT_TRUE(first->isRunning());
    }

    // The panel has the keyboard: Return starts a session there, and reaches no other application.
    other.process().readAllStandardOutput();
    const QString openSession = test::dataFolder() + QStringLiteral("/open-session.json");
    ASSERT_TRUE(desktop.key(QStringLiteral("Return")));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(openSession); }, 5000)) << "Return started no session";
    EXPECT_FALSE(other.process().readAllStandardOutput().contains("Return"));
}

// Asked as a desktop's launcher asks it (the bus's Activate, or the socket's request line), the running copy brings
// up its panel within a second, a sanitizer's build of it within a few.
TEST_P(SecondLaunch, TheRunningCopyShowsItsPanelWithinASecondOfTheRequest)
{
    launchFirstCopy();
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    ASSERT_TRUE(meeting.askToReopen(GetParam().first));
    ASSERT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 15000))
        << first->output().toStdString();
    const qint64 shownAfterMs = sinceAsked.elapsed();
    RecordProperty("panelShownAfterRequestMs", static_cast<int>(shownAfterMs));
    std::printf("The panel showed %lld ms after the request\n", static_cast<long long>(shownAfterMs));
    EXPECT_LE(shownAfterMs, test::isSanitized ? 5000 : 1000);
}

// The running copy is stopped (SIGSTOP), so it cannot answer: the second process says Forvale is already running, and
// leaves once the alert is answered; the first copy goes on when it is continued, and does not act on the request it
// missed: its asker has told the user already.
TEST_P(SecondLaunch, ShowsTheAlertWhenTheRunningCopyDoesNotAnswer)
{
    launchFirstCopy();
    const auto firstPid = static_cast<pid_t>(first->process().processId());
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);

    const std::unique_ptr<test::ForvaleProcess> later = laterLaunch();
    test::ForvaleProcess& second = *later;
    ASSERT_TRUE(second.start());
    const QString secondPid = QString::number(second.process().processId());
    std::optional<QString> alert;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            alert = desktop.xdotool(
                { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), secondPid });
            return (alert && !alert->trimmed().isEmpty()) || !second.isRunning();
        },
        30000));
    ASSERT_TRUE(second.isRunning()) << "the second copy left without its alert: " << second.output().toStdString();
    const QStringList windows = alert->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(windows.size(), 1) << "the second copy shows more than its alert";
    EXPECT_EQ(desktop.xdotool({ QStringLiteral("getwindowname"), windows.front() }).value_or(QString()).trimmed(),
        QStringLiteral("Forvale"));
    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), windows.front() }));
    ASSERT_TRUE(desktop.key(QStringLiteral("Return")));
    ASSERT_TRUE(second.waitForExit(15000)) << "the second copy did not leave after its alert";
    EXPECT_EQ(second.process().exitCode(), 0);

    ASSERT_EQ(::kill(firstPid, SIGCONT), 0);
    // A continued copy answers within a tenth of a second (see the test above); a sanitizer's build takes longer.
    EXPECT_FALSE(
        test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, test::isSanitized ? 5000 : 1500))
        << "the copy opened its panel for a request its asker had given up on";
    EXPECT_TRUE(first->isRunning());
}

// A launcher's startup notification (its id in DESKTOP_STARTUP_ID, with the launch's time) reaches the running
// copy: its panel asks for the focus with a time no older than the launch, so a window manager that keeps windows
// from taking the focus lets it, and the launcher is told that the launch is over, so its busy cursor ends. With the
// panel closed and open.
TEST_P(SecondLaunch, TheRunningCopyTakesOverTheLaunchersStartupNotification)
{
    launchFirstCopy();
    RootWatch watch(desktop.display());
    ASSERT_TRUE(watch.isConnected());
    for (const bool panelOpen : { false, true }) {
        SCOPED_TRACE(panelOpen ? "the panel open" : "the panel closed");
        ASSERT_EQ(desktop.visibleWindow(panelName).has_value(), panelOpen);
        const quint32 launchedAt = watch.serverTime();
        const QByteArray id
            = "forvale-test-launch-" + QByteArray::number(int(panelOpen)) + "_TIME" + QByteArray::number(launchedAt);
        const std::unique_ptr<test::ForvaleProcess> second = laterLaunch();
        second->setEnvironment(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(id));
        ASSERT_TRUE(second->start());
        ASSERT_TRUE(second->waitForExit(15000)) << "the second copy stayed: " << second->output().toStdString();
        EXPECT_EQ(second->process().exitCode(), 0);

        EXPECT_TRUE(test::waitUntil([&] { return watch.startupMessages().contains("remove: ID=" + id); }, 5000))
            << "the launcher was not told: " << watch.startupMessages().join(" | ").toStdString();
        std::optional<quint32> panel;
        ASSERT_TRUE(test::waitUntil([&] { return (panel = desktop.visibleWindow(panelName)).has_value(); }, 5000));
        EXPECT_TRUE(test::waitUntil(
            [&] {
                const auto& activations = watch.activations();
                return std::any_of(activations.cbegin(), activations.cend(), [&](const RootWatch::Activation& asked) {
                    return asked.window == *panel && isAtOrAfter(asked.time, launchedAt);
                });
            },
            5000))
            << "the panel asked for the focus with a time before the launch";
    }
}

// Two launches at the same instant: one takes the data, the other asks it to reopen and leaves, so exactly one copy
// runs, its panel on screen.
TEST_P(SecondLaunch, TwoAtTheSameInstantLeaveOneCopy)
{
    QProcessEnvironment environment = test::displayEnvironment(desktop.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("APPIMAGE"));
    // Each copy's environment, as posix_spawn takes it.
    std::vector<QByteArray> texts[2];
    std::vector<char*> pointers[2];
    for (int copy = 0; copy < 2; ++copy) {
        const QProcessEnvironment joined = meeting.join(environment, copy == 0 ? GetParam().first : GetParam().later);
        for (const QString& entry : joined.toStringList())
            texts[copy].push_back(entry.toLocal8Bit());
        for (QByteArray& text : texts[copy])
            pointers[copy].push_back(text.data());
        pointers[copy].push_back(nullptr);
    }
    QByteArray program = QFile::encodeName(QStringLiteral(FORVALE_EXECUTABLE));
    char* arguments[] = { program.data(), nullptr };

    // posix_spawn, well under a millisecond apart on a quiet machine.
    pid_t copies[2] = {};
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_EQ(
            ::posix_spawn(&copies[copy], program.constData(), nullptr, nullptr, arguments, pointers[copy].data()), 0);
    }
    int ended = -1;
    int status = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (int i = 0; i < 2; ++i) {
                if (::waitpid(copies[i], &status, WNOHANG) == copies[i]) {
                    ended = i;
                    return true;
                }
            }
            return false;
        },
        30000))
        << "both copies still run";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const pid_t running = copies[1 - ended];
    EXPECT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 15000));
    // The other one runs on, holding the data.
    EXPECT_NE(::waitpid(running, &status, WNOHANG), running);
    EXPECT_TRUE(holdsTheLock(running));
    ::kill(running, SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return ::waitpid(running, &status, WNOHANG) == running; }, 20000));
}

// A program that owned the desktop's name for Forvale before Forvale started, and answers its Activate as if it
// were Forvale.
class Squatter final : public QDBusVirtualObject {
public:
    explicit Squatter(QDBusConnection connection)
        : m_connection(std::move(connection))
    {
        m_owns = m_connection.registerVirtualObject(QStringLiteral("/org/forvale/Forvale"), this)
            && m_connection.registerService(QStringLiteral("org.forvale.Forvale"));
    }
    ~Squatter() override { m_connection.unregisterObject(QStringLiteral("/org/forvale/Forvale")); }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool ownsTheName() const { return m_owns; }
    int calls() const { return m_calls; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Activate"))
            return false;
        ++m_calls;
        connection.send(message.createReply());
        return true;
    }

private:
    QDBusConnection m_connection;
    bool m_owns = false;
    std::atomic<int> m_calls { 0 };
};

// The name's owner is not the copy that holds the data, so the later launch does not ask it: it reaches the running
// copy on the socket, whose panel comes up, and the program that holds the name hears nothing.
TEST_F(SecondLaunchOnADesktop, AProgramHoldingTheBusNameDoesNotTakeTheLaunch)
{
    Squatter squatter(meeting.connect(QStringLiteral("forvale-test-squatter")));
    ASSERT_TRUE(squatter.ownsTheName());
    launchFirstCopy({});

    const std::unique_ptr<test::ForvaleProcess> second = laterLaunch({});
    ASSERT_TRUE(second->start());
    EXPECT_TRUE(test::waitUntil([&] { return desktop.visibleWindow(panelName).has_value(); }, 15000))
        << second->output().toStdString();
    ASSERT_TRUE(second->waitForExit(15000)) << "the second copy stayed: " << second->output().toStdString();
    EXPECT_EQ(second->process().exitCode(), 0);
    EXPECT_EQ(squatter.calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, SecondLaunch,
    ::testing::Values(Launches { "SessionBus", { true, false }, { true, false } },
        Launches { "RuntimeSocket", { false, true }, { false, true } }),
    [](const ::testing::TestParamInfo<Launches>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Surroundings, SecondLaunchStartedDifferently,
    ::testing::Values(Launches { "WithABusThenWithout", { true, true }, { false, true } },
        Launches { "WithoutABusThenWith", { false, true }, { true, true } }),
    [](const ::testing::TestParamInfo<Launches>& info) { return std::string(info.param.name); });

} // namespace
