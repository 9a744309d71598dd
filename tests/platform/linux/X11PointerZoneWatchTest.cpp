#include "platform/linux/X11PointerZoneWatch.h"

#include "XvfbServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Moves the pointer of the test's display.
bool movePointer(const test::XvfbServer& server, int x, int y)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(x), QString::number(y) });
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Long enough for an event the server might still send to arrive.
void settlePointer()
{
    test::waitUntil([] { return false; }, 150);
}

} // namespace

TEST(X11PointerZoneWatch, ReportsEachArrivalInTheZoneAndNothingOnceStopped)
{
    FORVALE_REQUIRE_PROGRAMS(QStringLiteral("Xvfb"), QStringLiteral("xdotool"))
    test::XvfbServer server;
    ASSERT_TRUE(server.start({ QStringLiteral("-noreset") })) << server.error().toStdString();
    ASSERT_TRUE(movePointer(server, 600, 500));

    X11PointerZoneWatch watch(server.display());
    QObject owner;
    int entries = 0;
    ASSERT_TRUE(watch.watch(&owner, QRect(400, 0, 200, 6), [&] { ++entries; }));
    EXPECT_NE(watch.window(), 0u);
    settlePointer();
    EXPECT_EQ(entries, 0);

    // Motion elsewhere, even just beside or below the strip, is not an arrival.
    ASSERT_TRUE(movePointer(server, 390, 2));
    ASSERT_TRUE(movePointer(server, 500, 7));
    settlePointer();
    EXPECT_EQ(entries, 0);

    ASSERT_TRUE(movePointer(server, 500, 3));
    EXPECT_TRUE(test::waitUntil([&] { return entries == 1; }, 5000));
    // Moving within it is the same arrival; leaving and coming back is another.
    ASSERT_TRUE(movePointer(server, 520, 1));
    ASSERT_TRUE(movePointer(server, 500, 300));
    ASSERT_TRUE(movePointer(server, 450, 2));
    EXPECT_TRUE(test::waitUntil([&] { return entries == 2; }, 5000));
    settlePointer();
    EXPECT_EQ(entries, 2);

    // Moved: the old place no longer counts, the new one does.
    ASSERT_TRUE(movePointer(server, 500, 300));
    ASSERT_TRUE(watch.watch(&owner, QRect(100, 0, 50, 6), [&] { ++entries; }));
    ASSERT_TRUE(movePointer(server, 450, 2));
    settlePointer();
    EXPECT_EQ(entries, 2);
    ASSERT_TRUE(movePointer(server, 120, 2));
    EXPECT_TRUE(test::waitUntil([&] { return entries == 3; }, 5000));

    // Another owner's stop leaves it; its own ends it.
    ASSERT_TRUE(movePointer(server, 500, 300));
    QObject other;
    watch.stop(&other);
    ASSERT_TRUE(movePointer(server, 120, 2));
    EXPECT_TRUE(test::waitUntil([&] { return entries == 4; }, 5000));
    ASSERT_TRUE(movePointer(server, 500, 300));
    watch.stop(&owner);
    ASSERT_TRUE(movePointer(server, 120, 2));
    settlePointer();
    EXPECT_EQ(entries, 4);
}

TEST(X11PointerZoneWatch, WithoutAnXServerItCannotWatch)
{
    test::LogCapture log;
    X11PointerZoneWatch unserved(QStringLiteral(":4093"));
    QObject owner;
    EXPECT_FALSE(unserved.watch(&owner, QRect(0, 0, 10, 4), [] {}));
    EXPECT_EQ(log.warnings(QStringLiteral("forvale.platform.linux")).size(), 1);
    // Asked again, it does not try (and warn) again.
    EXPECT_FALSE(unserved.watch(&owner, QRect(0, 0, 10, 4), [] {}));
    EXPECT_EQ(log.warnings(QStringLiteral("forvale.platform.linux")).size(), 1);
}
