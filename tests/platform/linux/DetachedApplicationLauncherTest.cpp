#include "platform/linux/DetachedApplicationLauncher.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace forvale;

TEST(DetachedApplicationLauncher, StartsAProgramWithItsArgumentsAsGiven)
{
    DetachedApplicationLauncher launcher;
    const QString marker = test::testHome() + QStringLiteral("/started; $(touch nope) \"x\"");
    // Each argument reaches the program whole, with no shell to read it.
    ASSERT_TRUE(launcher.startDetached(QStringLiteral("/usr/bin/touch"), { marker }));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }, 5000));
    EXPECT_FALSE(QFile::exists(test::testHome() + QStringLiteral("/nope")));
}

TEST(DetachedApplicationLauncher, ReportsAProgramThatCannotStart)
{
    DetachedApplicationLauncher launcher;
    EXPECT_FALSE(launcher.startDetached(test::testHome() + QStringLiteral("/missing.AppImage"), {}));
    // A file that is not executable does not start either.
    const QString plain = test::testHome() + QStringLiteral("/plain.AppImage");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    EXPECT_FALSE(launcher.startDetached(plain, {}));
}

// The program runs in the environment the launcher was given, not the application's own: what the application has
// and the given one leaves out stays out.
TEST(DetachedApplicationLauncher, StartsTheProgramInTheEnvironmentItWasGiven)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("HOME"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("HOME"));
    environment.insert(QStringLiteral("FORVALE_GIVEN"), QStringLiteral("given"));
    DetachedApplicationLauncher launcher(environment);
    const QString seen = test::testHome() + QStringLiteral("/environment-seen");
    ASSERT_TRUE(launcher.startDetached(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "printf '%s %s' \"${HOME-unset}\" \"$FORVALE_GIVEN\" > \"$0.part\" && mv \"$0.part\" \"$0\""),
            seen }));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(seen); }, 5000));
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("unset given"));
}
