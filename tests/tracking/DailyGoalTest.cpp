/*
 * Checks that the daily goal label renders hours in whatever duration style is stored in the
 * settings, and that under the clock style it differs from the natural rendering.
 */
#include "tracking/DailyGoal.h"

#include "tracking/AppSettings.h"
#include "tracking/DashFormat.h"
#include "tracking/DurationStyle.h"

#include <gtest/gtest.h>

using namespace forvale;

TEST(DailyGoal, LabelFollowsTheStoredDurationStyle)
{
    AppSettings settings;
    for (const DurationStyle style : DurationStyle::allCases()) {
        settings.setDurationStyle(style);
        EXPECT_EQ(DailyGoal::label(settings, 2.5), DashFormat::inlineHours(2.5, style))
            << style.rawValue().toStdString();
    }
    settings.setDurationStyle(DurationStyle::clock);
    EXPECT_NE(DailyGoal::label(settings, 2.5), DashFormat::inlineHours(2.5, DurationStyle::natural));
}
