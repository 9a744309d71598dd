#include "kit/FocusRing.h"

#include "support/TestEnvironment.h"

#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// What the ring was asked to repaint since the last look.
class Repaints final : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

// The ring watches what it stands over: the block it is made over growing, and a block around its target moving,
// take it along without the window that owns it saying so.
TEST(FocusRing, FollowsItsBlockAndTheBlocksAroundItsTarget)
{
    QWidget content;
    content.resize(200, 120);
    auto* block = new QWidget(&content);
    block->setGeometry(10, 10, 100, 50);
    auto* control = new QWidget(block);
    control->setGeometry(5, 5, 40, 20);
    auto* ring = new FocusRing(&content, [](const QWidget& target, qreal grow) {
        QPainterPath path;
        path.addRect(QRectF(target.rect()).adjusted(-grow, -grow, grow, grow));
        return path;
    });
    ring->setTarget(control);
    ring->setShown(true);
    content.show();
    test::processEvents();

    content.resize(320, 240);
    test::processEvents();
    EXPECT_EQ(ring->geometry(), content.rect()) << "the ring stays over its whole block";

    Repaints repaints;
    ring->installEventFilter(&repaints);
    const QRect before = ring->ringPath().boundingRect().toAlignedRect();
    block->move(150, 160);
    test::processEvents();
    const QRect after = ring->ringPath().boundingRect().toAlignedRect();
    ASSERT_NE(before, after);
    EXPECT_TRUE(repaints.region.contains(before)) << "where the ring was is painted over";
    EXPECT_TRUE(repaints.region.contains(after)) << "where it is now is painted";
}
