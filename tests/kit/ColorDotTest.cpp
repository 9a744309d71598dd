#include "kit/ColorDot.h"

#include "KitTestSupport.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

using namespace forvale;

// The dot keeps its diameter in a layout that offers more room, and fills a circle: the colour at the centre,
// nothing in the corners.
TEST(ColorDot, FillsACircleOfItsDiameterWhateverRoomItIsGiven)
{
    const QColor colour(0x40, 0xC8, 0xE0);
    for (const int diameter : { 6, 9 }) {
        SCOPED_TRACE(diameter);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* dot = new ColorDot(colour, diameter);
        layout->addWidget(dot);
        row.resize(200, 60);
        row.show();
        EXPECT_EQ(dot->size(), QSize(diameter, diameter));
        EXPECT_EQ(dot->color(), colour);

        QImage image(diameter, diameter, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        dot->render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // without a window background
        EXPECT_TRUE(test::pixelNear(image, diameter / 2, diameter / 2, colour));
        EXPECT_EQ(image.pixelColor(diameter / 2, diameter / 2).alpha(), 255);
        for (const QPoint corner :
            { QPoint(0, 0), QPoint(diameter - 1, 0), QPoint(0, diameter - 1), QPoint(diameter - 1, diameter - 1) })
            EXPECT_LT(image.pixelColor(corner).alpha(), 100) << corner.x() << "," << corner.y();
    }
}
