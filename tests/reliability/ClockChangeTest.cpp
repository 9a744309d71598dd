// The wall clock set while a session runs, and the process killed afterwards: the interrupted session comes back
// with the time that was worked, dated from its start, neither lost as "under a minute" nor a day long.
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"
#include "tracking/TrackerCore.h"

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

TEST(ClockChange, InterruptedSessionComesBackWithTheTimeWorked)
{
    const struct {
        const char* what;
        qint64 jumpSeconds;
        qint64 runSeconds;
    } cases[] = {
        { "set back an hour", -3600, 140 },
        { "set forward a day", 86400, 136 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeClock clock;
        AppSettings settings;
        auto tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        const Skill building(QStringLiteral("building"), QStringLiteral("Building"), 0x7A78FF);
        ASSERT_TRUE(tracker->start(building, 0));
        const QDateTime start = clock.now();
        for (qint64 second = 1; second <= c.runSeconds; ++second) {
            clock.advance(1);
            if (second == 30)
                clock.jumpWallClock(c.jumpSeconds);
            tracker->tick();
        }
        // Killed: only what it wrote is left. The marker was last written at two minutes.
        tracker.reset();
        tracker = std::make_unique<TrackerCore>(clock, clock, settings);
        const auto offered = tracker->takeOrphanedMarker();
        ASSERT_TRUE(offered);
        EXPECT_EQ(TrackerCore::recoverableSeconds(*offered), 120);
        const auto kept = tracker->recoverSession(*offered);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->startedAt(), start);
        EXPECT_EQ(kept->endedAt(), start.addSecs(120));
        EXPECT_EQ(kept->activeSeconds(), 120);
    }
}
