#include "shell/StatusItemController.h"

#include "tracking/AppSettings.h"
#include "kit/MenuBarIcon.h"
#include "kit/MotionClock.h"
#include "support/FakeClock.h"
#include "support/FakeStatusItem.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

constexpr quint32 red = 0xFF453A;
constexpr quint32 blue = 0x0A84FF;

class StatusItemControllerTest : public ::testing::Test {
protected:
    StatusItemControllerTest()
    {
        auto fake = std::make_unique<test::FakeStatusItem>();
        item = fake.get();
        controller = std::make_unique<StatusItemController>(std::move(fake), [this] { return reduceMotion; });
    }

    // One firing of the breathing timer, as the event loop would deliver it.
    void firePulse()
    {
        ASSERT_NE(controller->pulseTimer(), nullptr);
        QMetaObject::invokeMethod(controller->pulseTimer(), "timeout");
    }

    bool shows(const QImage& image) const { return item->image().cacheKey() == image.cacheKey(); }

    bool reduceMotion = false;
    test::FakeStatusItem* item = nullptr;
    std::unique_ptr<StatusItemController> controller;
};

} // namespace

TEST_F(StatusItemControllerTest, StartsAsBricksWithItsToolTip)
{
    EXPECT_TRUE(shows(MenuBarIcon::brick()));
    EXPECT_TRUE(item->isTemplate());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Forvale"));
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(controller->face(), StatusItemController::Face::brick);
    EXPECT_EQ(controller->pulseTimer(), nullptr);
}

TEST_F(StatusItemControllerTest, ShowsOneFaceForEachStateAndSetting)
{
    struct Row {
        TrackerState state;
        bool reduceMotion;
        bool occluded;
        StatusItemController::Face face;
        bool pulsing;
        const char* what;
    };
    using Face = StatusItemController::Face;
    const Row rows[] = {
        { TrackerState::idle, false, false, Face::brick, false, "idle" },
        { TrackerState::running, false, false, Face::breathingDot, true, "running" },
        { TrackerState::running, true, false, Face::stillDot, false, "running under Reduce Motion" },
        { TrackerState::running, false, true, Face::stillDot, false, "running with the tray covered" },
        { TrackerState::paused, false, false, Face::pausedDot, false, "paused" },
        { TrackerState::paused, true, true, Face::pausedDot, false, "paused, covered, Reduce Motion" },
        { TrackerState::idle, true, false, Face::brick, false, "idle under Reduce Motion" },
    };
    for (const Row& row : rows) {
        auto fake = std::make_unique<test::FakeStatusItem>();
        test::FakeStatusItem* shown = fake.get();
        shown->setOccluded(row.occluded);
        StatusItemController face(std::move(fake), [&row] { return row.reduceMotion; });
        face.setSessionFace(row.state, red);

        EXPECT_EQ(face.face(), row.face) << row.what;
        EXPECT_EQ(face.pulseTimer() != nullptr, row.pulsing) << row.what;
        QImage expected;
        switch (row.face) {
        case Face::brick:
            expected = MenuBarIcon::brick();
            break;
        case Face::breathingDot:
            expected = MenuBarIcon::statusDot(red, 1, false); // the first step is drawn at once
            break;
        case Face::stillDot:
            expected = MenuBarIcon::statusDot(red, 2, false); // the fullest form
            break;
        case Face::pausedDot:
            expected = MenuBarIcon::statusDot(red, 0, true);
            break;
        }
        EXPECT_EQ(shown->image().cacheKey(), expected.cacheKey()) << row.what;
        EXPECT_EQ(shown->isTemplate(), row.face == Face::brick) << row.what;
    }
}

TEST_F(StatusItemControllerTest, BreathesOneStepEveryTwelveHundredthsOfASecond)
{
    controller->setSessionFace(TrackerState::running, red);
    QTimer* timer = controller->pulseTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 120);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 1, false)));

    // Eight steps make one breath and come back to the same image.
    const int expectedPhases[] = { 2, 3, 4, 5, 6, 7, 0, 1 };
    for (int phase : expectedPhases) {
        firePulse();
        EXPECT_EQ(controller->pulsePhase(), phase);
        EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, phase, false))) << phase;
    }
}

