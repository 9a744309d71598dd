#include "platform/linux/X11IdleSource.h"
#include "support/TestEnvironment.h"
#include "XvfbServer.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Sends input to the test's X server the way a user would reach it.
bool runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TEST(X11IdleSource, InputResetsTheIdleTimeWhichThenGrows)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"));
    test::XvfbServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();

    // The tests run on the offscreen platform, so the source opens its own connection on $DISPLAY.
    X11IdleSource source;
    ASSERT_TRUE(source.isAvailable());

    const struct {
        const char* what;
        QStringList input;
    } inputs[] = {
        { "pointer moved", { QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("30") } },
        { "key pressed", { QStringLiteral("key"), QStringLiteral("shift") } },
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        // Let some idle time build up first, so the drop is the input's doing.
        ASSERT_TRUE(test::waitUntil([&] { return source.secondsSinceLastInput() >= 0.3; }, 3000));
        ASSERT_TRUE(runXdotool(input.input));
        EXPECT_TRUE(test::waitUntil([&] { return source.secondsSinceLastInput() < 0.2; }, 2000))
            << source.secondsSinceLastInput();
    }

    // Nothing happens for a while: the reading follows real time.
    const double before = source.secondsSinceLastInput();
    EXPECT_TRUE(test::waitUntil([&] { return source.secondsSinceLastInput() >= before + 0.8; }, 3000));
    EXPECT_LT(source.secondsSinceLastInput(), before + 5.0);
}

TEST(X11IdleSource, UnavailableWithoutTheExtensionOrAServer)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));
    {
        test::XvfbServer server;
        ASSERT_TRUE(server.start({ QStringLiteral("-extension"), QStringLiteral("MIT-SCREEN-SAVER") }))
            << server.error().toStdString();
        X11IdleSource source;
        EXPECT_FALSE(source.isAvailable());
        EXPECT_EQ(source.secondsSinceLastInput(), 0.0);
    }

    const QByteArray previous = qgetenv("DISPLAY");
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    for (const char* display : { "", ":65001" }) {
        SCOPED_TRACE(display);
        if (*display)
            qputenv("DISPLAY", display);
        else
            qunsetenv("DISPLAY");
        X11IdleSource source;
        EXPECT_FALSE(source.isAvailable());
        EXPECT_EQ(source.secondsSinceLastInput(), 0.0);
    }
    if (hadDisplay)
        qputenv("DISPLAY", previous);
    else
        qunsetenv("DISPLAY");
}
