/*
 * Tests RetagToastController through a fixture that owns a stepped clock, a fake workspace,
 * settings, and lambdas that return the current screen and card list. Because the lambdas read the
 * fixture's fields live, a test can change the screen or the cards and the controller sees the
 * change on its next query. Time passes only through clock.advanceInFrames or clock.advance, and
 * the tests then check the panel's opacity, position and lifetime. The cases cover fade-in, a
 * two-second hold, fade-out, replacement by a newer toast, gliding below corner cards, a missing
 * screen and reduced motion. Separate tests check the view's free-standing size and paint
 * functions.
 */
#include "notch/RetagToastController.h"

#include "notch/RetagToastView.h"
#include "tracking/AppSettings.h"
#include "support/FakeMotionClock.h"
#include "support/FakeWorkspace.h"
#include "tracking/DashFormat.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The toast on a private 1440 × 900 screen, with the corner's cards given by the test and time on a stepped clock.
class RetagToastControllerTest : public ::testing::Test {
public:
    // The controller is destroyed first, then pending DeferredDelete events are delivered, so any
    // toast queued for deletion is freed while the clock and other members still exist.
    ~RetagToastControllerTest() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Only visible top-level RetagToastView windows count, so a toast that is hidden but not yet
    // deleted is not counted.
    int visibleToasts() const
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<RetagToastView*>(widget) && widget->isVisible())
                ++count;
        }
        return count;
    }
    // The default of 1500 seconds is what the first test expects to see formatted in the natural
    // style.
    void show(const QString& name = u"Build"_s, qint64 seconds = 1500)
    {
        controller->show(name, QColor(0x7A, 0x78, 0xFF), seconds);
    }

    test::FakeMotionClock clock;
    test::FakeWorkspace workspace;
    AppSettings settings;
    // The full screen and the free area below a 25-high top bar. Resetting it makes the screen
    // lambda return no screen.
    std::optional<RetagToastScreen> screen = RetagToastScreen { QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875) };
    // Empty until a test places corner cards here. The controller reads them through the cards
    // lambda.
    QList<QRect> cards;
    // Declared last so that everything it is given is already constructed. The lambdas capture
    // this, so they always return the fields' current values.
    std::unique_ptr<RetagToastController> controller
        = std::make_unique<RetagToastController>(RetagToastController::Services {
            clock, settings, &workspace, [this] { return screen; }, [this] { return cards; } });
};

} // namespace

TEST(RetagToastController, FormatsAtLeastOneSecond)
{
    // Negative, zero and one second must all come out as one second, which means format clamps to
    // a floor of 1.
    for (const qint64 seconds : { qint64(-30), qint64(0), qint64(1) })
        EXPECT_EQ(RetagToastController::format(seconds, DurationStyle::natural),
            DashFormat::sessionDuration(1, DurationStyle::natural))
            << seconds;
    // Above the floor, the clock style passes through to sessionDuration unchanged.
    EXPECT_EQ(RetagToastController::format(1500, DurationStyle::clock),
        DashFormat::sessionDuration(1500, DurationStyle::clock));
}

TEST_F(RetagToastControllerTest, FadesInStaysTwoSecondsAndFadesOutWithoutTakingClicks)
{
    show();
    RetagToastView* toast = controller->panel();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->content().name, u"Build"_s);
    EXPECT_EQ(toast->content().timeText, DashFormat::sessionDuration(1500, DurationStyle::natural));
    // The toast is shown at zero opacity, which is where the fade-in starts.
    EXPECT_DOUBLE_EQ(toast->opacity(), 0);
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
    // Right edge at 1444, 4 past the free area's right edge; top at 21, 4 above the free area's
    // top of 25.
    EXPECT_EQ(toast->geometry().topLeft(), QPoint(1440 + 4 - toast->width(), 25 - 4));

    // About halfway through the 0.22 s fade-in, so the opacity lies strictly between 0.2 and 0.8.
    clock.advanceInFrames(0.11);
    EXPECT_GT(toast->opacity(), 0.2);
    EXPECT_LT(toast->opacity(), 0.8);
    // Frames come every sixtieth of a second: the one after 0.22 s ends the fade.
    clock.advanceInFrames(0.11 + MotionClock::frameInterval);
    EXPECT_DOUBLE_EQ(toast->opacity(), 1);

    // The total elapsed time comes to 1.95 s, which is 0.05 s short of the two-second hold, so the
    // toast is still opaque and its dismissal is still pending.
    clock.advanceInFrames(2.0 - 0.22 - MotionClock::frameInterval - 0.05);
    EXPECT_DOUBLE_EQ(toast->opacity(), 1);
    EXPECT_TRUE(controller->isDismissPending());
    // This reaches 2.0 s, so the dismissal is no longer pending and no glide has started.
    clock.advanceInFrames(0.05);
    EXPECT_FALSE(controller->isDismissPending());
    EXPECT_FALSE(controller->isRepositioning());
    // 0.2 s into the fade-out the toast is dimmer but still shown. After 0.15 s plus one more
    // frame, the panel is gone and no toast is visible.
    clock.advanceInFrames(0.2);
    EXPECT_LT(toast->opacity(), 1);
    EXPECT_TRUE(toast->isVisible());
    clock.advanceInFrames(0.15 + MotionClock::frameInterval);
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(visibleToasts(), 0);
}

