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
    // Asked at every page shown: drawn again, the whole backdrop took 17–49 ms of a turn's first frame on a scaled
    // screen.
    if (tint == m_tint)
        return;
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
