#include "kit/BrandToggle.h"
#include "kit/BrandToggleStyle.h"
#include "kit/DarkUI.h"

#include "kit/KitTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace forvale;

TEST(BrandToggle, AClickAnywhereOnTheRowFlipsTheValueOnce)
{
    BrandToggle toggle(QStringLiteral("Launch at login"));
    toggle.resize(320, toggle.sizeHint().height());
    toggle.show();
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    const int midY = toggle.height() / 2;
    const QPoint onLabel = toggle.labelWidget()->geometry().center();
    const QPoint inTheGap(int(toggle.switchRect().left()) - 20, midY);
    const QPoint onSwitch = toggle.switchRect().center().toPoint();
    ASSERT_GT(inTheGap.x(), toggle.labelWidget()->geometry().right());

    bool expected = false;
    for (const QPoint& at : { onLabel, inTheGap, onSwitch }) {
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, at);
        expected = !expected;
        EXPECT_EQ(toggle.isChecked(), expected);
        EXPECT_EQ(toggle.accessibleDescription(), expected ? QStringLiteral("On") : QStringLiteral("Off"));
    }
    EXPECT_EQ(toggled.count(), 3);
}

TEST(BrandToggle, LaysOutLabelGapAndAThirtySixByTwentyTwoSwitch)
{
    BrandToggle toggle(QStringLiteral("Auto mode"), true);
    toggle.resize(toggle.minimumSizeHint().width(), toggle.sizeHint().height());
    toggle.show();
    EXPECT_EQ(toggle.switchRect().size(), QSizeF(36, 22));
    EXPECT_DOUBLE_EQ(toggle.switchRect().right(), toggle.width());
    // Label, 10, a gap of at least 8, 10, switch.
    EXPECT_GE(toggle.switchRect().left() - toggle.labelWidget()->geometry().right() - 1, 28);
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Auto mode"));
    EXPECT_EQ(toggle.accessibleDescription(), QStringLiteral("On"));
    EXPECT_DOUBLE_EQ(toggle.progress(), 1);
}

TEST(BrandToggle, EveryChangeSlidesTheKnobOverAnEaseOutOfSixteenHundredths)
{
    BrandToggle toggle(QStringLiteral("Ceremony"));
    QVariantAnimation* animation = toggle.animation();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped); // nothing moves at construction
    EXPECT_EQ(animation->duration(), 160);
    EXPECT_EQ(animation->easingCurve(), BrandToggleStyle::easing());

    toggle.setChecked(true); // a change from the owner animates too
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    animation->setCurrentTime(80);
    // Ease-out: past the middle at half time.
    EXPECT_GT(toggle.progress(), 0.6);
    EXPECT_LT(toggle.progress(), 1);
    // The accessible value follows the binding at once, not the knob.
    EXPECT_EQ(toggle.accessibleDescription(), QStringLiteral("On"));
    animation->setCurrentTime(160);
    EXPECT_DOUBLE_EQ(toggle.progress(), 1);

    // Turned back mid-way, the knob returns from where it is.
    toggle.setChecked(false);
    animation->setCurrentTime(40);
    const qreal midway = toggle.progress();
    toggle.setChecked(true);
    EXPECT_DOUBLE_EQ(animation->startValue().toReal(), midway);
}

TEST(BrandToggle, RendersTheKnobAtEachEndOverAVioletOrDimTrack)
{
    const QRectF rect(10, 10, 36, 22);
    const auto draw = [&](qreal progress) {
        return test::render(56, 42, Qt::black, [&](QPainter& p) { BrandToggleStyle::paintSwitch(p, rect, progress); });
    };
    const QImage off = draw(0);
    const QImage on = draw(1);
    // The knob is 18 across, 2 in from the end it rests at.
    EXPECT_EQ(BrandToggleStyle::knobRect(rect, 0), QRectF(12, 12, 18, 18));
    EXPECT_EQ(BrandToggleStyle::knobRect(rect, 1), QRectF(26, 12, 18, 18));
    EXPECT_TRUE(test::pixelNear(off, 21, 21, Qt::white, 3));
    EXPECT_TRUE(test::pixelNear(on, 35, 21, Qt::white, 3));
    // Where the knob is not, the track shows: white 0.14 off, violet on.
    EXPECT_TRUE(test::pixelNear(off, 39, 21, test::over(DarkUI::white(0.14), Qt::black), 3));
    EXPECT_TRUE(test::pixelNear(on, 17, 21, DarkUI::accent(), 3));
    // Only the switched-on track glows past its edge.
    EXPECT_TRUE(test::pixelNear(off, 28, 8, Qt::black, 0));
    EXPECT_GT(on.pixelColor(28, 8).blue(), 10);
}
