/*
 * Tests the sample cards of the welcome flow and the steps that show them: the practice steps'
 * control, the auto-map rows, the stepping notch card, the menu-bar mock's glow, the dashboard and
 * poster entrances, the poster's tiles, the brick map and the tour's Next. Step-level tests open
 * the view through WelcomeRig, walk it with walkTo and read the model calls the rig records.
 * Card-level tests build a card directly on its own FakeMotionClock and advance that clock by
 * hand. Reduce Motion is set on the clock's flag, and announceReduceMotionChanged tells cards
 * already built about a change.
 */
#include "onboarding/WelcomeSamples.h"

#include "WelcomeRig.h"
#include "support/FakeMotionClock.h"
#include "kit/Entrance.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::FakeMotionClock;
using forvale::test::WelcomeRig;

namespace {

// Builds count skills with ids mode0, mode1, … and names "mode 0", …. Colours cycle with i % 10,
// so mode12 takes palette colour 2.
QList<Skill> modes(int count)
{
    QList<Skill> list;
    for (int i = 0; i < count; ++i)
        list.append(Skill(QStringLiteral("mode%1").arg(i), QStringLiteral("mode %1").arg(i), Skill::palette()[i % 10]));
    return list;
}

// Collects the text of every QLabel under column at any depth, since findChildren searches
// recursively by default.
QStringList labelTexts(const QWidget* column)
{
    QStringList texts;
    for (const QLabel* label : column->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// ---- The practice steps

TEST(WelcomePracticeSteps, TheControlFollowsTheHotKeysRegistration)
{
    struct Case {
        int step;
        bool registered;
        const char* primary; // null: the quiet button instead
    };
    // Steps 2 and 3 enter and stop the practice. With the hot key registered there is no primary
    // button, only the quiet "or click here instead". Without it there is a primary button named
    // for the action, reached here by pressing Return on the view.
    const Case cases[] = {
        { 2, true, nullptr },
        { 2, false, "Enter Forvale" },
        { 3, true, nullptr },
        { 3, false, "Stop Forvale" },
    };
    for (const Case& c : cases) {
        WelcomeRig rig;
        rig.hotKeyRegistered = c.registered;
        WelcomeView& view = rig.open();
        rig.walkTo(c.step);
        QAbstractButton* quiet = view.currentColumn()->findChild<QAbstractButton*>(QStringLiteral("quietCentered"));
        if (!c.primary) {
            EXPECT_EQ(view.primaryButton(), nullptr) << c.step;
            ASSERT_NE(quiet, nullptr) << c.step;
            EXPECT_EQ(quiet->text(), QStringLiteral("or click here instead"));
            quiet->click();
        } else {
            EXPECT_EQ(quiet, nullptr) << c.step;
            ASSERT_NE(view.primaryButton(), nullptr) << c.step;
            EXPECT_EQ(view.primaryButton()->text(), QString::fromLatin1(c.primary));
            QTest::keyClick(&view, Qt::Key_Return);
        }
        // Each path asks the model for exactly one toggle. The rig's toggle starts an idle tracker
        // and stops a running one, so step 2 ends running and step 3 ends idle.
        EXPECT_EQ(rig.calls.count(QStringLiteral("toggleForvale")), 1) << c.step;
        EXPECT_EQ(rig.tracker.state(), c.step == 2 ? TrackerState::running : TrackerState::idle) << c.step;
    }
}

TEST(WelcomePracticeSteps, SentencesCarryTheProjectAndTheKeysArePlatformKeys)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(2);
    EXPECT_TRUE(labelTexts(view.currentColumn())
                    .contains(QStringLiteral(
                        "That's the whole app: one press and the clock starts on Guitar. The same press stops it.")));
    // The keycaps are read by accessible name, in their order among the column's children, and
    // that order must be Alt, Super, B.
    QStringList glyphs;
    for (const WelcomeKeycap* key : view.currentColumn()->findChildren<WelcomeKeycap*>())
        glyphs.append(key->accessibleName());
    // In the order the sentences name them, "Alt+Super+B".
    EXPECT_EQ(glyphs, (QStringList { QStringLiteral("Alt"), QStringLiteral("Super"), QStringLiteral("B") }));

    rig.walkTo(3);
    EXPECT_TRUE(
        labelTexts(view.currentColumn())
            .contains(QStringLiteral("The clock is running on Guitar. Press Alt+Super+B again to stop. This one "
                                     "is practice, so it will not land on your wall.")));
    rig.walkTo(9);
    EXPECT_TRUE(
        labelTexts(view.currentColumn())
            .contains(QStringLiteral("One press starts it, the same press ends it, and the brick in your system "
                                     "tray holds the rest. Your hours stay on this computer.")));
    // Step 9's column still holds exactly three keycaps.
    EXPECT_EQ(view.currentColumn()->findChildren<WelcomeKeycap*>().size(), 3);
}

TEST(WelcomePracticeSteps, SkippingDuringThePracticeLeavesNoSession)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(3);
    // Skipping mid-practice marks the welcome done and calls discard. The rig's discard stops a
    // running tracker, so ending idle depends on that call being made.
    view.currentColumn()->findChild<QAbstractButton*>(QStringLiteral("skipButton"))->click();
    EXPECT_TRUE(rig.welcomeDone);
    EXPECT_EQ(rig.tracker.state(), TrackerState::idle);
    EXPECT_TRUE(rig.calls.contains(QStringLiteral("discardPracticeSession")));
}

// ---- The Auto mode card

TEST(WelcomeAutoMap, FilesThreeSampleAppsUnderTheFirstThreeModes)
{
    struct Case {
        int modes;
        QStringList apps;
    };
    const Case cases[] = {
        { 0, {} },
        { 1, { QStringLiteral("Claude") } },
        { 2, { QStringLiteral("Claude"), QStringLiteral("Figma") } },
        { 8, { QStringLiteral("Claude"), QStringLiteral("Figma"), QStringLiteral("Slack") } },
    };
    // autoMapRows gives one row per mode up to three, with Claude, Figma and Slack in that order
    // and row i filed under mode i. No modes give no rows.
    for (const Case& c : cases) {
        const QList<AutoMapRow> rows = autoMapRows(modes(c.modes));
        QStringList apps;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            apps.append(rows[i].app);
            EXPECT_EQ(rows[i].skill.id(), QStringLiteral("mode%1").arg(i));
        }
        EXPECT_EQ(apps, c.apps) << c.modes;
    }
}

