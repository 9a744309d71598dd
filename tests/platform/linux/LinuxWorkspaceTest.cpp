/*
 * Tests LinuxWorkspace on a private D-Bus daemon where small fakes stand in for logind, the screen
 * savers, the file manager and the settings portal. Each test sends signals or sets up a fake,
 * then drives the workspace and checks what it emitted or answered. D-Bus delivery is
 * asynchronous, so a test follows its own messages with a Marker signal and waits for the
 * workspace's connection to hear it before checking results. The settings portal serves from its
 * own thread so that calls the workspace makes to it can still be answered.
 */
#include "platform/linux/LinuxWorkspace.h"

#include "PrivateBus.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusError>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QUrl>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

using namespace forvale;
using test::PrivateBus;

namespace {

// Hears the test's own marker signal on the workspace's connection.
class Marker : public QObject {
    Q_OBJECT
public:
    // Subscribes to the Marker signal at path() and interface() on the given connection; the empty
    // service string lets any sender's marker be heard.
    explicit Marker(QDBusConnection connection)
    {
        connection.connect(QString(), path(), interface(), QStringLiteral("Marker"), this, SLOT(heard()));
    }
    static QString path() { return QStringLiteral("/org/forvale/Test"); }
    static QString interface() { return QStringLiteral("org.forvale.Test"); }
    static QDBusMessage signal() { return QDBusMessage::createSignal(path(), interface(), QStringLiteral("Marker")); }

    // Counts one more marker as sent and polls until heard() has run exactly that many times. The
    // caller must send one marker per call, or the two counts drift apart and later waits fail.
    bool waitForNext()
    {
        const int expected = ++m_sent;
        return test::waitUntil([&] { return m_heard == expected; });
    }

private slots:
    void heard() { ++m_heard; }

private:
    // Markers the test has waited for, compared with the markers actually delivered to heard().
    int m_sent = 0;
    int m_heard = 0;
};

// One signal in a table case: its object path, its interface and the boolean it carries (true for
// going to sleep or the screen saver turning on).
struct Signal {
    const char* path;
    const char* interface;
    bool value;
};

// The desktop's settings portal, answering on a thread of its own: the workspace waits for the answer on the
// main thread.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Whether animations are on; none answers the way a portal without the setting does.
    std::atomic<int> enableAnimations { -1 };
    // Atomic because Read runs on the portal's thread while the test reads and resets the count on
    // the main thread.
    std::atomic<int> reads { 0 };

    // Moves the object to its thread before registering, so calls arriving on the bus are handled
    // there. stop() must end the thread before the portal is destroyed.
    bool serve(QDBusConnection connection)
    {
        moveToThread(&m_thread);
        m_thread.start();
        return connection.registerObject(
                   QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots)
            && connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }

public slots:
    // Like the real portal, the value comes wrapped in a second variant.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        // Refused calls are counted too, so a test that expects no read also catches a read that
        // found nothing.
        ++reads;
        // Loaded once, so the check below and the answer use the same value even if the test
        // changes it meanwhile.
        const int animations = enableAnimations;
        if (group != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations")
            || animations < 0) {
            // An unknown group or key and an unset setting (-1) all get NotFound; because an error
            // reply has been sent, the empty return value is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        // 1 answers true and 0 answers false.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(animations == 1)));
    }

private:
    QThread m_thread;
};

// The desktop's file manager: records what it was asked to show, or refuses.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    bool refuses = false;
    // One entry per accepted ShowItems call, holding the URIs exactly as they were received.
    QList<QStringList> shown;

    bool serve(QDBusConnection connection)
    {
        return connection.registerObject(
                   QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
            && connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

public slots:
    // Refusing answers with AccessDenied and records nothing; the reveal test expects the
    // workspace then to open the folder instead.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        if (refuses) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
            return;
        }
        shown.append(uris);
    }
};

// Stands for whatever the desktop opens folders with, so that no test starts a real one.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    // URLs the workspace opened through QDesktopServices once this object handles the file scheme.
    QList<QUrl> opened;

public slots:
    // The slot's name has to match the method name string passed to
    // QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

using test::ScopedEnvironment;

} // namespace

