#include "wrapped/WrappedGlass.h"

#include "wrapped/WrappedSurfaces.h"

#include <QPainter>

namespace forvale {

WrappedGlass::WrappedGlass(std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(std::move(tint))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void WrappedGlass::setTint(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

void WrappedGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWrappedGlass(painter, QRectF(rect()), m_tint);
}

} // namespace forvale