TEST(WelcomeAutoMap, TheSuccessStepShowsTheCatalogueOfTheMoment)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(4);
    auto* map = view.currentColumn()->findChild<WelcomeAutoMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->rows().at(1).skill.name(), QStringLiteral("Design"));
    // After the catalogue shrinks to one skill, the map is looked up again, since the column may
    // hold a new map after skillsChanged and the old pointer is not reused.
    rig.setSkills({ Skill::defaults().first() });
    map = view.currentColumn()->findChild<WelcomeAutoMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->rows().size(), 1);
}

// ---- The notch card

TEST(WelcomeNotchCard, StepsTheHighlightThroughTheFirstSixModes)
{
    struct Case {
        int modes;
        bool reduceMotion;
        QList<int> highlights; // at 0, 1.8, 3.6, ... seconds
    };
    // Highlights are sampled every stepSeconds. With n modes the index runs from 0 to min(n, 6) −
    // 1 and wraps, so eight modes give 0–5 and then 0, 1. Zero or one mode stays at 0, as does any
    // count under Reduce Motion.
    const Case cases[] = {
        { 0, false, { 0, 0 } },
        { 1, false, { 0, 0, 0 } },
        { 2, false, { 0, 1, 0, 1 } },
        { 8, false, { 0, 1, 2, 3, 4, 5, 0, 1 } },
        { 4, true, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        FakeMotionClock clock;
        clock.reducesMotion = c.reduceMotion;
        WelcomeNotchCard card(modes(c.modes), clock);
        card.show();
        QList<int> seen { card.highlight() };
        for (qsizetype i = 1; i < c.highlights.size(); ++i) {
            clock.advance(WelcomeNotchCard::stepSeconds);
            seen.append(card.highlight());
        }
        EXPECT_EQ(seen, c.highlights) << c.modes;
        EXPECT_LE(card.chipSkills().size(), 6);
        // The last sample of the eight-mode case is 1, so the current skill is mode1.
        if (c.modes == 8) {
            EXPECT_EQ(card.currentSkill()->id(), QStringLiteral("mode1"));
        }
    }
}

// The card steps while its step is on screen. After the primary button moves on, the card may have
// been deleted, so the QPointer guards each check. Ten more steps of the clock must leave the
// highlight where it was.
TEST(WelcomeNotchCard, StopsSteppingWhenItLeavesTheScreen)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(5);
    auto* card = view.currentColumn()->findChild<WelcomeNotchCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isStepping());
    rig.motion.advance(WelcomeNotchCard::stepSeconds);
    EXPECT_EQ(card->highlight(), 1);
    const QPointer<WelcomeNotchCard> stepping(card);
    view.primaryButton()->click();
    EXPECT_TRUE(!stepping || !stepping->isStepping());
    const int highlight = stepping ? stepping->highlight() : -1;
    rig.motion.advance(10 * WelcomeNotchCard::stepSeconds);
    EXPECT_EQ(stepping ? stepping->highlight() : -1, highlight);
}

