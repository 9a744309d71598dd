#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The system symbols the interface names ("xmark", "play.fill", "chevron.up.chevron.down", ...), drawn by us behind
// one lookup by name. Each symbol is designed in a 24 × 24 box; line weights follow the font weight it is set in.
namespace forvale::Symbols {

inline constexpr qreal designBox = 24;

// Every name the lookup knows.
QStringList names();
bool contains(const QString& name);

// The symbol's filled outline in the 24 × 24 design box; empty for an unknown name.
QPainterPath path(const QString& name, QFont::Weight weight = QFont::Normal);

// Draws the symbol filling the largest square centred in `rect`. An unknown name draws nothing and is reported in
// debug output.
void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color,
    QFont::Weight weight = QFont::Normal);

// The square a symbol takes when set in text of the given design size, centred on `center`.
QRectF box(const QPointF& center, qreal fontSize);
// Draws the symbol as set in text of the given design size, centred on `center`.
void paint(QPainter& painter, const QString& name, const QPointF& center, qreal fontSize, const QColor& color,
    QFont::Weight weight = QFont::Normal);

// The symbol as an image for buttons and labels, at the given device pixel ratio.
QPixmap pixmap(const QString& name, qreal fontSize, const QColor& color, QFont::Weight weight = QFont::Normal,
    qreal devicePixelRatio = 1.0);

} // namespace forvale::Symbols
