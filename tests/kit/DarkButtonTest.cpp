#include "kit/Color.h"
#include "kit/DarkButton.h"
#include "kit/DarkUI.h"
#include "kit/StepChip.h"

#include "KitTestSupport.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;

TEST(DarkButton, StateTableGivesLabelAndFillForEveryStyle)
{
    using DarkUI::white;
    const QColor accent = DarkUI::accent(), danger = DarkUI::danger();
    struct Case {
        DarkButtonStyle style;
        bool enabled, pressed;
        QColor label, fill;
    };
    const Case cases[] = {
        { DarkButtonStyle::Primary, true, false, white(1.0), withOpacity(accent, 0.90) },
        { DarkButtonStyle::Primary, true, true, white(1.0), withOpacity(accent, 0.62) },
        { DarkButtonStyle::Primary, false, false, white(0.48), withOpacity(accent, 0.22) },
        { DarkButtonStyle::Primary, false, true, white(0.48), withOpacity(accent, 0.22) },
        { DarkButtonStyle::Secondary, true, false, white(0.88), white(0.07) },
        { DarkButtonStyle::Secondary, true, true, white(0.88), white(0.14) },
        { DarkButtonStyle::Secondary, false, false, white(0.38), white(0.03) },
        { DarkButtonStyle::Secondary, false, true, white(0.38), white(0.03) },
        { DarkButtonStyle::Danger, true, false, white(1.0), withOpacity(danger, 0.85) },
        { DarkButtonStyle::Danger, true, true, white(1.0), withOpacity(danger, 0.60) },
        { DarkButtonStyle::Danger, false, false, white(0.48), withOpacity(danger, 0.22) },
        { DarkButtonStyle::Danger, false, true, white(0.48), withOpacity(danger, 0.22) },
    };
    for (const Case& c : cases) {
        const DarkButtonLook look = darkButtonLook(c.style, c.enabled, c.pressed);
        const auto where = ::testing::Message() << int(c.style) << " enabled " << c.enabled << " pressed " << c.pressed;
        EXPECT_TRUE(test::sameColor(look.labelColor, c.label)) << where;
        EXPECT_TRUE(test::sameColor(look.fill, c.fill)) << where;
        // Only the secondary style has a border, the hairline, in every state.
        EXPECT_EQ(look.border.has_value(), c.style == DarkButtonStyle::Secondary) << where;
        if (look.border) {
            EXPECT_TRUE(test::sameColor(*look.border, white(0.08))) << where;
        }
        EXPECT_DOUBLE_EQ(look.horizontalPadding, c.style == DarkButtonStyle::Secondary ? 12 : 14) << where;
        EXPECT_DOUBLE_EQ(look.verticalPadding, 8) << where;
        EXPECT_EQ(look.font.weight(), c.style == DarkButtonStyle::Secondary ? QFont::Medium : QFont::DemiBold) << where;
        EXPECT_DOUBLE_EQ(look.font.pointSizeF(), DarkUI::font(12).pointSizeF()) << where;
    }
}

TEST(DarkButton, IsAsLargeAsItsLabelPlusPadding)
{
    DarkButton button(DarkButtonStyle::Primary, QStringLiteral("Save"));
    const QFontMetricsF metrics(DarkUI::font(12, QFont::DemiBold));
    EXPECT_NEAR(button.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("Save")) + 28, 1);
    EXPECT_NEAR(button.sizeHint().height(), metrics.height() + 16, 1);
    DarkButton secondary(DarkButtonStyle::Secondary, QStringLiteral("Save"));
    EXPECT_NEAR(secondary.sizeHint().width(), button.sizeHint().width() - 4, 2);
}

TEST(DarkButton, PressedAndDisabledLooksChangeAtOnce)
{
    DarkButton danger(DarkButtonStyle::Danger, QStringLiteral("Erase"));
    danger.resize(danger.sizeHint());
    danger.show();
    QSignalSpy clicked(&danger, &QAbstractButton::clicked);
    QTest::mousePress(&danger, Qt::LeftButton, {}, danger.rect().center());
    EXPECT_TRUE(test::sameColor(danger.currentLook().fill, withOpacity(DarkUI::danger(), 0.60)));
    QTest::mouseRelease(&danger, Qt::LeftButton, {}, danger.rect().center());
    EXPECT_TRUE(test::sameColor(danger.currentLook().fill, withOpacity(DarkUI::danger(), 0.85)));
    EXPECT_EQ(clicked.count(), 1);

    danger.setEnabled(false);
    QTest::mousePress(&danger, Qt::LeftButton, {}, danger.rect().center());
    EXPECT_TRUE(test::sameColor(danger.currentLook().fill, withOpacity(DarkUI::danger(), 0.22)));
    QTest::mouseRelease(&danger, Qt::LeftButton, {}, danger.rect().center());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(DarkButton, RendersItsFillAndIgnoresClicksOffItsRoundedCorners)
{
    DarkButton primary(DarkButtonStyle::Primary, QStringLiteral("Start"));
    primary.resize(120, 40);
    primary.show();
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    primary.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(test::pixelNear(image, 4, 20, test::over(withOpacity(DarkUI::accent(), 0.90), Qt::black)));
    EXPECT_TRUE(test::pixelNear(image, 0, 0, Qt::black, 1));

    QSignalSpy clicked(&primary, &QAbstractButton::clicked);
    QTest::mouseClick(&primary, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&primary, Qt::LeftButton, {}, QPoint(3, 20));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(DarkButton, ReturnAndEnterPressAFocusedButtonAsSpaceDoes)
{
    DarkButton button(DarkButtonStyle::Primary, QStringLiteral("Start building"));
    StepChip chip(QStringLiteral("+5"));
    for (QAbstractButton* target : { static_cast<QAbstractButton*>(&button), static_cast<QAbstractButton*>(&chip) }) {
        SCOPED_TRACE(target->metaObject()->className());
        QSignalSpy clicks(target, &QAbstractButton::clicked);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(target, Qt::Key_Space);
        EXPECT_EQ(clicks.size(), 3);
        // A held key presses once; a key with a modifier, or a disabled button, does nothing.
        QTest::keyPress(target, Qt::Key_Return);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(target, &repeat);
        QTest::keyRelease(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
        target->setEnabled(false);
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(clicks.size(), 4);
    }
}

TEST(DarkButton, LeavesReturnToTheDefaultButtonOfItsWindow)
{
    QWidget card;
    auto* other = new DarkButton(DarkButtonStyle::Secondary, QStringLiteral("Discard"), &card);
    auto* chosen = new DarkButton(DarkButtonStyle::Primary, QStringLiteral("Keep"), &card);
    chosen->setDefault(true);
    QSignalSpy otherClicks(other, &QAbstractButton::clicked);
    QSignalSpy chosenClicks(chosen, &QAbstractButton::clicked);

    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(otherClicks.size(), 0);
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(otherClicks.size(), 1);
    QTest::keyClick(chosen, Qt::Key_Return);
    EXPECT_EQ(chosenClicks.size(), 1);
}
