/*
 * Paints the small widgets of the stop card, each one QWidget that fixes or reports its own size
 * and draws itself in paintEvent. DotRow and PartialDot draw filled circles, the latter through
 * paintPartialDot. TabularLabel sizes itself from TabularText's advance so its width follows its
 * text, and SymbolIcon takes a square sized from the symbol's box.
 */
#include "closing/StopSummaryParts.h"

#include "closing/StopSummaryView.h"
#include "kit/DarkUI.h"
#include "kit/Symbols.h"
#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace forvale {

// A negative count is held as zero, so the row draws nothing and takes no width.
DotRow::DotRow(int count, int diameter, int spacing, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_count(std::max(0, count))
    , m_diameter(diameter)
    , m_spacing(spacing)
    , m_color(color)
{
    // Count diameters plus the gaps between them: 3 dots of 7 with spacing 5 give 3*7 + 2*5 = 31
    // wide.
    setFixedSize(m_count == 0 ? 0 : m_count * m_diameter + (m_count - 1) * m_spacing, m_diameter);
    // The dots carry no accessible text of their own.
    setAccessibleName(QString());
}

void DotRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Each circle starts one diameter plus one gap right of the previous one.
    for (int i = 0; i < m_count; ++i)
        painter.drawEllipse(QRectF(i * (m_diameter + m_spacing), 0, m_diameter, m_diameter));
}

PartialDot::PartialDot(double fraction, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color)
{
    setFixedSize(11, 11);
}

void PartialDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPartialDot(painter, QRectF(rect()), m_fraction, m_color);
}

TabularLabel::TabularLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TabularLabel::setText(const QString& text)
{
    // An unchanged text skips relayout and repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint follows the text, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize TabularLabel::sizeHint() const
{
    // Both sides are rounded up, the width from the tabular advance and the height from the font's
    // line height, so the text is not clipped.
    const QFontMetricsF metrics(font());
    return { static_cast<int>(std::ceil(TabularText::advance(font(), m_text))),
        static_cast<int>(std::ceil(metrics.height())) };
}

void TabularLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    TabularText::draw(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

SymbolIcon::SymbolIcon(
    const QString& symbol, qreal fontSize, QFont::Weight weight, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_fontSize(fontSize)
    , m_weight(weight)
    , m_color(color)
{
    // The square's side is the symbol box's width at this font size, rounded up.
    const int side = static_cast<int>(std::ceil(Symbols::box(QPointF(), fontSize).width()));
    setFixedSize(side, side);
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, m_symbol, QRectF(rect()).center(), m_fontSize, m_color, m_weight);
}

} // namespace forvale
