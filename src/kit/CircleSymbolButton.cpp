#include "kit/CircleSymbolButton.h"

#include "kit/DarkUI.h"
#include "kit/Symbols.h"

#include <QPainter>

#include <cmath>

namespace forvale {

CircleSymbolButton::CircleSymbolButton(const QString& symbol, QWidget* parent)
    : QPushButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(22, 22);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // A click must not take the keyboard from the note field.
    setFocusPolicy(Qt::NoFocus);
}

void CircleSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkUI::white(isDown() ? 0.16 : 0.09));
    painter.drawEllipse(QRectF(rect()));
    Symbols::paint(painter, m_symbol, QRectF(rect()).center(), 10, DarkUI::white(0.7), QFont::Bold);
}

bool CircleSymbolButton::hitButton(const QPoint& pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= width() / 2.0;
}

} // namespace forvale
