#include "kit/Color.h"
#include "kit/DarkCard.h"
#include "kit/DarkDivider.h"
#include "kit/DarkSectionLabel.h"
#include "kit/DarkTopStrip.h"
#include "kit/DarkUI.h"
#include "kit/DarkWindowGlass.h"
#include "kit/SurfaceCache.h"

#include "KitTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace forvale;

TEST(DarkSectionLabel, ShowsItsTextUnchangedInTheCaptionFont)
{
    DarkSectionLabel label(QStringLiteral("today <b>so far</b>"));
    EXPECT_EQ(label.text(), QStringLiteral("today <b>so far</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.font().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), DarkUI::font(10).pointSizeF());
    EXPECT_NEAR(label.font().letterSpacing(), 0.8, 0.01);
    EXPECT_EQ(label.font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_TRUE(test::sameColor(label.palette().color(QPalette::WindowText), DarkUI::white(0.45)));
}

TEST(DarkCard, AddsNoPaddingSoUnpaddedContentTouchesItsEdge)
{
    DarkCard card;
    auto* content = new QLabel(QStringLiteral("Row"));
    card.addContent(content);
    card.resize(200, 80);
    card.show();
    EXPECT_EQ(card.contentLayout()->contentsMargins(), QMargins());
    EXPECT_EQ(card.contentLayout()->spacing(), 0);
    EXPECT_EQ(content->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(content->geometry().width(), 200);
}

TEST(DarkCard, GivesWrappedTextTheHeightItNeedsAtTheCardsWidth)
{
    // A narrow card in a column, as a window stacks them: the text wraps onto more lines than its size hint allows.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* card = new DarkCard;
    auto* text = new QLabel(QStringLiteral("Every word of this explanation must stay readable, however narrow the "
                                           "card that holds it becomes, because it is never cut."));
    text->setWordWrap(true);
    card->addContent(text);
    column->addWidget(card);
    column->addStretch(1);
    window.resize(160, 600);
    window.show();
    EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
    EXPECT_EQ(text->y(), 0) << "the content keeps to the top of a taller card";
}

TEST(DarkTopStrip, IsAsHighAsAskedAndHoldsItsContent)
{
    auto* search = new QLabel(QStringLiteral("search"));
    DarkTopStrip strip(46, search);
    EXPECT_EQ(strip.height(), 46);
    EXPECT_EQ(strip.content(), search);
    EXPECT_EQ(search->parentWidget(), &strip);
    DarkTopStrip empty(30);
    EXPECT_EQ(empty.minimumHeight(), 30);
    EXPECT_EQ(empty.maximumHeight(), 30);
}

TEST(DarkWindowGlass, RendersTheBackdropBehindItsChildren)
{
    QWidget window;
    window.resize(200, 200);
    auto* glass = new DarkWindowGlass(&window);
    glass->setGeometry(window.rect());
    auto* divider = new DarkDivider(glass);
    divider->setGeometry(0, 150, 200, 1);
    EXPECT_EQ(divider->minimumHeight(), 1);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor body = test::over(withOpacity(DarkUI::base(), 0.94), Qt::black);
    EXPECT_TRUE(test::pixelNear(image, 100, 180, body));
    EXPECT_TRUE(test::pixelNear(image, 100, 150, test::over(DarkUI::hairline(), body)));
}

TEST(SurfaceCache, CopiesOnlyTheExposedBoxesNotTheBoxAroundThemAndPaintsTheSurfaceOnce)
{
    SurfaceCache cache;
    const auto paintRed = [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, Qt::red); };
    const QRegion exposed = QRegion(2, 2, 4, 4) + QRegion(40, 30, 4, 4);
    for (const qreal ratio : { 1.0, 2.0 }) {
        QImage target(QSize(50, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        for (int frame = 0; frame < 2; ++frame) {
            QPainter painter(&target);
            cache.draw(painter, QSize(50, 40), exposed, ratio, paintRed);
        }
        SCOPED_TRACE(ratio);
        EXPECT_EQ(target.pixelColor(QPointF(3, 3).toPoint() * ratio), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(QPointF(41, 31).toPoint() * ratio), QColor(Qt::red));
        // Between the two boxes: inside the box around them both, but not exposed.
        EXPECT_EQ(target.pixelColor(QPointF(20, 15).toPoint() * ratio).alpha(), 0);
    }
    // Once per resolution.
    EXPECT_EQ(cache.paintCount(), 2);
}

// Painted in parts, band by band as a page drawn ahead paints it, then whole where it is first drawn: at every
// resolution, fractional ones too, the surface comes out as the one painted at once, no row left clear or painted
// twice at the bands' edges, and only what was drawn is painted before.
TEST(SurfaceCache, PaintedInPartsComesOutAsPaintedAtOnce)
{
    const QSize size(50, 41);
    const auto paint = [](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
        sheen.setColorAt(0, QColor(255, 255, 255, 60));
        sheen.setColorAt(1, QColor(90, 40, 200, 200));
        painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
        painter.setBrush(sheen);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.3, 9.3);
    };
    const auto drawn = [&](SurfaceCache& cache, qreal ratio) {
        QImage target((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        cache.draw(painter, size, QRegion(QRect(QPoint(0, 0), size)), ratio, paint);
        return target;
    };
    for (const qreal ratio : { 1.0, 1.25, 1.5, 1.75, 2.0 }) {
        SCOPED_TRACE(ratio);
        SurfaceCache atOnce;
        SurfaceCache inParts;
        inParts.setPaintedInParts(true);
        QImage scratch((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        scratch.setDevicePixelRatio(ratio);
        for (const QRect& band : { QRect(0, 0, 50, 7), QRect(0, 7, 50, 10), QRect(0, 17, 50, 12) }) {
            QPainter painter(&scratch);
            inParts.draw(painter, size, band, ratio, paint);
            EXPECT_EQ(inParts.painted(), QRegion(0, 0, size.width(), band.bottom() + 1));
        }
        EXPECT_EQ(inParts.paintCount(), 3);
        EXPECT_EQ(drawn(inParts, ratio), drawn(atOnce, ratio));
        EXPECT_EQ(inParts.painted(), QRegion(QRect(QPoint(0, 0), size)));
        EXPECT_EQ(inParts.paintCount(), 4);
        EXPECT_EQ(atOnce.paintCount(), 1);
    }
}
