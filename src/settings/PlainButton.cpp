/*
 * Paints a chrome-free button in one of two modes: a symbol when m_symbol is set, text otherwise.
 * The two factories set that mode, and sizeHint and paintEvent both branch on it. Hover state
 * tracked by the enter and leave events brightens the colour, and Return is routed through
 * clickOnReturn.
 */
#include "settings/PlainButton.h"

#include "kit/ButtonKeys.h"
#include "kit/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

PlainButton::PlainButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Focus arrives by Tab only; a mouse click does not take focus.
    setFocusPolicy(Qt::TabFocus);
    // A fixed size policy keeps layouts at exactly sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlainButton* PlainButton::withText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* button = new PlainButton(parent);
    button->setFont(font);
    button->setText(text);
    // Text buttons reuse their text as the accessible name; symbol buttons get none here.
    button->setAccessibleName(text);
    button->m_color = color;
    return button;
}

PlainButton* PlainButton::withSymbol(
    const QString& name, qreal fontSize, int side, const QColor& color, QWidget* parent)
{
    auto* button = new PlainButton(parent);
    button->m_symbol = name;
    button->m_symbolSize = fontSize;
    button->m_side = side;
    button->m_color = color;
    return button;
}

QSize PlainButton::sizeHint() const
{
    if (!m_symbol.isEmpty())
        return { m_side, m_side };
    const QFontMetricsF metrics(font());
    // Each metric is rounded up, so an advance of 73.2 gives a width of 74 and the text is never
    // clipped.
    return { int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())) };
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    if (m_hovering && isEnabled())
        color.setAlphaF(std::min<float>(1.0f, color.alphaF() + 0.1f));
    if (!m_symbol.isEmpty()) {
        Symbols::paint(painter, m_symbol, QRectF(rect()).center(), m_symbolSize, color, QFont::DemiBold);
        return;
    }
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void PlainButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlainButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PlainButton::keyPressEvent(QKeyEvent* event)
{
    // Keys that clickOnReturn does not handle fall through to the base class.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