TEST_F(StatusItemControllerTest, PulseTimerExistsOnlyWhileTheDotBreathes)
{
    controller->setSessionFace(TrackerState::running, red);
    const QPointer<QTimer> first = controller->pulseTimer();
    ASSERT_TRUE(first);

    // A second "running" (a resume reported twice) keeps the one timer.
    controller->setSessionFace(TrackerState::running, red);
    EXPECT_EQ(controller->pulseTimer(), first.data());

    controller->setSessionFace(TrackerState::paused, red);
    EXPECT_EQ(controller->pulseTimer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the stopped timer is gone, not just stopped";

    controller->setSessionFace(TrackerState::running, red);
    EXPECT_NE(controller->pulseTimer(), nullptr);
    controller->setSessionFace(TrackerState::idle);
    EXPECT_EQ(controller->pulseTimer(), nullptr);
    EXPECT_TRUE(shows(MenuBarIcon::brick()));
}

TEST_F(StatusItemControllerTest, BreathContinuesFromItsPhaseAfterAPause)
{
    controller->setSessionFace(TrackerState::running, red); // phase 1
    firePulse();
    firePulse(); // phase 3
    controller->setSessionFace(TrackerState::paused, red);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 0, true)));
    controller->setSessionFace(TrackerState::running, red);
    EXPECT_EQ(controller->pulsePhase(), 4);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 4, false)));
}

TEST_F(StatusItemControllerTest, CoveredTrayHoldsTheDotStillUntilUncovered)
{
    controller->setSessionFace(TrackerState::running, red); // phase 1
    item->setOccluded(true);
    EXPECT_EQ(controller->face(), StatusItemController::Face::stillDot);
    EXPECT_EQ(controller->pulseTimer(), nullptr);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 2, false)));

    item->setOccluded(false);
    EXPECT_EQ(controller->face(), StatusItemController::Face::breathingDot);
    EXPECT_NE(controller->pulseTimer(), nullptr);
    // The first step after uncovering is drawn at once.
    EXPECT_EQ(controller->pulsePhase(), 2);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 2, false)));
}

TEST_F(StatusItemControllerTest, ReduceMotionIsReadAtEachChange)
{
    reduceMotion = true;
    controller->setSessionFace(TrackerState::running, red);
    EXPECT_EQ(controller->face(), StatusItemController::Face::stillDot);

    // The setting alone changes nothing until the next change reaches the controller.
    reduceMotion = false;
    EXPECT_EQ(controller->pulseTimer(), nullptr);
    item->setOccluded(false);
    EXPECT_EQ(controller->face(), StatusItemController::Face::breathingDot);
}

TEST_F(StatusItemControllerTest, FollowsTheDesktopsReduceMotionAsItChanges)
{
    using Face = StatusItemController::Face;
    struct Row {
        TrackerState state;
        bool reduceMotion;
        Face face;
        bool pulsing;
        const char* what;
    };
    // Each row changes the setting after the state was shown the other way, then announces it.
    const Row rows[] = {
        { TrackerState::running, true, Face::stillDot, false, "running, animations turned off" },
        { TrackerState::running, false, Face::breathingDot, true, "running, animations turned on" },
        { TrackerState::paused, true, Face::pausedDot, false, "paused, animations turned off" },
        { TrackerState::paused, false, Face::pausedDot, false, "paused, animations turned on" },
        { TrackerState::idle, false, Face::brick, false, "idle, animations turned on" },
    };
    for (const Row& row : rows) {
        bool reduces = !row.reduceMotion;
        ReduceMotionChanges changes;
        StatusItemController face(std::make_unique<test::FakeStatusItem>(), [&reduces] { return reduces; });
        face.followReduceMotion(changes);
        face.setSessionFace(row.state, red);

        reduces = row.reduceMotion;
        emit changes.changed();
        EXPECT_EQ(face.face(), row.face) << row.what;
        EXPECT_EQ(face.pulseTimer() != nullptr, row.pulsing) << row.what;
    }

    // Turned back on, the breath goes on from its phase and its first step is drawn at once.
    ReduceMotionChanges changes;
    controller->followReduceMotion(changes);
    controller->setSessionFace(TrackerState::running, red); // phase 1
    reduceMotion = true;
    emit changes.changed();
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 2, false)));
    reduceMotion = false;
    emit changes.changed();
    EXPECT_EQ(controller->pulsePhase(), 2);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 2, false)));
    firePulse();
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 3, false)));
}

