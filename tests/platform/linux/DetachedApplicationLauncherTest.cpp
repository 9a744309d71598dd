#include "platform/linux/DetachedApplicationLauncher.h"
#include "support/TestEnvironment.h"

#include <QFile>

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