TEST(WelcomeNotchCard, TheCurrentChipIsTintedAndTheHeaderFollowsIt)
{
    const QList<Skill> two { Skill(QStringLiteral("a"), QStringLiteral("guitar"), 0xFF375F),
        Skill(QStringLiteral("b"), QStringLiteral("thesis"), 0x30D158) };
    // Paints the card directly with each highlight. The sample at x 100 sits 16 px above the
    // card's hinted height, on the first chip. With highlight 0 its red exceeds green by more than
    // 20; with highlight 1 red and green differ by at most 3, which reads as grey.
    const auto render = [&](int highlight) {
        QImage image(WelcomeNotchCard::width, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintWelcomeNotchCard(painter, QRectF(image.rect()), two, highlight);
        return image;
    };
    const QImage first = render(0);
    const QImage second = render(1);
    // The first chip's capsule, just right of its dot: red-tinted while current, grey otherwise.
    FakeMotionClock clock;
    const WelcomeNotchCard card(two, clock);
    const int chipY = card.sizeHint().height() - 12 - 4;
    const QColor tinted = first.pixelColor(100, chipY);
    const QColor plain = second.pixelColor(100, chipY);
    EXPECT_GT(tinted.red(), tinted.green() + 20);
    EXPECT_NEAR(plain.red(), plain.green(), 3);
}

// ---- The menu-bar mock

TEST(WelcomeMenuBarMock, GlowsOnTheDashboardStepAndHoldsStillUnderReduceMotion)
{
    // The glow look at 0 and at 1, compared field by field.
    EXPECT_EQ(brickGlowLook(0), (BrickGlowLook { 0.28, 0.6, 0, 0 }));
    EXPECT_EQ(brickGlowLook(1), (BrickGlowLook { 0.42, 0.9, 0.8, 12 }));

    for (bool reduceMotion : { false, true }) {
        WelcomeRig rig;
        rig.motion.reducesMotion = reduceMotion;
        WelcomeView& view = rig.open();
        rig.walkTo(6);
        WelcomeMenuBarMock* mock = view.menuBarMock();
        ASSERT_NE(mock, nullptr);
        EXPECT_TRUE(mock->isGlowing());
        EXPECT_EQ(mock->isPulsing(), !reduceMotion);
        if (reduceMotion) {
            EXPECT_EQ(mock->glow(), 1);
            rig.motion.advance(0.5);
            EXPECT_EQ(mock->glow(), 1);
        } else {
            // Without Reduce Motion the glow starts at 0, reaches 0.5 at half a pulseSeconds and 1
            // at a whole one, and is back at 0 one pulseSeconds later. With Reduce Motion the glow
            // holds at 1 and time does not move it.
            EXPECT_NEAR(mock->glow(), 0, 1e-9);
            rig.motion.advance(WelcomeMenuBarMock::pulseSeconds / 2);
            EXPECT_NEAR(mock->glow(), 0.5, 1e-6);
            rig.motion.advance(WelcomeMenuBarMock::pulseSeconds / 2);
            EXPECT_NEAR(mock->glow(), 1, 1e-6);
            rig.motion.advance(WelcomeMenuBarMock::pulseSeconds);
            EXPECT_NEAR(mock->glow(), 0, 1e-6);
        }
        // Leaving step 6 must either stop the pulse or delete the mock, and the QPointer accepts
        // both outcomes.
        const QPointer<WelcomeMenuBarMock> leaving(mock);
        view.primaryButton()->click();
        EXPECT_TRUE(!leaving || !leaving->isPulsing());
    }
}

// Reduce Motion turned on or off in the desktop while a card moves: the mock's glow holds still or pulses again, and
// the notch card's highlight stops where it is or steps on, as they would have had they started so.
TEST(WelcomeSampleMotion, TheMockAndTheNotchCardFollowReduceMotionAsItChanges)
{
    // Sets the flag first and then announces the change, so the announcement reaches cards while
    // the new value is already in place.
    const auto setReduceMotion = [](FakeMotionClock& clock, bool on) {
        clock.reducesMotion = on;
        clock.announceReduceMotionChanged();
    };
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(6);
    WelcomeMenuBarMock* mock = view.menuBarMock();
    ASSERT_NE(mock, nullptr);
    ASSERT_TRUE(mock->isPulsing());
    setReduceMotion(rig.motion, true);
    EXPECT_TRUE(mock->isGlowing());
    EXPECT_FALSE(mock->isPulsing());
    EXPECT_EQ(mock->glow(), 1);
    // Turning Reduce Motion off again brings the pulse back.
    setReduceMotion(rig.motion, false);
    EXPECT_TRUE(mock->isPulsing());

    FakeMotionClock clock;
    WelcomeNotchCard card(modes(4), clock);
    card.show();
    clock.advance(WelcomeNotchCard::stepSeconds);
    ASSERT_EQ(card.highlight(), 1);
    // The notch card, at highlight 1, stops stepping when Reduce Motion comes on and stays at 1
    // through three steps. Once it is off again the card steps on to 2.
    setReduceMotion(clock, true);
    EXPECT_FALSE(card.isStepping());
    clock.advance(3 * WelcomeNotchCard::stepSeconds);
    EXPECT_EQ(card.highlight(), 1);
    setReduceMotion(clock, false);
    EXPECT_TRUE(card.isStepping());
    clock.advance(WelcomeNotchCard::stepSeconds);
    EXPECT_EQ(card.highlight(), 2);
    // Off screen it waits for its next showing.
    card.hide();
    setReduceMotion(clock, true);
    setReduceMotion(clock, false);
    // A hidden card is not restarted by the change; it waits until it is shown again.
    EXPECT_FALSE(card.isStepping());
}

// ---- The entrances of the dashboard and the poster

TEST(WelcomeSampleEntrance, SpringsInAfterItsDelayOrAtOnceUnderReduceMotion)
{
    struct Case {
        const char* card;
        double delay;
        bool reduceMotion;
    };
    const Case cases[] = {
        { "dashboard", 0.15, false },
        { "dashboard", 0.15, true },
        { "poster", 0.12, false },
        { "poster", 0.12, true },
    };
    // Each card is built on its own clock and kept in a unique_ptr. Under Reduce Motion it is
    // settled in its final look as soon as it is shown. Otherwise, 0.01 s before its delay it is
    // still invisible and scaled 0.88 (dashboard) or 0.86 (poster) across, and three more frames
    // settle it.
    for (const Case& c : cases) {
        FakeMotionClock clock;
        clock.reducesMotion = c.reduceMotion;
        std::unique_ptr<QWidget> card;
        Entrance* entrance = nullptr;
        if (QByteArray(c.card) == "dashboard") {
            auto* dashboard = new WelcomeDashboard(clock);
            entrance = dashboard->entrance();
            card.reset(dashboard);
        } else {
            auto* poster = new WelcomePoster(clock);
            entrance = poster->entrance();
            card.reset(poster);
        }
        card->show();
        if (c.reduceMotion) {
            EXPECT_TRUE(entrance->isSettled()) << c.card;
            EXPECT_TRUE(entrance->look().isFinal()) << c.card;
            continue;
        }
        clock.advance(c.delay - 0.01);
        EXPECT_EQ(entrance->look().opacity, 0) << c.card;
        EXPECT_NEAR(entrance->look().scaleX, QByteArray(c.card) == "dashboard" ? 0.88 : 0.86, 1e-9) << c.card;
        clock.advanceInFrames(3);
        EXPECT_TRUE(entrance->isSettled()) << c.card;
    }
}

// With Reduce Motion on, showing the poster sets restingTilt at once. Before it is shown the tilt
// is 0.
TEST(WelcomePoster, RestsTiltedAndLightsOnlyTheEmptyDayInWhite)
{
    FakeMotionClock clock;
    clock.reducesMotion = true;
    WelcomePoster poster(clock);
    EXPECT_EQ(poster.tilt(), 0);
    poster.show();
    EXPECT_EQ(poster.tilt(), WelcomePoster::restingTilt);

    // Drawn untilted: the sixth day tile is white at 6 % over the dark card, the others are violet.
    QImage image(WelcomePoster::width, static_cast<int>(WelcomePoster::height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    paintWelcomePoster(painter, QRectF(image.rect()), 0);
    painter.end();
    // Reads the colour at the centre of week tile index in the untilted drawing. Tile 5, the
    // sixth, is neutral with red and blue within 6; every other tile has blue above green by more
    // than 20.
    const auto tileColour
        = [&](int index) { return image.pixelColor(WelcomePoster::weekTile(index).center().toPoint()); };
    EXPECT_NEAR(tileColour(5).red(), tileColour(5).blue(), 6);
    for (int index : { 0, 1, 2, 3, 4, 6 })
        EXPECT_GT(tileColour(index).blue(), tileColour(index).green() + 20) << index;
}

// ---- The panel card

TEST(WelcomeBrickMap, ItsLegendAndItsChips)
{
    // Five legend entries numbered 1 to 5 in order, with fixed titles. The chip row shows at most
    // four modes, fewer when fewer exist, and none for an empty list.
    const QList<WelcomeBrickMap::Entry> entries = WelcomeBrickMap::entries();
    ASSERT_EQ(entries.size(), 5);
    const QStringList titles { QStringLiteral("Your modes"), QStringLiteral("The button"), QStringLiteral("Dashboard"),
        QStringLiteral("Wrapped"), QStringLiteral("Notes & Settings") };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, i + 1);
        EXPECT_EQ(entries[i].title, titles[i]);
    }
    EXPECT_EQ(entries[1].detail, QStringLiteral("the same thing Alt+Super+B does"));
    EXPECT_EQ(WelcomeBrickMap(modes(6)).chipSkills().size(), 4);
    EXPECT_EQ(WelcomeBrickMap(modes(1)).chipSkills().size(), 1);
    EXPECT_TRUE(WelcomeBrickMap({}).chipSkills().isEmpty());
}

// From step 5, four Next clicks reach steps 6 to 9, one step each. Apart from the status-item
// highlight calls the model hears nothing, the welcome is not marked done, and the tracker stays
// idle.
TEST(WelcomeTour, NextChangesOnlyTheStep)
{
    WelcomeRig rig;
    WelcomeView& view = rig.open();
    rig.walkTo(5);
    rig.calls.clear();
    for (int step = 6; step <= 9; ++step) {
        view.primaryButton()->click();
        EXPECT_EQ(view.step(), step);
    }
    rig.calls.removeAll(QStringLiteral("highlight(on)"));
    rig.calls.removeAll(QStringLiteral("highlight(off)"));
    EXPECT_TRUE(rig.calls.isEmpty()) << rig.calls.join(u',').toStdString();
    EXPECT_FALSE(rig.welcomeDone);
    EXPECT_EQ(rig.tracker.state(), TrackerState::idle);
}

} // namespace
