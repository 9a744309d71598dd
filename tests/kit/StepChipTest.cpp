#include "kit/DarkUI.h"
#include "kit/StepChip.h"

#include "KitTestSupport.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

void hover(StepChip& chip, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&chip, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&chip, &leave);
    }
}

} // namespace

TEST(StepChip, LookFollowsEnabledAndHover)
{
    using DarkUI::white;
    struct Case {
        bool enabled, hovering;
        QColor text, capsule;
    };
    const Case cases[] = {
        { true, true, white(0.95), white(0.14) },
        { true, false, white(0.75), white(0.07) },
        { false, true, white(0.30), white(0.07) },
        { false, false, white(0.30), white(0.07) },
    };
    for (const Case& c : cases) {
        const StepChipLook look = stepChipLook(c.enabled, c.hovering);
        EXPECT_TRUE(test::sameColor(look.text, c.text)) << c.enabled << c.hovering;
        EXPECT_TRUE(test::sameColor(look.capsule, c.capsule)) << c.enabled << c.hovering;
    }
}

TEST(StepChip, IsAtLeastTwentySixByTwentyTwoAndWidensForLongLabels)
{
    StepChip plus(QStringLiteral("+5"));
    EXPECT_GE(plus.sizeHint().width(), 26);
    EXPECT_GE(plus.sizeHint().height(), 22);
    StepChip longer(QStringLiteral("+120 minutes"));
    EXPECT_GT(longer.sizeHint().width(), 26);
    EXPECT_EQ(longer.sizeHint().height(), plus.sizeHint().height());
}

TEST(StepChip, HoverBrightensAndADisabledChipIgnoresClicksAndStaysDim)
{
    StepChip chip(QStringLiteral("\u22125"));
    chip.resize(chip.sizeHint());
    chip.show();
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);

    hover(chip, true);
    EXPECT_TRUE(chip.isHovering());
    EXPECT_TRUE(test::sameColor(chip.currentLook().text, DarkUI::white(0.95)));
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(clicked.count(), 1);
    hover(chip, false);
    EXPECT_TRUE(test::sameColor(chip.currentLook().capsule, DarkUI::white(0.07)));

    chip.setEnabled(false);
    hover(chip, true);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(test::sameColor(chip.currentLook().text, DarkUI::white(0.30)));
    EXPECT_TRUE(test::sameColor(chip.currentLook().capsule, DarkUI::white(0.07)));
}
