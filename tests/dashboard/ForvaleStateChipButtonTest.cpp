#include "dashboard/ForvaleStateChipButton.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"

#include "kit/KitTestSupport.h"
#include "support/PooledThreads.h"

#include <QEnterEvent>
#include <QImage>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const Skill designSkill(QStringLiteral("design"), QStringLiteral("Design"), 0x30D158);

void hover(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

} // namespace

TEST(ForvaleStateChipButton, TitleSaysStopWhileHoveredElsePausedElseTheActiveStatus)
{
    struct Case {
        QString skillName;
        bool paused, hovering;
        const char* title;
    };
    const Case cases[] = {
        { QStringLiteral("Design"), false, false, "In Design mode · 12 min" },
        { QStringLiteral("Deep mode"), false, false, "In Deep mode · 12 min" },
        { QStringLiteral("Build"), false, false, "In Forvale · 12 min" },
        { QStringLiteral("Design"), true, false, "Paused · 12 min" },
        { QStringLiteral("Design"), false, true, "Stop · 12 min" },
        { QStringLiteral("Design"), true, true, "Stop · 12 min" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(forvaleStateChipTitle(c.skillName, QStringLiteral("12 min"), c.paused, c.hovering),
            QString::fromUtf8(c.title))
            << c.title;
}

TEST(ForvaleStateChipButton, HoverTurnsItIntoAStopControlAndLeavingRestoresItAtOnce)
{
    ForvaleStateChipButton chip(designSkill, QStringLiteral("4 min"), false, [] {});
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("In Design mode · 4 min. Stops the session."));
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Stop the session"));
    const QSize resting = chip.sizeHint();

    hover(chip, true);
    EXPECT_TRUE(chip.isHovering());
    EXPECT_EQ(chip.title(), QStringLiteral("Stop · 4 min"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Stop · 4 min. Stops the session."));
    // The chip keeps its size, so it cannot slip out from under the pointer.
    EXPECT_EQ(chip.sizeHint(), resting);

    hover(chip, false);
    EXPECT_EQ(chip.title(), QStringLiteral("In Design mode · 4 min"));

    chip.setValues(designSkill, QStringLiteral("5 min"), true);
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Paused · 5 min. Stops the session."));
}

TEST(ForvaleStateChipButton, AClickCallsTheActionInEveryState)
{
    int calls = 0;
    ForvaleStateChipButton chip(designSkill, QStringLiteral("1 min"), false, [&] { ++calls; });
    chip.resize(chip.sizeHint());
    const QPoint middle = chip.rect().center();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, middle);
    chip.setValues(designSkill, QStringLiteral("1 min"), true);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, middle);
    chip.setHovering(true);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, middle);
    EXPECT_EQ(calls, 3);
    // The capsule is the hit area: its rounded-off corner is not.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(calls, 3);
}

TEST(ForvaleStateChipButton, RendersTheSkillDotAtRestAndAWhiteSquareWhileHovered)
{
    const QColor green = colorFromHexRGB(designSkill.hexRGB());
    const QString title = QStringLiteral("In Design mode · 4 min");
    const QSizeF size = forvaleStateChipSize(title);
    const auto draw = [&](bool hovering) {
        return test::render(int(size.width()), int(size.height()), Qt::black,
            [&](QPainter& p) { paintForvaleStateChip(p, QRectF(QPointF(), size), green, title, hovering); });
    };
    // The mark's centre is 10 + 3.5 from the left, on the middle line.
    const int markX = 13;
    const int midY = int(size.height() / 2);
    const QImage resting = draw(false);
    EXPECT_TRUE(test::pixelNear(resting, markX, midY, green, 3));
    // The capsule is the skill's colour at 0.16 at rest and 0.26 hovered.
    EXPECT_TRUE(test::pixelNear(resting, 5, midY, test::over(withOpacity(green, 0.16), Qt::black), 3));
    const QImage hovered = draw(true);
    const QColor hoveredCapsule = test::over(withOpacity(green, 0.26), Qt::black);
    EXPECT_TRUE(test::pixelNear(hovered, markX, midY, test::over(DarkUI::white(0.92), hoveredCapsule), 3));
    EXPECT_TRUE(test::pixelNear(hovered, 5, midY, hoveredCapsule, 3));
}

namespace {

} // namespace

// While a session runs, the chip is redrawn every second with the new time, and its width follows the digits.
// Nothing but the main thread may do that work: the capsule, an antialiased fill the raster engine would spread over
// Qt's pooled threads, is drawn once per width and copied after, so once each width has been seen a window left open
// wakes no pooled thread as the seconds pass.
TEST(ForvaleStateChipButton, RepaintsForTheTimeWakeNoPooledThread)
{
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        ForvaleStateChipButton chip(designSkill, QStringLiteral("12:00"), false, [] {});
        const auto showSecond = [&](int second) {
            chip.setValues(designSkill, QStringLiteral("12:%1").arg(second % 60, 2, 10, QLatin1Char('0')), false);
            // As the dashboard's layout gives it.
            chip.resize(chip.sizeHint());
            QImage image(chip.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::black);
            chip.render(&image);
            return image;
        };
        const QImage first = showSecond(0);
        for (int second = 1; second < 60; ++second)
            showSecond(second);
        const QMap<QString, qint64> before = test::pooledThreadSwitchesAtRest();
        for (int second = 60; second < 120; ++second)
            showSecond(second);
        EXPECT_EQ(test::pooledThreadsWokenSince(before), (QMap<QString, qint64>()))
            << "a repaint for the time woke Qt's pooled threads";
        // The copied capsule is the capsule drawn in place.
        EXPECT_EQ(showSecond(0), first);
    }
}
