/*
 * Draws one palette colour as a filled dot, ringed when selected, and reports left-clicks through
 * its callback. The editor drives the ring through `setRinged`.
 */
#include "notch/SwatchButton.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace forvale {

void paintSwatchButton(QPainter& painter, const QRectF& rect, quint32 hexRGB, bool ringed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dot;
    dot.addEllipse(rect);
    painter.fillPath(dot, colorFromHexRGB(hexRGB));
    if (ringed)
        strokePath(painter, innerStrokeEllipse(rect, 2), DarkUI::white(0.95), 2);
    painter.restore();
}

SwatchButton::SwatchButton(quint32 hexRGB, std::function<void(quint32)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_hex(hexRGB)
    , m_onPick(std::move(onPick))
{
    resize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(colorAccessibleLabel(hexRGB));
}

void SwatchButton::setRinged(bool ringed)
{
    // An unchanged state needs no repaint.
    if (m_ringed == ringed)
        return;
    m_ringed = ringed;
    update();
}

void SwatchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSwatchButton(painter, QRectF(rect()), m_hex, m_ringed);
}

void SwatchButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting every press keeps even right-clicks from falling through to the card.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A pick can close the popover and delete this swatch, so the callback and colour are copied
    // first.
    const std::function<void(quint32)> pick = m_onPick;
    const quint32 hex = m_hex;
    if (pick)
        pick(hex);
}

} // namespace forvale
