#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/X11HotKeyBackend.h"
#include "platform/linux/X11IdleSource.h"
#include "platform/linux/XdgLoginItem.h"

#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace forvale;
using namespace Qt::StringLiterals;

// A service that turns out unavailable leaves one warning in "forvale.platform.linux" with the reason; the
// application carries on without it. None of these needs an X server: each runs where there is none.
TEST(PlatformLinuxLogging, AnUnavailableServiceWarnsOnceWithItsReason)
{
    const test::ScopedEnvironment noDisplay("DISPLAY", nullptr);
    const struct {
        const char* name;
        std::function<void(test::LogCapture& log)> use;
        const char* reason;
    } cases[] = {
        // The grab that cannot follow adds nothing to the missing display.
        { "the hot key on a display that is not there",
            [](test::LogCapture&) {
                X11HotKeyBackend backend(u":64999"_s);
                EXPECT_NE(backend.installHandler([] {}), 0);
                EXPECT_EQ(backend.registerKey().outcome, HotKeyBackend::Outcome::Failed);
            },
            "\":64999\"" },
        { "idle time without a display",
            [](test::LogCapture&) {
                const X11IdleSource source;
                EXPECT_FALSE(source.isAvailable());
            },
            "DISPLAY is not set" },
        // Auto mode asks again and again; the same problem is told once.
        { "the frontmost application without a display",
            [](test::LogCapture& log) {
                LinuxWorkspace workspace(
                    QDBusConnection(u"forvale-no-system-bus"_s), QDBusConnection(u"forvale-no-bus"_s));
                log.clear(); // the buses are not what this case is about
                EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);
                EXPECT_EQ(workspace.frontmostApplicationId(), std::nullopt);
            },
            "DISPLAY is not set" },
        { "a login item for a program path a desktop entry cannot hold",
            [](test::LogCapture&) {
                XdgLoginItem item(u"/opt/for=vale/forvale"_s, test::testConfigHome() + u"/autostart"_s);
                EXPECT_FALSE(item.registerItem());
            },
            "/opt/for=vale/forvale" },
        { "a login item whose autostart folder cannot be made",
            [](test::LogCapture&) {
                QFile blocker(test::testConfigHome() + u"/blocker"_s);
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                XdgLoginItem item(u"/usr/bin/forvale"_s, blocker.fileName() + u"/autostart"_s);
                EXPECT_FALSE(item.registerItem());
            },
            "/blocker/autostart" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        c.use(log);
        const QList<test::LogCapture::Message> warnings = log.warnings(u"forvale.platform.linux"_s);
        EXPECT_EQ(log.messages().size(), warnings.size());
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].text.contains(QString::fromUtf8(c.reason))) << warnings[0].text.toStdString();
    }
}
