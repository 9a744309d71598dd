#include "wrapped/WrappedCardChrome.h"

#include "wrapped/WrappedSurfaces.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

WrappedCardChrome::WrappedCardChrome(std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_content(new QVBoxLayout)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(wrappedCardPadding, wrappedCardPadding, wrappedCardPadding, wrappedCardPadding);
    frame->setSpacing(0);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    frame->addLayout(m_content);
    // Extra height goes below the content, so it starts at the top.
    frame->addStretch(1);
    // A page drawn ahead is drawn a band at a time, its surface (a page's whole size) with it.
    m_surface.setPaintedInParts(true);
}

void WrappedCardChrome::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    m_surface.invalidate();
    update();
}

void WrappedCardChrome::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_surface.draw(painter, size(), event->region(), devicePixelRatioF(),
        [this](QPainter& surface, const QRectF& rect) { paintWrappedCardChrome(surface, rect, m_tint); });
}

} // namespace forvale
