#include "platform/linux/UnsharedXcbFrames.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;

// The switch holds only while the object lives, and a value the user set (even an empty one) is never touched.
TEST(UnsharedXcbFrames, SetsTheSwitchOnlyWhileItLivesAndLeavesTheUsersOwnValue)
{
    const char* name = UnsharedXcbFrames::variable;
    const std::optional<QByteArray> saved
        = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;

    struct Case {
        std::optional<QByteArray> before;
        QByteArray during;
    };
    for (const Case& c : { Case { std::nullopt, "1" }, Case { QByteArray("0"), "0" }, Case { QByteArray(), "" } }) {
        SCOPED_TRACE(c.before ? c.before->constData() : "unset");
        if (c.before)
            qputenv(name, *c.before);
        else
            qunsetenv(name);
        {
            const UnsharedXcbFrames frames;
            EXPECT_TRUE(qEnvironmentVariableIsSet(name));
            EXPECT_EQ(qgetenv(name), c.during);
        }
        EXPECT_EQ(qEnvironmentVariableIsSet(name), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(qgetenv(name), *c.before);
        }
    }

    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}
