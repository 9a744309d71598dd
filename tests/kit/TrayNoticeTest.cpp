#include "kit/TrayNotice.h"

#include "kit/TopRightCardPlacement.h"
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
