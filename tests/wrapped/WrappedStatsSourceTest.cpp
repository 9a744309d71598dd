#include "wrapped/WrappedStatsSource.h"

#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include "recap/RecapFixtures.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace forvale;
using test::at;
using test::sessionFrom;

namespace {

struct SourceRig {
    explicit SourceRig(const QString& skillId = QStringLiteral("deep"))
        : source([this](std::function<void()> work) { queued.push_back(std::move(work)); })
    {
        std::vector<Session> sessions { sessionFrom(at(2026, 3, 8, 9), 3 * 3600, skillId),
            sessionFrom(at(2026, 3, 10, 9), 3600, skillId) };
        source.setHistory(SessionHistory::of(sessions));
    }

    // Asks, runs what was started and asks again: the figures, and how many computations that took.
    std::pair<std::shared_ptr<const WrappedStats>, int> ask(const WrappedStats::Context& context)
    {
        int runs = 0;
        auto stats = source.stats(WrappedPeriod::week, context);
        while (!queued.empty()) {
            auto work = std::move(queued.front());
            queued.pop_front();
            work();
            ++runs;
        }
        QCoreApplication::processEvents();
        if (!stats)
            stats = source.stats(WrappedPeriod::week, context);
        return { stats, runs };
    }

    std::deque<std::function<void()>> queued;
    WrappedStatsSource source;
};

const WrappedStats::Context base { at(2026, 3, 11, 12), test::mondayFirst(), 2, DurationStyle::natural };

} // namespace

// Whatever the figures read is part of what they are kept under: a change to any of it computes them afresh,
// and asking again with nothing changed computes nothing.
TEST(WrappedStatsSource, AnythingTheFiguresReadComputesThemAfresh)
{
    struct Case {
        const char* name;
        std::function<void(WrappedStats::Context&)> change;
        bool computesAfresh;
        std::function<void(const WrappedStats&)> check;
    };
    const std::vector<Case> cases {
        { "a later hour of the same day", [](auto& c) { c.now = c.now.addSecs(3600); }, false, nullptr },
        { "the daily goal", [](auto& c) { c.dailyGoalHours = 1; }, true,
            [](const WrappedStats& s) { EXPECT_EQ(s.goalHitDays, 1); } },
        { "the duration style", [](auto& c) { c.durationStyle = DurationStyle::clock; }, true, nullptr },
        { "the week start", [](auto& c) { c.calendar = test::sundayFirst(); }, true,
            [](const WrappedStats& s) { EXPECT_EQ(s.sessionCount, 2); } },
        { "the time zone", [](auto& c) { c.calendar = test::mondayFirst(test::berlinZone); }, true, nullptr },
        { "the day", [](auto& c) { c.now = c.now.addDays(1); }, true, nullptr },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        SourceRig rig;
        const auto [first, firstRuns] = rig.ask(base);
        ASSERT_TRUE(first);
        EXPECT_EQ(firstRuns, 1);
        EXPECT_EQ(first->sessionCount, 1); // Monday-first: only the 10th is this week
        EXPECT_EQ(first->goalHitDays, 0);

        WrappedStats::Context changed = base;
        entry.change(changed);
        const auto [second, secondRuns] = rig.ask(changed);
        ASSERT_TRUE(second);
        EXPECT_EQ(secondRuns, entry.computesAfresh ? 1 : 0);
        if (entry.check)
            entry.check(*second);
    }
}

TEST(WrappedStatsSource, ARenamedSkillComputesTheFiguresAfresh)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    catalogue.load(tracker);
    // As the window asks: with the catalogue as it is at each request.
    const auto asking = [&] {
        WrappedStats::Context context = base;
        context.skills = catalogue.skills();
        return context;
    };
    SourceRig rig(QStringLiteral("building"));
    const auto [first, firstRuns] = rig.ask(asking());
    ASSERT_TRUE(first);
    ASSERT_EQ(first->skillHours.size(), 1);
    EXPECT_EQ(first->skillHours.first().skill.name(), QStringLiteral("Build"));

    ASSERT_TRUE(catalogue.update(tracker, u"building", u"Making", 0x7A78FF).has_value());
    const auto [second, secondRuns] = rig.ask(asking());
    EXPECT_EQ(secondRuns, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->skillHours.first().skill.name(), QStringLiteral("Making"));
}

// The recap runs on its own worker thread while the user edits skills on the main thread: the worker reads the
// catalogue taken when the figures were asked for, never the live one. The run with ThreadSanitizer checks the
// second half, where edits and computations overlap freely.
TEST(WrappedStatsSource, AWorkerComputesFromTheCatalogueOfItsRequestWhileSkillsAreEdited)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    const Skill asked = catalogue.skills().constFirst();
    const auto asking = [&] {
        WrappedStats::Context context = base;
        context.skills = catalogue.skills();
        return context;
    };

    SerialQueue queue(QStringLiteral("test-recap"));
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
    // Nothing runs on the worker until the catalogue has changed after the request.
    queue.async([&] {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return isOpen; });
    });
    WrappedStatsSource source([&queue](std::function<void()> work) { queue.async(std::move(work)); });
    QList<WrappedPeriod> delivered;
    QObject::connect(&source, &WrappedStatsSource::ready, [&](WrappedPeriod period) { delivered.append(period); });
    source.setHistory(SessionHistory::of({ sessionFrom(at(2026, 3, 11, 9), 3600, asked.id(), 3600) }));
    EXPECT_EQ(source.stats(WrappedPeriod::today, asking()), nullptr);

    ASSERT_TRUE(catalogue.update(tracker, asked.id(), u"Renamed", 0x123456));
    ASSERT_TRUE(catalogue.addCustom(tracker, u"Cooking", 0x30D158));
    {
        const std::lock_guard lock(mutex);
        isOpen = true;
    }
    opened.notify_all();
    // Every other period is asked for while skills come and go.
    for (const WrappedPeriod period :
        { WrappedPeriod::week, WrappedPeriod::month, WrappedPeriod::allTime, WrappedPeriod::lastWeek }) {
        EXPECT_EQ(source.stats(period, asking()), nullptr);
        ASSERT_TRUE(catalogue.remove(tracker, catalogue.skills().constLast().id()));
        ASSERT_TRUE(catalogue.addCustom(tracker, u"Cooking", 0x30D158));
    }
    queue.drain();
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 5; }));

    // With the catalogue as it was when today's figures were asked for, they are the ones computed then.
    ASSERT_TRUE(catalogue.remove(tracker, catalogue.skills().constLast().id()));
    ASSERT_TRUE(catalogue.update(tracker, asked.id(), asked.name(), asked.hexRGB()));
    const std::shared_ptr<const WrappedStats> today = source.stats(WrappedPeriod::today, asking());
    ASSERT_NE(today, nullptr);
    ASSERT_EQ(today->skillHours.size(), 1);
    EXPECT_EQ(today->skillHours[0].skill, asked);
}
