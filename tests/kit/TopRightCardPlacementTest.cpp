#include "kit/TopRightCardPlacement.h"

#include "kit/TopRightCard.h"
#include "kit/TopRightCardSlot.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace forvale;

// A 1440 by 900 screen with a 24-pixel bar at the top, a card of 332 by 150 (usual place: x 1096, y 34) and the
// Command Center 376 wide at its own fallback corner, 12 from the right and 8 below the bar.
TEST(TopRightCardPlacement, StepsLeftOfAnObstacleOnlyWhereItCoversTheCardAndLeavesRoom)
{
    const QRect available(0, 24, 1440, 876);
    const QSize card(332, 150);
    const QRect panel(1440 - 12 - 376, 32, 376, 520);
    struct Row {
        const char* name;
        QRect available;
        std::optional<QRect> obstacle;
        QPoint origin;
    };
    const Row rows[] = {
        { "no obstacle", available, std::nullopt, { 1096, 34 } },
        { "the panel over the usual place", available, panel, { 1052 - 12 - 332, 34 } },
        { "a panel covering only a corner of the card", available, QRect(1400, 180, 40, 40), { 1400 - 12 - 332, 34 } },
        { "a window further down", available, QRect(1052, 400, 376, 300), { 1096, 34 } },
        { "a window ending just left of the card", available, QRect(700, 34, 396, 150), { 1096, 34 } },
        { "a window just below the card", available, QRect(1096, 184, 332, 100), { 1096, 34 } },
        { "a window on another screen", available, QRect(1440 + 1052, 32, 376, 520), { 1096, 34 } },
        { "exactly room for the card", available, QRect(344, 24, 1096, 300), { 0, 34 } },
        { "one pixel short of room", available, QRect(343, 24, 1097, 300), { 1096, 34 } },
        { "a screen to the right of another", QRect(1440, 0, 1920, 1080), std::nullopt, { 1440 + 1920 - 344, 10 } },
        { "the panel on a screen to the right", QRect(1440, 0, 1920, 1080), QRect(1440 + 1920 - 388, 8, 376, 520),
            { 1440 + 1920 - 388 - 12 - 332, 10 } },
        { "room measured from that screen's left edge", QRect(1440, 0, 1920, 1080), QRect(1440 + 300, 0, 1620, 300),
            { 1440 + 1920 - 344, 10 } },
    };
    // The tray's icon in the bar, away from every card.
    const QRect icon(1416, 0, 24, 24);
    for (const Row& row : rows) {
        EXPECT_EQ(topRightCardOrigin(row.available, card, row.obstacle, icon), row.origin) << row.name;
        // Whenever the card moves aside, it clears the obstacle by the gap and stays whole on the screen.
        const QRect placed(topRightCardOrigin(row.available, card, row.obstacle, icon), card);
        if (row.obstacle && placed.topLeft() != QPoint(row.available.right() + 1 - 344, row.available.y() + 10)) {
            EXPECT_EQ(row.obstacle->x() - (placed.right() + 1), 12) << row.name;
            EXPECT_TRUE(row.available.contains(placed)) << row.name;
        }
    }
}

// The card never covers the tray icon; without the icon's position it keeps clear of the top 32.
TEST(TopRightCardPlacement, KeepsOffTheTrayIcon)
{
    const QRect noBar(0, 0, 1440, 900);
    const QSize card(332, 150);
    const QRect topRightIcon(1417, 1, 22, 22);
    struct Row {
        const char* name;
        QRect icon;
        std::optional<QRect> obstacle;
        QPoint origin;
    };
    const Row rows[] = {
        { "position unknown", QRect(), std::nullopt, { 1096, 32 } },
        { "icon where the card would be: below it", topRightIcon, std::nullopt, { 1096, 23 + 10 } },
        { "icon elsewhere: the usual place", QRect(700, 876, 22, 22), std::nullopt, { 1096, 10 } },
        { "below the icon and left of the panel", topRightIcon, QRect(1056, 27, 376, 520), { 1056 - 12 - 332, 33 } },
        { "moved aside onto an icon further left: below it", QRect(900, 1, 22, 22), QRect(1056, 8, 376, 520),
            { 1056 - 12 - 332, 33 } },
    };
    for (const Row& row : rows) {
        const QPoint origin = topRightCardOrigin(noBar, card, row.obstacle, row.icon);
        EXPECT_EQ(origin, row.origin) << row.name;
        EXPECT_FALSE(QRect(origin, card).intersects(row.icon)) << row.name;
    }
}