TEST(LinuxWorkspace, DisplaysSleepWithTheSystemAndTheScreenSaverOncePerChange)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    // Owning logind's name below makes this connection's signals count as logind's.
    QDBusConnection sender = bus.connect(QStringLiteral("forvale-test-sender"));
    ASSERT_TRUE(sender.isConnected());
    // logind's signal is only heard from logind's own name.
    ASSERT_TRUE(sender.registerService(QStringLiteral("org.freedesktop.login1")));
    // A connection that owns no name, used at the end to send a forged logind signal.
    QDBusConnection stranger = bus.connect(QStringLiteral("forvale-test-stranger"));
    ASSERT_TRUE(stranger.isConnected());

    QDBusConnection listener = bus.connect(QStringLiteral("forvale-test-listener"));
    // The same connection serves as both system and session bus, so logind and the screen savers
    // are all heard on the one private bus.
    LinuxWorkspace workspace(listener, listener);
    // Listening on the workspace's own connection, so hearing the marker means that connection has
    // dispatched everything that came before it.
    Marker marker(listener);
    std::vector<std::string> events;
    QObject::connect(&workspace, &Workspace::screensDidSleep, &workspace, [&] { events.push_back("sleep"); });
    QObject::connect(&workspace, &Workspace::screensDidWake, &workspace, [&] { events.push_back("wake"); });

    const char* const login = "org.freedesktop.login1.Manager";
    const char* const saver = "org.freedesktop.ScreenSaver";
    const char* const gnome = "org.gnome.ScreenSaver";
    // One workspace runs through all the cases, so each case begins after the previous case's last
    // signal. "On twice" expects a single sleep, so a repeated true must not emit again. "Off
    // without having been on" expects nothing, so a wake only follows a sleep.
    const struct {
        const char* what;
        std::vector<Signal> sent;
        std::vector<std::string> expected;
    } cases[] = {
        { "system sleep and resume",
            { { "/org/freedesktop/login1", login, true }, { "/org/freedesktop/login1", login, false } },
            { "sleep", "wake" } },
        { "screen saver on twice, then off",
            { { "/org/freedesktop/ScreenSaver", saver, true }, { "/org/freedesktop/ScreenSaver", saver, true },
                { "/org/freedesktop/ScreenSaver", saver, false } },
            { "sleep", "wake" } },
        { "screen saver under its short path", { { "/ScreenSaver", saver, true }, { "/ScreenSaver", saver, false } },
            { "sleep", "wake" } },
        { "GNOME screen saver",
            { { "/org/gnome/ScreenSaver", gnome, true }, { "/org/gnome/ScreenSaver", gnome, false } },
            { "sleep", "wake" } },
        { "an unrelated interface", { { "/org/example/Other", "org.example.Other", true } }, {} },
        { "off without having been on", { { "/org/freedesktop/ScreenSaver", saver, false } }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        for (const Signal& s : c.sent) {
            // logind announces with PrepareForSleep; both screen saver interfaces announce with
            // ActiveChanged. Either way the boolean is the only argument.
            const bool fromLogin = qstrcmp(s.interface, login) == 0;
            QDBusMessage message
                = QDBusMessage::createSignal(QString::fromLatin1(s.path), QString::fromLatin1(s.interface),
                    fromLogin ? QStringLiteral("PrepareForSleep") : QStringLiteral("ActiveChanged"));
            message << s.value;
            ASSERT_TRUE(sender.send(message));
        }
        // Everything sent before the marker has been delivered once the marker is.
        ASSERT_TRUE(sender.send(marker.signal()));
        ASSERT_TRUE(marker.waitForNext());
        EXPECT_EQ(events, c.expected);
    }

    // Another program on the bus cannot pass itself off as logind.
    events.clear();
    // Same path, interface and member as logind's real signal; only the sender differs.
    QDBusMessage forged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QString::fromLatin1(login), QStringLiteral("PrepareForSleep"));
    forged << true;
    ASSERT_TRUE(stranger.send(forged));
    // The marker goes from the same connection as the forgery, so it cannot arrive before it.
    ASSERT_TRUE(stranger.send(marker.signal()));
    ASSERT_TRUE(marker.waitForNext());
    EXPECT_TRUE(events.empty());
}

