#include "panel/SwatchDot.h"

#include "kit/Color.h"

#include <QPainter>

namespace forvale {

namespace {

constexpr qreal swatchDotSize = 18;
constexpr qreal centreSize = 5;

qreal scaleFor(bool selected, bool hovering)
{
    return selected ? 1.2 : hovering ? 1.1 : 1.0;
}

} // namespace

void paintSwatchDot(QPainter& painter, const QRectF& cell, quint32 hexRGB, bool selected, bool hovering)
{
    const QPointF centre = cell.center();
    const qreal size = swatchDotSize * scaleFor(selected, hovering);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorFromHexRGB(hexRGB));
    painter.drawEllipse(centre, size / 2, size / 2);
    if (selected) {
        const qreal inner = centreSize * scaleFor(selected, hovering);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, inner / 2, inner / 2);
    }
    painter.restore();
}

SwatchDot::SwatchDot(quint32 hexRGB, QWidget* parent)
    : PanelButton(parent)
    , m_hex(hexRGB & 0xFFFFFF)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(m_hex));
    setAccessibleDescription(QStringLiteral("Not selected"));
}

void SwatchDot::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    update();
}

QString SwatchDot::accessibleLabel(quint32 hexRGB)
{
    return colorAccessibleLabel(hexRGB);
}

QPainterPath SwatchDot::hitShape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(rect()));
    return path;
}

void SwatchDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSwatchDot(painter, QRectF(rect()), m_hex, m_selected, isHovering());
}

} // namespace forvale
