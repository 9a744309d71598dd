#include "kit/DarkCard.h"

#include "kit/Surfaces.h"

#include <QPainter>
#include <QVBoxLayout>

namespace forvale {

DarkCard::DarkCard(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The content sits at the top through a trailing stretch, not the layout's alignment: an aligned layout gets
    // only its size hint, so wrapped text inside would lose the height it needs at the card's width.
    m_layout->addStretch(1);
}

void DarkCard::addContent(QWidget* widget)
{
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

void DarkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkCard(painter, rect());
}

} // namespace forvale