TEST(LinuxWorkspace, RevealShowsTheFileInTheFileManagerElseOpensItsFolder)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection listener = bus.connect(QStringLiteral("forvale-test-reveal"));
    LinuxWorkspace workspace(listener, listener);
    FolderOpener folders;
    // Sends file: URLs opened through QDesktopServices to FolderOpener, so the folder fallback is
    // recorded and no program starts. The handler is removed at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "open");
    const QString file = QStringLiteral("/tmp/forvale-reveal/sessions.jsonl");

    const struct {
        const char* what;
        bool hasFileManager;
        bool refuses;
        bool showsTheFile;
        bool opensTheFolder;
    } cases[] = {
        { "a file manager shows it", true, false, true, false },
        { "the file manager refuses: its folder opens", true, true, false, true },
        { "no file manager on the bus: its folder opens", false, false, false, true },
    };
    // The file manager should get the file's URI alone, and the fallback should open its parent
    // folder.
    const QList<QStringList> shownFile { QStringList { QUrl::fromLocalFile(file).toString() } };
    const QList<QUrl> openedFolder { QUrl::fromLocalFile(QStringLiteral("/tmp/forvale-reveal")) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folders.opened.clear();
        // A fresh fake for each case, so shown only holds this case's calls.
        FakeFileManager manager;
        manager.refuses = c.refuses;
        // The same connection name is used in each case; it is disconnected at the end of the case
        // so that the next case gets a new connection.
        QDBusConnection managerBus = bus.connect(QStringLiteral("forvale-test-file-manager"));
        // Without serve, nothing owns the file manager's name, because PrivateBus starts no
        // services.
        if (c.hasFileManager) {
            ASSERT_TRUE(manager.serve(managerBus));
        }

        // The outer optional says whether the callback has run. The inner one holds a failure
        // message, which must stay empty in every case: opening the folder also counts as success.
        std::optional<std::optional<QString>> answer;
        workspace.revealFile(file, [&answer](const std::optional<QString>& failure) { answer = failure; });
        ASSERT_TRUE(test::waitUntil([&answer] { return answer.has_value(); }));
        EXPECT_EQ(*answer, std::nullopt);
        EXPECT_EQ(manager.shown, c.showsTheFile ? shownFile : QList<QStringList>());
        EXPECT_EQ(folders.opened, c.opensTheFolder ? openedFolder : QList<QUrl>());
        // Releases the name and path before the fake goes out of scope, so the next case can
        // register its own.
        managerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        managerBus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("forvale-test-file-manager"));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(LinuxWorkspace, MissingBusesAreToleratedSilently)
{
    // Connections that were never made: no system bus (a container) and no session bus (a bare X session).
    LinuxWorkspace workspace(QDBusConnection(QStringLiteral("forvale-no-system-bus")),
        QDBusConnection(QStringLiteral("forvale-no-session-bus")));
    bool heard = false;
    QObject::connect(&workspace, &Workspace::screensDidSleep, &workspace, [&] { heard = true; });
    // Gives any queued signal a chance to arrive before checking that none did.
    test::processEvents();
    EXPECT_FALSE(heard);
    EXPECT_FALSE(workspace.reduceMotion());
}

TEST(LinuxWorkspace, ReduceMotionFollowsTheEnvironmentElseTheDesktopsAnimationSetting)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection session = bus.connect(QStringLiteral("forvale-test-session"));
    ASSERT_TRUE(session.isConnected());
    // Clears the variable for the whole test, so the portal-less check is not decided by the
    // caller's environment.
    const ScopedEnvironment unset("FORVALE_REDUCE_MOTION", nullptr);

    // A session without the portal.
    EXPECT_FALSE(LinuxWorkspace(session, session).reduceMotion());

    FakeSettingsPortal portal;
    ASSERT_TRUE(portal.serve(bus.connect(QStringLiteral("forvale-test-portal"))));
    // Worked cases: " TRUE " is trimmed and read without case, so it forces true and no read is
    // made. "" and "yes" are not recognised values, so the portal is read; its 0 means animations
    // are off, so the answer is true. With the variable unset and the setting unknown (-1), the
    // answer is false.
    const struct {
        const char* environment; // null: unset
        int enableAnimations; // -1: the portal does not know the setting
        bool expected;
        bool asksPortal;
    } cases[] = {
        { nullptr, 0, true, true }, { nullptr, 1, false, true }, { nullptr, -1, false, true }, { "1", 1, true, false },
        { "true", 1, true, false }, { " TRUE ", 1, true, false }, { "0", 0, false, false },
        { "false", 0, false, false }, { "", 0, true, true },
        { "yes", 0, true, true }, // not a value the variable knows: the desktop decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "unset");
        SCOPED_TRACE(c.enableAnimations);
        const ScopedEnvironment environment("FORVALE_REDUCE_MOTION", c.environment);
        portal.enableAnimations = c.enableAnimations;
        portal.reads = 0;
        // A fresh workspace per case, so no answer is carried over from the previous case.
        LinuxWorkspace workspace(session, session);
        EXPECT_EQ(workspace.reduceMotion(), c.expected);
        // Asked again, the portal's answer is remembered.
        portal.enableAnimations = c.enableAnimations == 1 ? 0 : 1;
        EXPECT_EQ(workspace.reduceMotion(), c.expected);
        // A second call that reads nothing shows that the first answer was kept.
        EXPECT_EQ(portal.reads, c.asksPortal ? 1 : 0);
    }
    // Ends the portal's thread before the portal and the bus go away.
    portal.stop();
}