TEST_F(StatusItemControllerTest, SkillSwitchRecoloursAtTheNextStepOrAtOnce)
{
    controller->setSessionFace(TrackerState::running, red); // phase 1
    controller->setSessionFace(TrackerState::running, blue);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 1, false))) << "a breathing dot changes at its next step";
    firePulse();
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(blue, 2, false)));

    controller->setSessionFace(TrackerState::paused, blue);
    controller->setSessionFace(TrackerState::paused, red);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(red, 0, true))) << "a paused dot changes at once";

    reduceMotion = true;
    controller->setSessionFace(TrackerState::running, blue);
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(blue, 2, false))) << "a still dot changes at once";
}

TEST_F(StatusItemControllerTest, EveryClickGoesToOnClick)
{
    int clicks = 0;
    item->click(); // before anyone listens: nothing happens
    controller->setOnClick([&clicks] { ++clicks; });
    item->click(); // left
    item->click(); // right
    EXPECT_EQ(clicks, 2);

    controller->setOnClick(nullptr);
    item->click();
    EXPECT_EQ(clicks, 2);
}

// However long the process runs, two colours cost their eight phases and one paused form each.
TEST_F(StatusItemControllerTest, LongSessionsDrawEachImageOnce)
{
    // The cache lives as long as the process: colours no other test (or repetition) has drawn.
    static quint32 unused = 0x5E5CE6;
    const quint32 first = unused;
    const quint32 second = unused + 1;
    unused += 2;
    const qsizetype before = MenuBarIcon::dotCacheSize();
    for (int round = 0; round < 5; ++round) {
        for (const quint32 colour : { first, second }) {
            controller->setSessionFace(TrackerState::running, colour);
            for (int step = 0; step < 37; ++step)
                firePulse();
            controller->setSessionFace(TrackerState::paused, colour);
            reduceMotion = true;
            controller->setSessionFace(TrackerState::running, colour);
            reduceMotion = false;
        }
    }
    EXPECT_EQ(MenuBarIcon::dotCacheSize() - before, 18);
}

TEST_F(StatusItemControllerTest, GoingAwayRemovesTheItemAndItsTimer)
{
    const QPointer<test::FakeStatusItem> shown = item;
    controller->setSessionFace(TrackerState::running, red);
    const QPointer<QTimer> timer = controller->pulseTimer();
    controller.reset();
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(timer.isNull());
}

TEST_F(StatusItemControllerTest, FollowsTheTrackerOnALaterTurn)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    SkillCatalogue catalogue;

    reduceMotion = true;
    item->setImage(QImage(), false);
    controller->follow(tracker, catalogue);
    EXPECT_TRUE(item->image().isNull()) << "the first face comes on a later turn";
    test::processEvents();
    EXPECT_EQ(controller->face(), StatusItemController::Face::brick);

    const Skill skill = catalogue.skills().constLast();
    ASSERT_TRUE(tracker.start(skill, 0));
    test::processEvents();
    EXPECT_EQ(controller->face(), StatusItemController::Face::stillDot);
    EXPECT_EQ(item->image().cacheKey(), MenuBarIcon::statusDot(skill.hexRGB(), 2, false).cacheKey());

    tracker.pause(clock.now());
    test::processEvents();
    EXPECT_EQ(controller->face(), StatusItemController::Face::pausedDot);

    ASSERT_TRUE(tracker.stop());
    test::processEvents();
    EXPECT_EQ(controller->face(), StatusItemController::Face::brick);
    tracker.drainPendingIO();
}

TEST_F(StatusItemControllerTest, RecolouredSkillBreathesInItsNewColourAtTheNextStep)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    SkillCatalogue catalogue;
    catalogue.load(tracker);
    controller->follow(tracker, catalogue);

    const Skill skill = catalogue.skills().constFirst();
    ASSERT_TRUE(tracker.start(skill, 0));
    test::processEvents();
    ASSERT_EQ(controller->face(), StatusItemController::Face::breathingDot);

    // Neither the state nor the skill id changes: only the next step can show the new colour.
    const quint32 recoloured = skill.hexRGB() == red ? blue : red;
    ASSERT_TRUE(catalogue.update(tracker, skill.id(), skill.name(), recoloured));
    test::processEvents();
    firePulse();
    EXPECT_TRUE(shows(MenuBarIcon::statusDot(recoloured, controller->pulsePhase(), false)));

    ASSERT_TRUE(tracker.stop());
    tracker.drainPendingIO();
}
