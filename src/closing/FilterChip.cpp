/*
 * Paints a filter chip: an optional tinted dot, then the title, over the kit's glass chip
 * background. The background follows the selection and hover state. Its fixed size comes from the
 * font metrics and padding. A click, or Return through the kit helper, runs the stored action.
 */
#include "closing/FilterChip.h"

#include "kit/ButtonKeys.h"
#include "kit/DarkUI.h"
#include "kit/Surfaces.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

QFont chipFont()
{
    return DarkUI::font(12, QFont::Medium);
}

} // namespace

FilterChip::FilterChip(
    const QString& title, const QColor& tint, bool dotted, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_tint(tint)
    , m_dotted(dotted)
    , m_selected(selected)
    , m_action(std::move(action))
{
    setFont(chipFont());
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The action may delete this chip by rebuilding its row, so a copy of the function is run; it
    // stays alive even if the member goes away mid-call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the row this chip sits in.
        const std::function<void()> run = m_action;
        if (run)
            run();
    });
}

void FilterChip::setDotted(bool dotted)
{
    if (dotted == m_dotted)
        return;
    m_dotted = dotted;
    // The dot changes the width hint, so the layout is told as well as a repaint asked for;
    // setSelected only repaints, as its size stays the same.
    updateGeometry();
    update();
}

void FilterChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

std::optional<QColor> FilterChip::selectedTint() const
{
    return m_selected ? std::optional<QColor>(m_tint) : std::nullopt;
}

QColor FilterChip::titleColor() const
{
    return DarkUI::white(m_selected ? 0.95 : 0.6);
}

QSize FilterChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // With a 40-point title: 2 × 11 + 40 = 62 wide, and 74 when dotted (+6 dot +6 spacing). The
    // height is 12 plus the larger of the font height and 6, each rounded up.
    qreal width = 2 * horizontalPadding + metrics.horizontalAdvance(m_title);
    if (m_dotted)
        width += dotDiameter + spacing;
    const qreal height = 2 * verticalPadding + std::max(metrics.height(), dotDiameter);
    return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)) };
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    paintGlassChipBackground(painter, bounds, selectedTint(), m_hovering);
    qreal x = horizontalPadding;
    if (m_dotted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint);
        painter.drawEllipse(QRectF(x, bounds.center().y() - dotDiameter / 2, dotDiameter, dotDiameter));
        // The title starts after the dot and its spacing when dotted, otherwise right at the
        // padding.
        x += dotDiameter + spacing;
    }
    painter.setFont(font());
    painter.setPen(titleColor());
    painter.drawText(QRectF(x, 0, bounds.width() - x - horizontalPadding + 1, bounds.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

void FilterChip::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilterChip::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FilterChip::keyPressEvent(QKeyEvent* event)
{
    // Return is handled by the kit helper; any other key goes to the base class, which clicks on
    // Space.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
