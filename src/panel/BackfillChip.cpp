#include "panel/BackfillChip.h"

#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"
#include "panel/CommandCenterText.h"
#include "panel/PanelStyle.h"

#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal backfillChipHorizontalPadding = 8;
constexpr qreal backfillChipVerticalPadding = 3;

QFont chipFont()
{
    return PanelStyle::font(10.5, QFont::Medium);
}

} // namespace

BackfillChip::BackfillChip(int minutes, QWidget* parent)
    : PanelButton(parent)
    , m_minutes(minutes)
{
    setObjectName(QStringLiteral("backfillChip.%1").arg(minutes));
    setAccessibleName(title());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString BackfillChip::title() const
{
    return CommandCenterText::backfillChipTitle(m_minutes);
}

QSize BackfillChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    return { int(std::ceil(TabularText::advance(chipFont(), title()) + 2 * backfillChipHorizontalPadding)),
        int(std::ceil(metrics.height() + 2 * backfillChipVerticalPadding)) };
}

QPainterPath BackfillChip::hitShape() const
{
    return capsule(QRectF(rect()));
}

void BackfillChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(hitShape(), DarkUI::white(isHovering() ? 0.14 : 0.07));
    painter.setFont(chipFont());
    painter.setPen(DarkUI::white(isHovering() ? 0.95 : 0.7));
    // Monospaced digits: the chips' numbers line up as a column of equal cells.
    TabularText::draw(painter, QRectF(rect()), Qt::AlignCenter, title());
}

} // namespace forvale
