#include "kit/Symbols.h"

#include "KitTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Every symbol name the interface uses.
const QStringList usedNames = {
    QStringLiteral("xmark"),
    QStringLiteral("xmark.circle.fill"),
    QStringLiteral("checkmark"),
    QStringLiteral("checkmark.circle.fill"),
    QStringLiteral("plus"),
    QStringLiteral("chevron.up.chevron.down"),
    QStringLiteral("chevron.left"),
    QStringLiteral("chevron.right"),
    QStringLiteral("arrow.right"),
    QStringLiteral("exclamationmark.triangle.fill"),
    QStringLiteral("lock.fill"),
    QStringLiteral("doc.on.doc"),
    QStringLiteral("pencil"),
    QStringLiteral("sparkles"),
    QStringLiteral("trophy.fill"),
    QStringLiteral("bolt.fill"),
    QStringLiteral("calendar"),
    QStringLiteral("timer"),
    QStringLiteral("sunrise.fill"),
    QStringLiteral("sunset.fill"),
    QStringLiteral("moon.fill"),
    QStringLiteral("moon.stars.fill"),
    QStringLiteral("water.waves"),
    QStringLiteral("square.grid.2x2.fill"),
    QStringLiteral("infinity"),
    QStringLiteral("scope"),
    QStringLiteral("circle.hexagongrid.fill"),
    QStringLiteral("hammer.fill"),
    QStringLiteral("wifi"),
    QStringLiteral("battery.75"),
    QStringLiteral("play.fill"),
    QStringLiteral("stop.fill"),
};

int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    return count;
}

QImage draw(const QString& name, int side, QFont::Weight weight = QFont::Normal)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, name, QRectF(0, 0, side, side), Qt::white, weight);
    return image;
}

QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

} // namespace

TEST(Symbols, EveryNameTheInterfaceUsesHasAShapeInsideTheDesignBox)
{
    for (const QString& name : usedNames) {
        ASSERT_TRUE(Symbols::contains(name)) << name.toStdString();
        const QPainterPath path = Symbols::path(name, QFont::DemiBold);
        ASSERT_FALSE(path.isEmpty()) << name.toStdString();
        const QRectF bounds = path.boundingRect();
        EXPECT_GE(bounds.left(), -0.5) << name.toStdString();
        EXPECT_GE(bounds.top(), -0.5) << name.toStdString();
        EXPECT_LE(bounds.right(), Symbols::designBox + 0.5) << name.toStdString();
        EXPECT_LE(bounds.bottom(), Symbols::designBox + 0.5) << name.toStdString();
        EXPECT_GT(inkedPixels(draw(name, 48)), 60) << name.toStdString();
    }
    EXPECT_EQ(Symbols::names().size(), usedNames.size());
}

TEST(Symbols, HeavierWeightsDrawThickerLines)
{
    for (const QString& name : { QStringLiteral("xmark"), QStringLiteral("chevron.left"), QStringLiteral("wifi") })
        EXPECT_GT(inkedPixels(draw(name, 96, QFont::Bold)), inkedPixels(draw(name, 96, QFont::Normal)) * 1.15)
            << name.toStdString();
}

TEST(Symbols, FilledSymbolsKeepTheirCutOuts)
{
    // 240 pixels for the 24-unit box: the check passes through (10.6, 15.6) and the circle is solid near its top.
    const QImage check = draw(QStringLiteral("checkmark.circle.fill"), 240);
    EXPECT_LT(check.pixelColor(106, 156).alpha(), 20);
    EXPECT_GT(check.pixelColor(120, 40).alpha(), 240);
    const QImage warning = draw(QStringLiteral("exclamationmark.triangle.fill"), 240);
    EXPECT_LT(warning.pixelColor(120, 170).alpha(), 20); // the dot
    EXPECT_GT(warning.pixelColor(120, 190).alpha(), 240);
}

TEST(Symbols, DrawsCentredInTheLargestSquareOfTheRectangle)
{
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, QStringLiteral("stop.fill"), QRectF(0, 0, 120, 40), Qt::white);
    painter.end();
    EXPECT_GT(image.pixelColor(60, 20).alpha(), 240);
    EXPECT_EQ(image.pixelColor(30, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(90, 20).alpha(), 0);

    const QRectF box = Symbols::box(QPointF(50, 50), 10);
    EXPECT_EQ(box.center(), QPointF(50, 50));
    EXPECT_DOUBLE_EQ(box.width(), 12);
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("xmark"), 10, Qt::white, QFont::Bold, 2);
    EXPECT_EQ(pixmap.size(), QSize(24, 24));
}

TEST(Symbols, UnknownNameDrawsNothingAndIsReported)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QImage image = draw(QStringLiteral("no.such.symbol"), 48);
    qInstallMessageHandler(previous);
    EXPECT_EQ(inkedPixels(image), 0);
    EXPECT_TRUE(Symbols::path(QStringLiteral("no.such.symbol")).isEmpty());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages.first().contains(QStringLiteral("no.such.symbol")));
}
