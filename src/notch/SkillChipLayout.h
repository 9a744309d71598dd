#pragma once

#include "tracking/Skill.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace forvale {

// The flow of the capsule's skill chips: chips in the skills' order, left to right, wrapping to a new row when the
// next chip would cross the widest row allowed. Frames are in the grid's coordinates, origin at its top left.
struct SkillChipLayout {
    struct Item {
        Skill skill;
        QRectF frame;
    };

    static constexpr qreal chipHeight = 24;
    static constexpr qreal hGap = 6; // between chips of a row
    static constexpr qreal vGap = 6; // between rows
    // Room around the name: the dot's inset (10) and width with its gap (13) on the left, 10 plus 3 on the right.
    static constexpr qreal chipPadding = 36;
    static constexpr qreal dotLeft = 10;
    static constexpr qreal nameLeft = 23;

    QList<Item> items;
    QSizeF size; // widest right edge by the rows' height; (0, 0) without items

    // The font chip names are measured in (and shown in when not highlighted): 11 medium.
    static QFont font();
    // A chip as wide as its name's text width rounded up to a whole point, plus the padding.
    static qreal chipWidth(qreal textWidth);
    static qreal chipWidth(const Skill& skill);

    // Lays out one chip per skill, measuring the names.
    static SkillChipLayout compute(const QList<Skill>& skills, qreal maxRowWidth);
    // The flow itself, for chips of known widths (one width per skill). A chip wider than the limit gets a row of
    // its own and is not squeezed; a chip that ends exactly on the limit stays in its row.
    static SkillChipLayout flow(const QList<Skill>& skills, const QList<qreal>& widths, qreal maxRowWidth);
};

} // namespace forvale
