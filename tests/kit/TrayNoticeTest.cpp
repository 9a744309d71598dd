#include "kit/TrayNotice.h"

#include "kit/TopRightCardPlacement.h"
#include "kit/TopRightCardSlot.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

const QRect available(0, 24, 1440, 876);
const QString title = QStringLiteral("Forvale");
const QString message = QStringLiteral("The session was saved, but its note could not be added because the disk is "
                                       "full. Your note is kept and will be added to its session once the log can "
                                       "take it.");

void closeAll()
{
    if (TrayNotice* notice = TrayNotice::current())
        notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The tray's notice stands at the bottom right of the available area, clear of where the top-right cards and the
// panel under a tray at the top go; it is a dark card with the message wrapped whole.
TEST(TrayNotice, ADarkCardAtTheBottomRightClearOfTheCards)
{
    for (const CardSurface surface : { CardSurface::translucent, CardSurface::opaque }) {
        SCOPED_TRACE(surface == CardSurface::translucent ? "over a compositor" : "without one");
        TrayNotice* notice = TrayNotice::present(title, message, surface, available);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        const QRect frame = notice->geometry();
        EXPECT_EQ(frame.right() + 1, available.right() + 1 - TrayNotice::edgeInset);
        EXPECT_EQ(frame.bottom() + 1, available.bottom() + 1 - TrayNotice::edgeInset);
        EXPECT_EQ(notice->message(), message);

        // The tallest stop card (its failure shown) at its place under a tray at the top right, and the panel.
        const QSize card(392, 320);
        EXPECT_FALSE(frame.intersects(QRect(topRightCardOrigin(available, card, std::nullopt, QRect()), card)));
        EXPECT_FALSE(frame.intersects(QRect(available.right() - 12 - 376, available.top() + 4, 376, 540)));

        QImage image(notice->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        notice->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        // In the card's margin, beside the text: the dark fill.
        EXPECT_LT(image.pixelColor(12, notice->height() / 2).lightness(), 60) << "a light notice";
        if (surface == CardSurface::opaque) {
            // Only the rounded card shows; its clear margin is cut away.
            EXPECT_FALSE(notice->mask().contains(QPoint(2, 2)));
            EXPECT_EQ(notice->mask().boundingRect(), notice->rect().adjusted(6, 6, -6, -6));
        }
        closeAll();
    }
}

// Above a tray at the bottom the panel opens where the notice stands: while the panel is up the notice stands just left
// of it, following it as it opens and closes, and it never covers the tray's icon, nor the tallest stop card in its
// place beside the panel; under a tray at the top the panel is far from it. The panel, 376 × 540, hangs 4 from its
// icon and 8 inside the area, as it opens.
TEST(TrayNotice, ClearOfThePanelTheCardsAndTheIconWhereverTheTrayIs)
{
    const int iconX = available.right() - 40;
    const auto panelUnder = [](const QRect& icon) { return QRect(1056, icon.bottom() + 5, 376, 540); };
    const auto panelAbove = [](const QRect& icon) { return QRect(1056, icon.top() - 4 - 540, 376, 540); };
    const QRect topIcon(iconX, 1, 22, 22); // the tray above the area, which leaves room for it
    const QRect bottomIcon(iconX, available.bottom() + 3, 22, 22);
    const QRect bottomIconInside(iconX, available.bottom() - 22, 22, 22); // a tray that leaves no room for itself
    const struct {
        const char* tray;
        QRect icon;
        std::optional<QRect> panel;
        bool steppedAside;
    } cases[] = {
        { "at the top, the panel up", topIcon, panelUnder(topIcon), false },
        { "at the bottom, the panel up", bottomIcon, panelAbove(bottomIcon), true },
        { "at the bottom inside the area, the panel up", bottomIconInside, panelAbove(bottomIconInside), true },
        { "at the bottom inside the area, no panel", bottomIconInside, std::nullopt, false },
        { "nowhere known, the panel at the top right", QRect(), QRect(1052, available.top() + 32, 376, 540), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        TopRightCardSlot corner;
        corner.setTrayIconArea([&] { return c.icon; });
        corner.setObstacle(c.panel);
        TrayNotice* notice = TrayNotice::present(title, message, CardSurface::translucent, available, &corner);
        ASSERT_NE(notice, nullptr);
        const QRect frame = notice->geometry();
        EXPECT_TRUE(available.contains(frame));
        EXPECT_FALSE(frame.intersects(c.icon));
        if (c.panel)
            EXPECT_FALSE(frame.intersects(*c.panel));
        const QSize card(392, 320);
        EXPECT_FALSE(frame.intersects(QRect(topRightCardOrigin(available, card, c.panel, c.icon), card)));
        if (c.steppedAside) {
            EXPECT_EQ(c.panel->left() - (frame.right() + 1), TopRightCardPlacement::obstacleGap);
        } else {
            EXPECT_EQ(frame.right() + 1, available.right() + 1 - TrayNotice::edgeInset);
        }
        closeAll();
    }

    // Up before the panel opens above a tray at the bottom: it steps aside as the panel opens, and back as it closes.
    TopRightCardSlot corner;
    corner.setTrayIconArea([&] { return bottomIcon; });
    const QPointer<TrayNotice> notice
        = TrayNotice::present(title, message, CardSurface::translucent, available, &corner);
    const QRect alone = notice->geometry();
    corner.setObstacle(panelAbove(bottomIcon));
    EXPECT_FALSE(notice->geometry().intersects(panelAbove(bottomIcon)));
    EXPECT_EQ(notice->geometry().bottom(), alone.bottom());
    corner.setObstacle(std::nullopt);
    EXPECT_EQ(notice->geometry(), alone);
    closeAll();
    EXPECT_TRUE(notice.isNull());
    corner.setObstacle(panelAbove(bottomIcon)); // nobody left to follow it
}

// A newer notice takes the place of the one up; a click closes it, and so does the time, after ten seconds.
TEST(TrayNotice, OneAtATimeClosedByAClickOrItsTime)
{
    const QPointer<TrayNotice> first
        = TrayNotice::present(title, QStringLiteral("First"), CardSurface::translucent, available);
    const QPointer<TrayNotice> second
        = TrayNotice::present(title, QStringLiteral("Second"), CardSurface::translucent, available);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(TrayNotice::current(), second.data());

    ASSERT_TRUE(second->closeTimer()->isActive());
    EXPECT_EQ(second->closeTimer()->intervalAsDuration(), TrayNotice::shownFor);
    emit second->closeTimer()->timeout({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());

    const QPointer<TrayNotice> third = TrayNotice::present(title, message, CardSurface::translucent, available);
    QTest::mouseClick(third.data(), Qt::LeftButton, {}, third->rect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(third.isNull());
    EXPECT_EQ(TrayNotice::current(), nullptr);
}
