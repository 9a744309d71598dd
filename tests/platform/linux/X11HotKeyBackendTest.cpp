#include "platform/linux/X11HotKeyBackend.h"

#include "XvfbServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace forvale;
using Outcome = HotKeyBackend::Outcome;

namespace {

// Runs xdotool against the test's display.
bool xdotool(const test::XvfbServer& server, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Types keys as a user would, e.g. "super+alt+b".
bool type(const test::XvfbServer& server, const QStringList& keys)
{
    return xdotool(server, QStringList { QStringLiteral("key") } + keys);
}

// -noreset: the server stays up when a test drops its last connection. A short key-repeat delay makes a held key
// repeat within a fraction of a second.
#define START_X_SERVER(server)                                                                                         \
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"))                                        \
    test::XvfbServer server;                                                                                           \
    ASSERT_TRUE(server.start({ QStringLiteral("-noreset"), QStringLiteral("-ardelay"), QStringLiteral("100"),          \
        QStringLiteral("-arinterval"), QStringLiteral("20") }))                                                        \
        << server.error().toStdString()

// Another application on the same display, holding grabs of its own.
class GrabbingClient {
public:
    explicit GrabbingClient(const QString& display)
    {
        int screen = 0;
        m_connection = xcb_connect(display.toLocal8Bit().constData(), &screen);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~GrabbingClient() { xcb_disconnect(m_connection); }

    xcb_keycode_t keycodeOfB() const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        auto* reply = xcb_get_keyboard_mapping_reply(m_connection,
            xcb_get_keyboard_mapping(
                m_connection, setup->min_keycode, std::uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
        for (int i = 0; i < count && found == 0; i += reply->keysyms_per_keycode) {
            if (keysyms[i] == 0x62) // "b"
                found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        }
        std::free(reply);
        return found;
    }

    // True when the server granted the grab.
    bool grab(std::uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(
                m_connection, 1, m_root, modifiers, keycodeOfB(), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Xvfb's default keymap puts Super on Mod4 and Alt on Mod1.
constexpr std::uint16_t altSuper = XCB_MOD_MASK_4 | XCB_MOD_MASK_1;

// Lets the event loop run a little longer, so a press delivered twice would show.
void settle()
{
    test::waitUntil([] { return false; }, 150);
}

} // namespace

TEST(X11HotKeyBackend, DeliversEachPressOfAltSuperBOnceOnTheMainThread)
{
    START_X_SERVER(server);
    X11HotKeyBackend backend(server.display());
    int presses = 0;
    ASSERT_EQ(backend.installHandler([&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++presses;
    }),
        0);
    const HotKeyBackend::Registration registration = backend.registerKey();
    ASSERT_EQ(registration.outcome, Outcome::Registered) << registration.code;
    EXPECT_EQ(registration.code, 0);

    ASSERT_TRUE(type(server, { QStringLiteral("super+alt+b") }));
    EXPECT_TRUE(test::waitUntil([&] { return presses >= 1; }, 5000));
    settle();
    EXPECT_EQ(presses, 1); // the release is not a press

    // Other keys and other modifiers are not the shortcut.
    ASSERT_TRUE(type(server,
        { QStringLiteral("b"), QStringLiteral("alt+b"), QStringLiteral("super+b"),
            QStringLiteral("ctrl+alt+super+b") }));
    // With Caps Lock and Num Lock on, the shortcut still works.
    ASSERT_TRUE(type(server,
        { QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock"), QStringLiteral("super+alt+b"),
            QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock") }));
    EXPECT_TRUE(test::waitUntil([&] { return presses >= 2; }, 5000));
    // Two quick presses, two calls.
    ASSERT_TRUE(type(server, { QStringLiteral("super+alt+b"), QStringLiteral("super+alt+b") }));
    EXPECT_TRUE(test::waitUntil([&] { return presses >= 4; }, 5000));
    settle();
    EXPECT_EQ(presses, 4);
    // A held shortcut repeats on the wire but is one press.
    ASSERT_TRUE(xdotool(server,
        { QStringLiteral("keydown"), QStringLiteral("super+alt+b"), QStringLiteral("sleep"), QStringLiteral("0.4"),
            QStringLiteral("keyup"), QStringLiteral("super+alt+b") }));
    EXPECT_TRUE(test::waitUntil([&] { return presses >= 5; }, 5000));
    settle();
    EXPECT_EQ(presses, 5);

    // Released: the key is free for others, and presses no longer arrive.
    backend.unregisterKey();
    GrabbingClient other(server.display());
    EXPECT_TRUE(other.grab(altSuper));
    ASSERT_TRUE(type(server, { QStringLiteral("super+alt+b") }));
    settle();
    EXPECT_EQ(presses, 5);
}

TEST(X11HotKeyBackend, AGrabHeldByAnotherClientIsAlreadyUsedAndLeavesNothingBehind)
{
    START_X_SERVER(server);
    auto other = std::make_unique<GrabbingClient>(server.display());
    ASSERT_NE(other->keycodeOfB(), 0);
    // The other application holds the plain combination only; the lock variants are free.
    ASSERT_TRUE(other->grab(altSuper));

    X11HotKeyBackend backend(server.display());
    ASSERT_EQ(backend.installHandler([] {}), 0);
    std::optional<test::LogCapture> log(std::in_place);
    const HotKeyBackend::Registration refused = backend.registerKey();
    EXPECT_EQ(refused.outcome, Outcome::AlreadyUsed);
    // One refusal, one warning, whatever number of variants were refused.
    const QList<test::LogCapture::Message> warnings = log->warnings(QStringLiteral("forvale.platform.linux"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("another application"))) << warnings[0].text.toStdString();
    log.reset();
    // The variants granted before the refusal were given back.
    EXPECT_TRUE(other->grab(altSuper | XCB_MOD_MASK_LOCK));

    // Once the other application is gone, a fresh attempt succeeds and presses arrive.
    other.reset();
    backend.removeHandler();
    int presses = 0;
    ASSERT_EQ(backend.installHandler([&] { ++presses; }), 0);
    EXPECT_EQ(backend.registerKey().outcome, Outcome::Registered);
    ASSERT_TRUE(type(server, { QStringLiteral("super+alt+b") }));
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }, 5000));
}

TEST(X11HotKeyBackend, WithoutAnXServerTheHandlerCannotBeInstalled)
{
    // A display nobody serves, and no display named at all.
    X11HotKeyBackend unserved(QStringLiteral(":4093"));
    EXPECT_EQ(unserved.installHandler([] {}), XCB_CONN_ERROR);
    const HotKeyBackend::Registration registration = unserved.registerKey();
    EXPECT_EQ(registration.outcome, Outcome::Failed);

    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11HotKeyBackend unnamed;
    EXPECT_EQ(unnamed.installHandler([] {}), XCB_CONN_CLOSED_PARSE_ERR);
    if (!savedDisplay.isNull())
        qputenv("DISPLAY", savedDisplay);
}