TEST_F(RetagToastControllerTest, ANewToastReplacesTheOldAtOnceAndStaysAFullTwoSeconds)
{
    show(u"Build"_s);
    QPointer<RetagToastView> first = controller->panel();
    // The first toast is 1.5 s into its hold. The second must get its own full two seconds, not
    // the 0.5 s the first had left.
    clock.advanceInFrames(1.5);
    show(u"Write"_s);
    QPointer<RetagToastView> second = controller->panel();
    ASSERT_NE(second, first);
    // Either the first toast is already deleted or it is hidden at once, with no fade shared
    // between the two.
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_EQ(visibleToasts(), 1);

    // 1.9 s after the second show, which is past the end of the first toast's hold, the second is
    // still fully opaque.
    clock.advanceInFrames(1.9);
    EXPECT_DOUBLE_EQ(second->opacity(), 1);
    EXPECT_TRUE(controller->isDismissPending());
    // 2.01 s after the second show its own dismissal has fired and it is fading.
    clock.advanceInFrames(0.11);
    EXPECT_FALSE(controller->isDismissPending());
    EXPECT_TRUE(second->isFading());
}

TEST_F(RetagToastControllerTest, TheOldFadeNeverTakesAwayANewerToast)
{
    show(u"Build"_s);
    QPointer<RetagToastView> first = controller->panel();
    // 2.1 s in, so the first toast's two seconds are over and it has begun to fade.
    clock.advanceInFrames(2.1);
    ASSERT_TRUE(first->isFading());
    show(u"Write"_s);
    QPointer<RetagToastView> second = controller->panel();
    EXPECT_FALSE(first && first->isVisible());
    // Past the moment the first fade would have ended.
    clock.advanceInFrames(0.5);
    // Delivers the deferred deletes, so the replaced first toast is actually freed and its
    // QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(controller->panel(), second.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_DOUBLE_EQ(second->opacity(), 1);
}

TEST_F(RetagToastControllerTest, GlidesBelowACardThatOpensAndBackUpWhenItCloses)
{
    show();
    RetagToastView* toast = controller->panel();
    // 21 on this screen; used at the end to check that the toast returns to it.
    const int defaultTop = toast->y();
    // A stop card opens at the top right while the toast is up.
    cards = { QRect(1440 - 12 - 392, 25 + 10, 392, 300) };
    // 0.25 s is long enough for a position check to start a glide. The target top is the card's
    // bottom, 335, less 12, which gives 323.
    clock.advanceInFrames(0.25);
    EXPECT_TRUE(toast->isGliding());
    EXPECT_EQ(toast->targetPosition().y(), 25 + 10 + 300 - 12);
    // The glide lasts 0.18 s, and one more frame lands it exactly on the target.
    clock.advanceInFrames(0.18 + MotionClock::frameInterval);
    EXPECT_EQ(toast->y(), 25 + 10 + 300 - 12);
    EXPECT_FALSE(toast->isGliding());

    // A tick that finds it in place leaves it alone.
    clock.advanceInFrames(0.25);
    EXPECT_FALSE(toast->isGliding());

    cards.clear();
    // One more check interval plus a full glide brings the toast back to the default top.
    clock.advanceInFrames(0.25 + 0.18 + MotionClock::frameInterval);
    EXPECT_EQ(toast->y(), defaultTop);
}

TEST_F(RetagToastControllerTest, AToastShownWhileACardIsUpStartsBelowIt)
{
    // This card's bottom is at 235, so the toast starts at 223 with no glide.
    cards = { QRect(1440 - 12 - 312, 25 + 10, 312, 200) };
    show();
    EXPECT_EQ(controller->panel()->y(), 25 + 10 + 200 - 12);
}

TEST_F(RetagToastControllerTest, WithoutAScreenTheOldToastGoesAndNothingShows)
{
    show();
    QPointer<RetagToastView> first = controller->panel();
    // From here on the screen lambda returns no screen.
    screen.reset();
    show(u"Write"_s);
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(visibleToasts(), 0);
    EXPECT_FALSE(controller->isDismissPending());
    // Three seconds is longer than a toast's whole life, and nothing reappears in that time.
    clock.advanceInFrames(3);
    EXPECT_EQ(visibleToasts(), 0);
}

TEST_F(RetagToastControllerTest, UnderReduceMotionItAppearsAndGoesWithoutFading)
{
    // With reduced motion, the toast appears at full opacity at once.
    clock.reducesMotion = true;
    show();
    RetagToastView* toast = controller->panel();
    EXPECT_DOUBLE_EQ(toast->opacity(), 1);
    // A single plain two-second step removes the toast without any fade-out time.
    clock.advance(2.0);
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(visibleToasts(), 0);
}

TEST(RetagToastView, DrawsTheCapsuleInsideItsMarginAndTheNameAsPlainText)
{
    // The name contains HTML tags, which must be neither rendered nor stripped.
    const RetagToastContent content { u"<b>Build</b>"_s, QColor(0x34, 0xC7, 0x59), u"25m"_s };
    const QSizeF size = retagToastSize(content);
    const RetagToastContent shorter { u"B"_s, QColor(0x34, 0xC7, 0x59), u"25m"_s };
    // Markup is measured as the characters it is.
    EXPECT_GT(size.width(), retagToastSize(shorter).width() + 50);

    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintRetagToast(painter, QRectF(QPointF(), size), content);
    painter.end();
    // Clear at the corners of the margin, the capsule's dark fill just inside it.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    const QColor fill = image.pixelColor(int(size.width() / 2), 20 + 2);
    EXPECT_GT(fill.alphaF(), 0.9);
    EXPECT_LT(fill.lightnessF(), 0.3);
}
