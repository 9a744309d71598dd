/*
 * Lays out skill chips in rows: compute measures each name in the chip font, and flow places chips
 * left to right, wrapping when the next would pass the limit, then sizes the grid.
 */
#include "notch/SkillChipLayout.h"

#include "kit/DarkUI.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace forvale {

QFont SkillChipLayout::font()
{
    return DarkUI::font(11, QFont::Medium);
}

qreal SkillChipLayout::chipWidth(qreal textWidth)
{
    // Example: a text width of 40.2 becomes 41, plus 36 padding, so 77.
    return std::ceil(textWidth) + chipPadding;
}

qreal SkillChipLayout::chipWidth(const Skill& skill)
{
    return chipWidth(QFontMetricsF(font()).horizontalAdvance(skill.name()));
}

SkillChipLayout SkillChipLayout::compute(const QList<Skill>& skills, qreal maxRowWidth)
{
    QList<qreal> widths;
    widths.reserve(skills.size());
    for (const Skill& skill : skills)
        widths.append(chipWidth(skill));
    return flow(skills, widths, maxRowWidth);
}

SkillChipLayout SkillChipLayout::flow(const QList<Skill>& skills, const QList<qreal>& widths, qreal maxRowWidth)
{
    SkillChipLayout layout;
    qreal x = 0;
    qreal right = 0;
    int row = 0;
    // Extra skills or widths beyond the shorter list are ignored.
    const qsizetype count = std::min(skills.size(), widths.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qreal width = widths[i];
        // The x > 0 test keeps a row's first chip in place even if it is wider than the limit.
        if (x > 0 && x + width > maxRowWidth) {
            ++row;
            x = 0;
        }
        layout.items.append(Item { skills[i], QRectF(x, row * (chipHeight + vGap), width, chipHeight) });
        x += width + hGap;
        // Dropping the trailing gap gives the row's true right edge.
        right = std::max(right, x - hGap);
    }
    if (!layout.items.isEmpty())
        layout.size = QSizeF(right, (row + 1) * chipHeight + row * vGap);
    else
        layout.size = QSizeF(0, 0);
    return layout;
}

} // namespace forvale
