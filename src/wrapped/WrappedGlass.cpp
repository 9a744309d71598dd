#include "wrapped/WrappedGlass.h"

#include "wrapped/WrappedSurfaces.h"

#include <QPaintEvent>
#include <QPainter>

namespace forvale {

WrappedGlass::WrappedGlass(std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void WrappedGlass::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    m_surface.invalidate();
    update();
}

void WrappedGlass::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_surface.draw(painter, size(), event->region(), devicePixelRatioF(),
        [this](QPainter& surface, const QRectF& rect) { paintWrappedGlass(surface, rect, m_tint); });
}

} // namespace forvale
