/*
 * Draws a fixed-size capsule label whose size hint and painting measure the text the same way,
 * with the same font and tabular advance, so the text sits inside its padding. The tint is used
 * only when painting.
 */
#include "wrapped/WrappedTintedChip.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal paddingX = 12;
constexpr qreal paddingY = 6;

QFont chipFont()
{
    return DarkUI::font(13, QFont::DemiBold);
}

} // namespace

WrappedTintedChip::WrappedTintedChip(QString text, QColor tint, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_tint(tint)
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WrappedTintedChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // Text advance plus 12 on each side and font height plus 6 on each side, each rounded up: an
    // advance of 40 gives a width of 64.
    return QSize(int(std::ceil(TabularText::advance(chipFont(), m_text) + 2 * paddingX)),
        int(std::ceil(metrics.height() + 2 * paddingY)));
}

void WrappedTintedChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    painter.fillPath(capsule(area), withOpacity(m_tint, 0.12));
    strokePath(painter, innerStrokeCapsule(area, 1), withOpacity(m_tint, 0.25), 1);
    painter.setFont(chipFont());
    painter.setPen(DarkUI::white(0.92));
    // Drawn through the same tabular measure that sizeHint uses, so the text stays centred within
    // the padding.
    TabularText::draw(painter, area, Qt::AlignCenter, m_text);
}

} // namespace forvale
