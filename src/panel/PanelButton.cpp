#include "panel/PanelButton.h"

#include <QEnterEvent>

namespace forvale {

PanelButton::PanelButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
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

bool PanelButton::hitButton(const QPoint& pos) const
{
    return hitShape().contains(QPointF(pos));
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
