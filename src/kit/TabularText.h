#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

// Text whose digits all take the same room, so a count that changes each second ("Stop · 12:34") or a column of
// numbers does not shift. The UI font's digits are proportional and Qt offers no switch for a font's tabular
// figures here, so each digit is drawn centred in a cell as wide as the font's widest digit. Other characters keep
// their own advances. Free functions: they serve widgets and offscreen images alike.
namespace forvale::TabularText {

// The width of the widest of the ten digits in this font.
qreal digitCell(const QFont& font);
// The width of `text` drawn with equal digits.
qreal advance(const QFont& font, QStringView text);
// Draws one line of `text` in the painter's font and pen, with equal digits, aligned in `rect` (left, right or
// horizontally centred; top, bottom or vertically centred). Nothing is cut: the caller fits the text first.
void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

} // namespace forvale::TabularText
