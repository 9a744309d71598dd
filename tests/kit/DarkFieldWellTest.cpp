#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkUI.h"

#include "KitTestSupport.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace forvale;

TEST(DarkFieldWell, LooksForFocusedAndUnfocused)
{
    const QColor skill = colorFromHexRGB(0x30D158);
    const DarkFieldWellLook off = darkFieldWellLook(false);
    EXPECT_TRUE(test::sameColor(off.fill, DarkUI::black(0.20)));
    EXPECT_TRUE(test::sameColor(off.ring, DarkUI::white(0.13)));
    EXPECT_DOUBLE_EQ(off.ringWidth, 1.0);
    EXPECT_EQ(off.glow.alpha(), 0);

    const DarkFieldWellLook on = darkFieldWellLook(true, skill);
    EXPECT_TRUE(test::sameColor(on.fill, DarkUI::black(0.28)));
    EXPECT_TRUE(test::sameColor(on.ring, withOpacity(skill, 0.92)));
    EXPECT_DOUBLE_EQ(on.ringWidth, 1.5);
    // The glow always uses the kit's accent, whatever colours the ring.
    EXPECT_TRUE(test::sameColor(on.glow, withOpacity(DarkUI::accent(), 0.16)));
}

TEST(DarkFieldWell, DefaultsToHeightThirtySixAndTheKitAccentAndStylesTheField)
{
    auto* field = new QLineEdit;
    DarkFieldWell well(field);
    EXPECT_DOUBLE_EQ(well.minHeight(), 36);
    EXPECT_EQ(well.minimumHeight(), 36);
    EXPECT_EQ(well.accent(), DarkUI::accent());
    EXPECT_EQ(field->parentWidget(), &well);
    EXPECT_FALSE(field->hasFrame());
    EXPECT_DOUBLE_EQ(field->font().pointSizeF(), DarkUI::font(13).pointSizeF());
    EXPECT_TRUE(test::sameColor(field->palette().color(QPalette::Text), DarkUI::white(0.96)));
    EXPECT_EQ(well.layout()->contentsMargins(), QMargins(11, 8, 11, 8));

    auto* notes = new QPlainTextEdit;
    DarkFieldWell tall(notes, 44);
    EXPECT_EQ(tall.minimumHeight(), 44);
    EXPECT_EQ(notes->frameShape(), QFrame::NoFrame);
}

// A one-line field is as tall as its text and the well's padding, or the well's minimum when that is more: the
// style's own field, padded for a bezel, made every well at least 38 high.
TEST(DarkFieldWell, AOneLineWellIsItsTextsLinePaddedOrItsMinimum)
{
    const int padded = int(std::ceil(QFontMetricsF(darkFieldFont()).height())) + 16;
    ASSERT_LT(padded, 36);
    for (const qreal minHeight : { 28.0, 36.0, 44.0 }) {
        auto* field = new QLineEdit;
        DarkFieldWell well(field, minHeight);
        well.resize(210, well.sizeHint().height());
        well.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(well.height(), std::max(int(minHeight), padded)) << minHeight;
        EXPECT_LE(field->height(), well.height() - 16) << minHeight;
    }
    // A larger face set afterwards still fits whole.
    auto* field = new QLineEdit;
    DarkFieldWell well(field, 28);
    field->setFont(DarkUI::font(26));
    EXPECT_GE(well.sizeHint().height(), int(std::ceil(QFontMetricsF(field->font()).height())) + 16);
}

TEST(DarkFieldWell, FollowsTheFieldsFocusEasingOutOverAHundredFortyMilliseconds)
{
    const QColor skill = colorFromHexRGB(0xFF9F0A);
    auto* field = new QLineEdit;
    DarkFieldWell well(field, 40, skill);
    EXPECT_FALSE(well.isFocused());

    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &focusIn);
    EXPECT_TRUE(well.isFocused());
    QVariantAnimation* animation = well.focusAnimation();
    EXPECT_EQ(animation->duration(), 140);
    EXPECT_EQ(animation->easingCurve(), DarkFieldWell::focusEasing());
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);

    // Ease-out: past the halfway look at half the time.
    animation->setCurrentTime(70);
    EXPECT_GT(well.focusProgress(), 0.6);
    EXPECT_LT(well.focusProgress(), 1.0);
    animation->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(well.focusProgress(), 1.0);
    EXPECT_TRUE(test::sameColor(well.currentLook().ring, withOpacity(skill, 0.92)));
    EXPECT_DOUBLE_EQ(well.currentLook().ringWidth, 1.5);

    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &focusOut);
    EXPECT_FALSE(well.isFocused());
    animation->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(well.focusProgress(), 0.0);
    EXPECT_TRUE(test::sameColor(well.currentLook().ring, DarkUI::white(0.13)));
    EXPECT_EQ(well.currentLook().glow.alpha(), 0);
}

TEST(DarkFieldWell, RendersItsFillAndRing)
{
    const QImage focused = test::render(200, 60, Qt::black,
        [](QPainter& p) { paintDarkFieldWell(p, QRectF(20, 10, 160, 40), darkFieldWellLook(true), true); });
    const QColor fill = test::over(DarkUI::black(0.28), Qt::black);
    EXPECT_TRUE(test::pixelNear(focused, 100, 30, fill, 0));
    // The 1.5 wide ring covers the first pixel row fully, in the accent at 0.92.
    EXPECT_TRUE(test::pixelNear(focused, 100, 10, test::over(withOpacity(DarkUI::accent(), 0.92), fill), 3));
    // The glow spreads outside the well.
    EXPECT_GT(focused.pixelColor(100, 7).blue(), 3);

    const QImage unfocused = test::render(200, 60, Qt::black,
        [](QPainter& p) { paintDarkFieldWell(p, QRectF(20, 10, 160, 40), darkFieldWellLook(false), true); });
    EXPECT_TRUE(test::pixelNear(unfocused, 100, 10, test::over(DarkUI::white(0.13), Qt::black)));
    EXPECT_TRUE(test::pixelNear(unfocused, 100, 7, Qt::black, 0));
}
