#include "platform/linux/QtStatusItem.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace forvale;

TEST(QtStatusItem, TintsATemplateImageKeepingItsShape)
{
    QImage shape(4, 2, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(2);
    shape.fill(Qt::transparent);
    shape.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    shape.setPixelColor(1, 0, QColor(0, 0, 0, 128));

    const QImage tinted = QtStatusItem::tinted(shape, QColor(240, 240, 240));
    EXPECT_EQ(tinted.size(), shape.size());
    EXPECT_EQ(tinted.devicePixelRatio(), 2);
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(240, 240, 240, 255));
    EXPECT_NEAR(tinted.pixelColor(1, 0).alpha(), 128, 1);
    EXPECT_NEAR(tinted.pixelColor(1, 0).red(), 240, 2);
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 0);
}

// Without a tray (as under the offscreen platform) the item still takes every call.
TEST(QtStatusItem, WorksWithoutATray)
{
    QtStatusItem item;
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    item.setImage(image, true);
    item.setToolTip(QStringLiteral("Forvale"));
    item.setVisible(true);
    item.setHighlighted(true);
    EXPECT_FALSE(item.isOccluded());
    if (!item.isAvailable()) {
        EXPECT_TRUE(item.geometry().isEmpty());
    }
    item.setVisible(false);
}
