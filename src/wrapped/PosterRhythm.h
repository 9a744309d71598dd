#pragma once

#include "recap/WrappedPeriod.h"
#include "tracking/LocaleCalendar.h"
#include "wrapped/RhythmShape.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace forvale {

// The poster's day picture and its faint dots, drawn by painter functions so the recap page and the exported image
// show the same thing.
namespace PosterRhythm {

struct Values {
    WrappedPeriod period = WrappedPeriod::week;
    RhythmShape::DayHours dayHours;
    RhythmShape::DayColors dayColors;
    QList<int> activeYears;
    QColor accent;
    LocaleCalendar calendar;
    QDate today;
};

// The all-time picture's month labels' room before its first column of tiles (at 22), a little apart from it.
inline constexpr qreal monthLabelWidth = 21;

// The week strip is 178 × 36, the month 116 wide and 14 a row with 3 between rows, all time 287 × 101.6.
QSizeF size(const Values& values);
// The year the all-time picture shows: the newest active year, as the rhythm page opens on, else today's.
int year(const Values& values);
// Drawn with its top left at `origin`.
void paint(QPainter& painter, const QPointF& origin, const Values& values);
// One tile: the future's faint fill, an empty tile, or lit by the day's intensity in its colour (else `accent`).
void paintTile(QPainter& painter, const QRectF& rect, qreal radius, const GridDay& day, const QColor& accent);

} // namespace PosterRhythm

namespace PosterDots {

inline constexpr int dotCount = 42;

struct Dot {
    QPointF centre;
    qreal radius = 0;
    QColor color;
};
// The 42 dots over a frame of `size`, at fixed places along a low-discrepancy sequence; none without colours.
QList<Dot> dots(const QSizeF& size, const QList<QColor>& colors);
void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors);

} // namespace PosterDots

} // namespace forvale
