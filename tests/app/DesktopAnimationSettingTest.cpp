// The desktop's "enable animations" setting as the running application hears it: a settings portal of the test's
// own on a session bus of the test's own, the application started as a user starts it.
#include "Desktop.h"
#include "platform/linux/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <atomic>

using namespace forvale;

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString animationGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationKey = QStringLiteral("enable-animations");

using SettingGroups = QMap<QString, QVariantMap>;

// The settings portal: answers Read and ReadAll for the one setting, as the desktop's portal does, from whichever
// thread the bus hands it the call on.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    std::atomic<bool> animations { true };
    std::atomic<int> reads { 0 };

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>"
            "<method name=\"ReadAll\"><arg type=\"as\" direction=\"in\"/>"
            "<arg type=\"a{sa{sv}}\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/>"
            "</signal></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != settingsInterface)
            return false;
        const QVariantList arguments = message.arguments();
        if (message.member() == QLatin1String("Read") && arguments.size() == 2) {
            ++reads;
            if (arguments.at(0).toString() != animationGroup || arguments.at(1).toString() != animationKey) {
                return connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found")));
            }
            // The value comes wrapped in a second variant, as the desktop's portal sends it.
            const QVariant inner = QVariant::fromValue(QDBusVariant(bool(animations)));
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        }
        if (message.member() == QLatin1String("ReadAll")) {
            ++reads;
            const SettingGroups all { { animationGroup, { { animationKey, bool(animations) } } } };
            return connection.send(message.createReply(QVariant::fromValue(all)));
        }
        return false;
    }

    // The user switches animations in the desktop's settings.
    bool change(QDBusConnection& connection, bool on)
    {
        animations = on;
        QDBusMessage notice
            = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        notice << animationGroup << animationKey << QVariant::fromValue(QDBusVariant(on));
        return connection.send(notice);
    }
};

} // namespace

// Launched with animations on, the application reads the setting once; switched off and on again while it runs, it
// hears each change from the portal's notice instead of keeping what it read at launch. Its connection to the notice
// was once refused without a word, and only a relaunch picked a change up.
TEST(DesktopAnimationSetting, TheRunningApplicationFollowsTheSettingBothWays)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("dbus-daemon"));
    qDBusRegisterMetaType<SettingGroups>();
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection portalBus = bus.connect(QStringLiteral("forvale-test-portal"));
    FakeSettingsPortal portal;
    ASSERT_TRUE(portalBus.registerVirtualObject(portalPath, &portal));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    test::ForvaleProcess app(server.display());
    app.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    app.setEnvironment(QStringLiteral("FORVALE_REDUCE_MOTION"), QString());
    ASSERT_TRUE(test::markOnboarded() && app.start());
    // The first motion asks for the setting: the capsule's introduction on an ordinary launch.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads >= 1; }, 15000)) << app.output().toStdString();

    QString output;
    const auto says = [&](const char* line) {
        return test::waitUntil(
            [&] {
                output += app.output();
                return output.contains(QLatin1String(line));
            },
            10000);
    };
    for (const bool on : { false, true, false }) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        ASSERT_TRUE(portal.change(portalBus, on));
        EXPECT_TRUE(says(on ? "The desktop turned animations on" : "The desktop turned animations off"))
            << output.toStdString();
        output.clear();
    }
    EXPECT_EQ(portal.reads, 1) << "read once; the notices tell the rest";
    EXPECT_FALSE(output.contains(QLatin1String("Cannot listen"))) << output.toStdString();
    EXPECT_TRUE(app.isRunning());
    portalBus.unregisterObject(portalPath);
}
