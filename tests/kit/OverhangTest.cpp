#include "kit/Overhang.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

// A 20 × 10 shape with room around it for a glow.
QWidget* glowing(const QMargins& room)
{
    auto* widget = new QWidget;
    setOverhang(widget, room);
    widget->setFixedSize(QSize(20, 10).grownBy(room));
    return widget;
}

} // namespace

TEST(Overhang, AWidgetReachesPastItsPlaceWhichTakesOnlyItsShape)
{
    const QMargins room(4, 3, 5, 6);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    QWidget* first = glowing(room);
    QWidget* second = glowing(room);
    addOverhanging(layout, first);
    addOverhanging(layout, second);
    EXPECT_EQ(first->parentWidget(), &row) << "a child of the layout's widget, as addWidget makes it";
    EXPECT_EQ(layout->sizeHint(), QSize(20 + 7 + 20, 10)) << "the layout measures the shapes alone";
    row.resize(layout->sizeHint());
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 20, 10).marginsAdded(room));
    EXPECT_EQ(second->geometry(), QRect(27, 0, 20, 10).marginsAdded(room));
    EXPECT_EQ(first->contentsRect(), QRect(QPoint(4, 3), QSize(20, 10)));
    EXPECT_EQ(overhang(first), room);
    EXPECT_EQ(overhang(&row), QMargins());

    // In a grid, at an alignment, the same.
    QWidget grid;
    auto* cells = new QGridLayout(&grid);
    cells->setContentsMargins(0, 0, 0, 0);
    QWidget* cell = glowing(room);
    addOverhanging(cells, cell, 0, 0, Qt::AlignHCenter);
    grid.resize(60, 10);
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(cell->geometry(), QRect(20, 0, 20, 10).marginsAdded(room));
}

TEST(Overhang, AShadowsReachFollowsItsBlurAndOffset)
{
    // Three standard deviations of half the radius, a point more, and the offset on its side.
    EXPECT_EQ(shadowOverhang(4, QPointF(0, 0.5)), QMargins(7, 7, 7, 8));
    EXPECT_EQ(shadowOverhang(5, QPointF(0, 1)), QMargins(9, 8, 9, 10));
    EXPECT_EQ(shadowOverhang(18), QMargins(28, 28, 28, 28));
    EXPECT_EQ(shadowOverhang(0), QMargins(1, 1, 1, 1));
}
