/*
 * Tests two widgets that animate text on a FakeMotionClock: CountUpHeroNumber, which counts an
 * hours figure up to its final value, and PersonaRevealName, which types a name one character at a
 * time and then plays a burst. Each test moves the fake clock by set amounts and checks what the
 * widget shows at each moment. Most tests end by checking that no clock timers are still active,
 * so the widgets must stop their timers when they finish, are hidden or are destroyed. Under
 * reduce motion, the final state must appear as soon as the widget is shown.
 */
#include "wrapped/CountUpHeroNumber.h"
#include "kit/DarkUI.h"
#include "wrapped/PersonaRevealName.h"

#include "support/FakeMotionClock.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace forvale;
using test::FakeMotionClock;

TEST(CountUpHeroNumber, CountsUpOnAnEaseOutForEightTenthsOfASecond)
{
    FakeMotionClock clock;
    CountUpHeroNumber number(12.5, 60, std::nullopt, DurationStyle::natural, clock);
    EXPECT_EQ(number.accessibleName(), QStringLiteral("12.5 h")); // the final value from the start
    EXPECT_DOUBLE_EQ(number.shownHours(), 0);
    number.show();
    struct Step {
        double at;
        double hours;
    };
    // The values follow a cubic ease-out, 1 - (1 - p)^3, where p is the share of 0.8 s gone. At
    // 0.4 s, p = 0.5 and the shown value is 12.5 * (1 - 0.125) = 12.5 * 0.875. At 0.7 s, p = 0.875
    // and 0.125 cubed is what remains.
    const Step steps[]
        = { { 0, 0 }, { 0.4, 12.5 * 0.875 }, { 0.7, 12.5 * (1 - 0.125 * 0.125 * 0.125) }, { 0.8, 12.5 } };
    double now = 0;
    for (const Step& step : steps) {
        clock.advance(step.at - now);
        now = step.at;
        EXPECT_NEAR(number.shownHours(), step.hours, 1e-9) << step.at;
    }
    clock.advanceInFrames(0.02); // the frame that sees the end
    EXPECT_TRUE(number.isDone());
    EXPECT_FALSE(number.isCounting());
    // The settled figure is a StatValue pair: the number's text and its unit.
    EXPECT_EQ(number.shownFigure(), (StatValue { QStringLiteral("12.5"), QStringLiteral("h") }));
    // Room for every figure on the way, so nothing is cut while it counts.
    for (const double hours : { 9.9, 0.99, 12.5 })
        EXPECT_GE(number.sizeHint().width(),
            heroNumberSize(DashFormat::statValue(hours, DurationStyle::natural), 60).width());
    // Coming back on screen does not count again.
    number.hide();
    number.show();
    EXPECT_DOUBLE_EQ(number.shownHours(), 12.5);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(CountUpHeroNumber, ShowsTheFinalFigureAtOnceWithoutHoursOrUnderReduceMotion)
{
    struct Case {
        double hours;
        bool reduceMotion;
    };
    // Zero hours, negative hours and reduce motion must each be done on show without a timer.
    // shownHours still reports the given value, even when it is -1.
    for (const Case c : { Case { 0, false }, Case { -1, false }, Case { 3, true } }) {
        FakeMotionClock clock;
        clock.reducesMotion = c.reduceMotion;
        CountUpHeroNumber number(c.hours, 60, DarkUI::accent(), DurationStyle::natural, clock);
        number.show();
        EXPECT_TRUE(number.isDone()) << c.hours;
        EXPECT_DOUBLE_EQ(number.shownHours(), c.hours);
        EXPECT_EQ(clock.activeTimers(), 0);
    }
}

TEST(CountUpHeroNumber, TheSettledFigureIsLaidOutOnceHoweverOftenItRepaints)
{
    FakeMotionClock clock;
    CountUpHeroNumber number(31.5, 60, DarkUI::accent(), DurationStyle::natural, clock);
    number.resize(number.sizeHint());
    number.show();
    // One second of frames runs past the 0.8 s count, so the figure has settled before any layouts
    // are counted.
    clock.advanceInFrames(1.0);
    ASSERT_TRUE(number.isDone());
    const auto render = [&](const QRegion& region) {
        QImage image(number.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        number.render(&image, QPoint(), region, QWidget::DrawChildren);
        return image;
    };
    // An empty QRegion renders the whole widget. The layout count taken after this render is the
    // baseline that the partial repaints must not raise.
    const QImage first = render(QRegion());
    const int layouts = number.layoutCount();
    // Boxes the drifting dots beneath repaint, frame after frame.
    for (int frame = 0; frame < 20; ++frame)
        render(QRegion(frame * 5, frame % 7, 9, 9));
    EXPECT_EQ(number.layoutCount(), layouts);
    EXPECT_EQ(render(QRegion()), first);

    // Only a change of size may trigger a layout, and it must trigger exactly one more.
    number.resize(number.width() + 20, number.height());
    render(QRegion());
    EXPECT_EQ(number.layoutCount(), layouts + 1) << "laid out again for a new size";
}

TEST(PersonaRevealName, TypesOneCharacterEveryTwentiethOfASecondThenBursts)
{
    FakeMotionClock clock;
    // The 0.5 here is the start delay. Typing begins at 0.5 s, and one character follows every
    // 0.05 s after it.
    PersonaRevealName reveal(QStringLiteral("Architect"), { Qt::red }, 40, 0.5, {}, clock);
    EXPECT_EQ(reveal.accessibleName(), QStringLiteral("Architect"));
    reveal.show();
    struct Step {
        double at;
        qsizetype shown;
        bool cursor, burst;
    };
    // Traced: the first letter appears at 0.5 + 0.05 = 0.55 s. The ninth letter of "Architect"
    // appears at 0.5 + 9 * 0.05 = 0.95 s. The next tick, at 1.0 s, removes the cursor and starts
    // the burst, which lasts until 2.0 s.
    const Step steps[] = {
        { 0.549, 0, true, false }, { 0.551, 1, true, false }, // the first letter
        { 0.951, 9, true, false }, // the last
        { 1.001, 9, false, true }, // one tick later the cursor goes and the burst plays
        { 1.99, 9, false, true }, { 2.01, 9, false, false }, // 1.0 s after
    };
    double now = 0;
    for (const Step& step : steps) {
        clock.advance(step.at - now);
        now = step.at;
        EXPECT_EQ(reveal.shownCharacters(), step.shown) << step.at;
        EXPECT_EQ(reveal.showsCursor(), step.cursor) << step.at;
        EXPECT_EQ(reveal.showsBurst(), step.burst) << step.at;
    }
    EXPECT_FALSE(reveal.isTyping());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(PersonaRevealName, CountsComposedCharactersAsOne)
{
    FakeMotionClock clock;
    // "Café" with a combining accent, then a flag: six code points, five characters... and a family emoji.
    const QString name = QStringLiteral("Cafe\u0301 \U0001F1EB\U0001F1F7\U0001F468\u200D\U0001F469\u200D\U0001F467");
    PersonaRevealName reveal(name, {}, 40, 0, {}, clock);
    reveal.show();
    // Four ticks type four characters, C, a, f and the accented e. The e plus its combining accent
    // counts as one character.
    clock.advance(0.05 * 4);
    EXPECT_EQ(reveal.typedName(), QStringLiteral("Cafe\u0301"));
    // Two more ticks add the space and the two-code-point flag as single characters. The final
    // tick adds the whole joined family emoji.
    clock.advance(0.05 * 2);
    EXPECT_EQ(reveal.typedName(), QStringLiteral("Cafe\u0301 \U0001F1EB\U0001F1F7"));
    clock.advance(0.05);
    EXPECT_EQ(reveal.typedName(), name);
    // Without colours the cursor is the recap's violet and the burst draws nothing.
    EXPECT_EQ(reveal.cursorColor(), DarkUI::accent());
}

TEST(PersonaRevealName, ReduceMotionShowsTheWholeNameAtOnce)
{
    FakeMotionClock clock;
    clock.reducesMotion = true;
    PersonaRevealName reveal(QStringLiteral("Gardener"), { Qt::red }, 40, 0.5, {}, clock);
    reveal.show();
    EXPECT_EQ(reveal.typedName(), QStringLiteral("Gardener"));
    EXPECT_FALSE(reveal.showsCursor());
    EXPECT_FALSE(reveal.showsBurst());
    EXPECT_TRUE(reveal.isBurstDone());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(PersonaRevealName, LeavingTheScreenStopsTypingAndShowsTheFinishedName)
{
    // Left before the start delay: the deferred start creates no timer.
    {
        FakeMotionClock clock;
        PersonaRevealName reveal(QStringLiteral("Sprinter"), { Qt::red }, 40, 0.5, {}, clock);
        reveal.show();
        // At 0.2 s the 0.5 s delay has not run out, so the widget is hidden before any letter is
        // typed.
        clock.advance(0.2);
        reveal.hide();
        EXPECT_TRUE(reveal.isTorn());
        clock.advance(1);
        EXPECT_FALSE(reveal.isTyping());
        EXPECT_EQ(clock.activeTimers(), 0);
    }
    // Left while typing, then shown again: never frozen half-typed, and nothing starts over.
    FakeMotionClock clock;
    // With no start delay, three ticks of 0.05 s type exactly three characters before the hide.
    PersonaRevealName reveal(QStringLiteral("Sprinter"), { Qt::red }, 40, 0, {}, clock);
    reveal.show();
    clock.advance(0.05 * 3);
    ASSERT_EQ(reveal.shownCharacters(), 3);
    reveal.hide();
    EXPECT_FALSE(reveal.isTyping());
    EXPECT_EQ(reveal.typedName(), QStringLiteral("Sprinter"));
    // Showing the widget again keeps the finished name and does not restart typing, the cursor or
    // the burst.
    reveal.show();
    EXPECT_FALSE(reveal.isTorn());
    EXPECT_EQ(reveal.typedName(), QStringLiteral("Sprinter"));
    EXPECT_FALSE(reveal.showsCursor());
    EXPECT_FALSE(reveal.showsBurst());
    clock.advance(2);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(PersonaRevealName, NoTimerOutlivesTheWidget)
{
    FakeMotionClock clock;
    // A 0.3 s delay and a 0.4 s advance make sure typing is under way when the widget is
    // destroyed.
    auto reveal = std::make_unique<PersonaRevealName>(
        QStringLiteral("Builder"), QList<QColor> { Qt::red }, 40, 0.3, QList<QColor> { Qt::red, Qt::blue }, clock);
    reveal->show();
    clock.advance(0.4);
    EXPECT_TRUE(reveal->isTyping());
    reveal.reset();
    EXPECT_EQ(clock.activeTimers(), 0);
    // The clock keeps running after destruction, so any timer left behind would fire here.
    clock.advance(2);
}

TEST(CountUpHeroNumber, DrawsAWholeFigureCentredInTheRoomOfTheCount)
{
    // Under reduce motion the widget shows the final figure at once. The width comes from
    // sizeHint, which leaves room for every figure passed while counting, so the final figure must
    // sit centred inside that wider box.
    for (const double hours : { 8.0, 12.5, 0.4 }) {
        SCOPED_TRACE(hours);
        FakeMotionClock clock;
        clock.reducesMotion = true;
        CountUpHeroNumber number(hours, 60, std::nullopt, DurationStyle::natural, clock);
        number.resize(number.sizeHint());
        number.show();
        ASSERT_TRUE(number.isDone());
        QImage image(number.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        number.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only pixels with alpha above 40 count as ink, so faint antialiased edges do not
                // widen the measured span.
                if (qAlpha(image.pixel(x, y)) > 40) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, left);
        // The ink's side margins differ by no more than the glyphs' own side bearings.
        EXPECT_NEAR(left, image.width() - 1 - right, 6);
    }
}
