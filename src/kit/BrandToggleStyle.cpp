/*
 * Draws the switch from one progress value, clamped to 0…1, which sets the track colour, the glow,
 * the fading border and the knob's position together. Any value an animation passes through
 * therefore draws a matching in-between switch.
 */
#include "kit/BrandToggleStyle.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Easing.h"
#include "kit/Shapes.h"

#include <QPainter>

#include <algorithm>

namespace forvale::BrandToggleStyle {

namespace {

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // Linear in each channel, alpha included, so at t = 0.5 each channel lies halfway.
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

QEasingCurve easing()
{
    return standardEaseOut();
}

QRectF knobRect(const QRectF& rect, qreal progress)
{
    const qreal t = std::clamp(progress, qreal(0), qreal(1));
    // The knob's side is the height less both insets: 22 high gives 18.
    const qreal side = std::max(qreal(0), rect.height() - 2 * knobInset);
    const qreal leftmost = rect.left() + knobInset;
    // On a switch from 0 to 36 wide, the knob runs from 2 to 16, so a progress of 0.5 puts it at
    // 9.
    const qreal rightmost = rect.right() - knobInset - side;
    return QRectF(leftmost + (rightmost - leftmost) * t, rect.top() + knobInset, side, side);
}

void paintSwitch(QPainter& painter, const QRectF& rect, qreal progress)
{
    const qreal t = std::clamp(progress, qreal(0), qreal(1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QPainterPath track = capsule(rect);
    // The glow appears only once the switch is partly on, with its alpha scaled by t.
    if (t > 0)
        paintShadow(painter, track, withOpacity(DarkUI::accent(), 0.5 * t), 5);
    painter.fillPath(track, mix(DarkUI::white(0.14), DarkUI::accent(), t));
    // The border fades as the switch turns on and is skipped when fully on.
    if (t < 1)
        strokePath(painter, innerStrokeCapsule(rect, 1), DarkUI::white(0.16 * (1 - t)), 1);

    const QRectF knob = knobRect(rect, t);
    QPainterPath circle;
    circle.addEllipse(knob);
    // The knob's shadow sits half a unit lower than the knob.
    paintShadow(painter, circle, DarkUI::black(0.25), 1, QPointF(0, 0.5));
    painter.fillPath(circle, QColor(Qt::white));
    painter.restore();
}

QString accessibleValue(bool on)
{
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}

} // namespace forvale::BrandToggleStyle