// A card's window is deleted later than its owner lets it go, so it may outlive the slot that placed it: it then
// keeps its place clear of nothing and, when deleted, leaves the slot's memory alone.
TEST(TopRightCardPlacement, ACardOutlivesItsSlot)
{
    const QRect available(0, 24, 1440, 876);
    const QRect panel(1052, 32, 376, 520);
    auto slot = std::make_unique<TopRightCardSlot>();
    slot->setObstacle(panel);
    TopRightCard::Options options;
    options.surface = CardSurface::opaque;
    options.slot = slot.get();
    options.availableArea = [available] { return std::optional<QRect>(available); };
    const QPointer<TopRightCard> card = new TopRightCard(options);
    card->resize(card->width(), 150);
    card->place();
    const QPoint aside = topRightCardOrigin(available, card->size(), panel, QRect());
    EXPECT_EQ(card->pos(), aside);

    slot.reset();
    card->place();
    const QPoint usual = topRightCardOrigin(available, card->size(), std::nullopt, QRect());
    EXPECT_NE(usual, aside);
    EXPECT_EQ(card->pos(), usual) << "nothing to keep clear of once the slot is gone";
    card->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}

// Qt may hold a card's native window somewhere other than the widget: a window manager that had just framed it
// reported it at its frame's origin. Whatever then changes the card's size or its obstacle, the window stands where
// the card belongs for its new size, never where that report put it (a card growing to show a failed save used to go
// to the top left corner and stay there).
TEST(TopRightCardPlacement, ACardHoldsItsPlaceThroughEveryChangeOfSizeAndObstacle)
{
    const QRect available(0, 24, 1440, 876);
    const QRect panel(1052, 32, 376, 520);
    const QString oneLine = QStringLiteral("One line");
    const QString threeLines = QStringLiteral("One line\nand another\nand a third");
    struct Change {
        const char* name;
        QString text; // the content's text after the change
        std::optional<QRect> obstacle; // the obstacle after the change
        bool obstacleCameAndWent = false; // before the change
    };
    const Change changes[] = {
        { "content grows", threeLines, std::nullopt },
        { "content grows after the obstacle came and went", threeLines, std::nullopt, true },
        { "content grows beside the obstacle", threeLines, panel },
        { "content shrinks", oneLine, std::nullopt },
        { "the obstacle comes", QString(), panel },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TopRightCardSlot slot;
        TopRightCard::Options options;
        options.slot = &slot;
        options.availableArea = [available] { return std::optional<QRect>(available); };
        TopRightCard card(options);
        auto* content = new QLabel(change.text == oneLine ? threeLines : oneLine, &card);
        content->setWordWrap(true);
        card.contentLayout()->addWidget(content);
        ASSERT_TRUE(card.present());
        test::processEvents();
        if (change.obstacleCameAndWent) {
            slot.setObstacle(panel);
            slot.setObstacle(std::nullopt);
        }

        // The window system's report, not yet heard by the widget.
        card.windowHandle()->setPosition(0, 0);
        if (!change.text.isEmpty()) {
            content->setText(change.text);
            QCoreApplication::sendPostedEvents(&card, QEvent::LayoutRequest);
        }
        slot.setObstacle(change.obstacle);
        test::processEvents();

        const QSize size(card.width(), card.heightForWidth(card.width()));
        const QRect expected(topRightCardOrigin(available, size, change.obstacle, QRect()), size);
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        EXPECT_EQ(text(card.geometry()), text(expected));
        EXPECT_EQ(text(card.windowHandle()->geometry()), text(expected));
    }
}
