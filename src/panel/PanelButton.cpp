#include "panel/PanelButton.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

namespace forvale {

namespace {

constexpr qreal accentWidth = 2;
constexpr qreal lightWidth = 1;

} // namespace

void paintPanelFocusRing(QPainter& painter, const QPainterPath& shape)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Half of a stroke centred on the edge falls outside; clipped to the shape, only the inner half is left.
    painter.setClipPath(shape, Qt::IntersectClip);
    // The light line, then the accent over its outer part: the light one shows just inside the accent.
    painter.setPen(QPen(DarkUI::white(0.85), 2 * (accentWidth + lightWidth)));
    painter.drawPath(shape);
    painter.setPen(QPen(withOpacity(DarkUI::accent(), 0.92), 2 * accentWidth));
    painter.drawPath(shape);
    painter.restore();
}

PanelButton::PanelButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void PanelButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    update();
}

QPainterPath PanelButton::hitShape() const
{
    QPainterPath path;
    path.addRect(QRectF(rect()));
    return path;
}

bool PanelButton::event(QEvent* event)
{
    const bool handled = QAbstractButton::event(event);
    // Over whatever the button drew of itself, so no subclass has to remember the ring.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter painter(this);
        paintPanelFocusRing(painter, hitShape());
    }
    return handled;
}

bool PanelButton::hitButton(const QPoint& pos) const
{
    return hitShape().contains(QPointF(pos));
}

void PanelButton::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PanelButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void PanelButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void PanelButton::hideEvent(QHideEvent* event)
{
    // The pointer is not over a hidden button, and no leave event may follow once the panel is ordered out.
    setHovering(false);
    QAbstractButton::hideEvent(event);
}

} // namespace forvale
