#include "tracking/DailyGoal.h"

#include "platform/Preferences.h"
#include "tracking/DashFormat.h"
#include "tracking/DurationStyle.h"

#include <gtest/gtest.h>

using namespace forvale;

TEST(DailyGoal, ReadsTheStoredGoalWithinOneToTwentyFourHours)
{
    struct Case {
        QVariant stored; // invalid: the key is unset
        double expected;
    };
    const Case cases[] = {
        { QVariant(), 2.0 },
        { 0.0, 2.0 },
        { -3.0, 2.0 },
        { 30.0, 24.0 },
        { 24.0, 24.0 },
        { 1.5, 1.5 },
        { 0.25, 0.25 },
        { QStringLiteral("lots"), 2.0 },
        { QStringLiteral("3.5"), 3.5 },
    };
    for (const Case& c : cases) {
        Preferences prefs;
        prefs.remove(DailyGoal::hoursKey);
        if (c.stored.isValid())
            prefs.setValue(DailyGoal::hoursKey, c.stored);
        EXPECT_DOUBLE_EQ(DailyGoal::hours(prefs), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(DailyGoal, WritesTheNumberUncappedUnderItsKey)
{
    Preferences prefs;
    DailyGoal::setHours(prefs, 30);
    prefs.sync();
    EXPECT_EQ(DailyGoal::hoursKey, QStringLiteral("goal.dailyHours"));
    EXPECT_DOUBLE_EQ(Preferences(prefs.filePath()).value(QStringLiteral("goal.dailyHours")).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(DailyGoal::hours(prefs), 24.0);
}

TEST(DailyGoal, LabelFollowsTheStoredDurationStyle)
{
    Preferences prefs;
    for (const DurationStyle style : DurationStyle::allCases()) {
        prefs.setValue(DurationStyle::defaultsKey, style.rawValue());
        EXPECT_EQ(DailyGoal::label(prefs, 2.5), DashFormat::inlineHours(2.5, style)) << style.rawValue().toStdString();
    }
    prefs.setValue(DurationStyle::defaultsKey, DurationStyle(DurationStyle::clock).rawValue());
    EXPECT_NE(DailyGoal::label(prefs, 2.5), DashFormat::inlineHours(2.5, DurationStyle::natural));
}