// Turning animations off or on in the desktop while the application runs is followed: the portal's notice of the
// changed setting answers from then on, and is announced once per change; the variable, when set, still rules.
TEST(LinuxWorkspace, ReduceMotionFollowsTheDesktopsSettingAsItChanges)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection session = bus.connect(QStringLiteral("forvale-test-session"));
    ASSERT_TRUE(session.isConnected());
    // The notices and the markers both go out from this connection, so a marker arrives after
    // every notice sent before it.
    QDBusConnection portalBus = bus.connect(QStringLiteral("forvale-test-portal"));
    FakeSettingsPortal portal;
    ASSERT_TRUE(portal.serve(portalBus));
    // Animations start on, so each new workspace's first answer is no reduced motion.
    portal.enableAnimations = 1;
    // Builds the portal's SettingChanged signal from its group, its key and the value wrapped in a
    // variant.
    const auto notice = [&portalBus](const char* group, const char* key, const QVariant& value) {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        message << QString::fromLatin1(group) << QString::fromLatin1(key) << QVariant::fromValue(QDBusVariant(value));
        return portalBus.send(message);
    };
    const char* const interface = "org.gnome.desktop.interface";
    const char* const animations = "enable-animations";

    // Runs once with the variable unset, so the notices decide, and once with "0", which keeps
    // reduced motion off whatever the desktop says.
    for (const char* forced : { static_cast<const char*>(nullptr), "0" }) {
        SCOPED_TRACE(forced ? forced : "unset");
        const ScopedEnvironment environment("FORVALE_REDUCE_MOTION", forced);
        LinuxWorkspace workspace(session, session);
        Marker marker(session);
        int announced = 0;
        QObject::connect(&workspace, &Workspace::reduceMotionChanged, &workspace, [&] { ++announced; });
        // When unset, this first call makes the one portal read; when forced to "0", no read is
        // made.
        ASSERT_FALSE(workspace.reduceMotion());
        const auto delivered = [&] { return portalBus.send(marker.signal()) && marker.waitForNext(); };

        ASSERT_TRUE(notice(interface, animations, false));
        ASSERT_TRUE(delivered());
        // Unset: animations off means reduced motion, announced once. Forced: still off, and
        // nothing is announced.
        EXPECT_EQ(workspace.reduceMotion(), !forced);
        EXPECT_EQ(announced, forced ? 0 : 1);

        // The same value again, another key, a value of another type: nothing changes.
        ASSERT_TRUE(notice(interface, animations, false));
        ASSERT_TRUE(notice(interface, "gtk-theme", QStringLiteral("Adwaita")));
        // A string where a boolean belongs is ignored.
        ASSERT_TRUE(notice(interface, animations, QStringLiteral("off")));
        ASSERT_TRUE(delivered());
        EXPECT_EQ(workspace.reduceMotion(), !forced);
        EXPECT_EQ(announced, forced ? 0 : 1);

        // Animations back on: reduced motion is off again, and there is a second announcement when
        // the variable is unset.
        ASSERT_TRUE(notice(interface, animations, true));
        ASSERT_TRUE(delivered());
        EXPECT_FALSE(workspace.reduceMotion());
        EXPECT_EQ(announced, forced ? 0 : 2);
        EXPECT_EQ(portal.reads, forced ? 0 : 1) << "read once; the notices tell the rest";
        // Reset so the forced pass can expect no reads at all.
        portal.reads = 0;
    }
    portal.stop();
}

#include "LinuxWorkspaceTest.moc"
