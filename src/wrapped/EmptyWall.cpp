/*
 * Draws the fixed wall of empty glass dots, either through the widget or through the static paint
 * onto any painter at an offset.
 */
#include "wrapped/EmptyWall.h"

#include "kit/Surfaces.h"

#include <QPainter>

namespace forvale {

// Centres run over x 8 … 155 and y 8 and 29, so with radius 7 every dot fits inside 163 × 37.
QList<QPointF> EmptyWall::centres()
{
    QList<QPointF> points;
    for (const qreal y : { 8.0, 29.0 }) {
        for (int i = 0; i < 8; ++i)
            points.append(QPointF(8 + 21 * i, y));
    }
    return points;
}

void EmptyWall::paint(QPainter& painter, const QPointF& origin)
{
    for (const QPointF& centre : centres())
        GlassDotPainter::drawEmpty(painter, origin + centre, dotRadius);
}

EmptyWall::EmptyWall(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(wallWidth, wallHeight);
}

void EmptyWall::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF());
}

} // namespace forvale
