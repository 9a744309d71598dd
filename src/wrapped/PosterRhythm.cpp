/*
 * Draws the recap poster's day grid in one of three shapes chosen by the period: a strip of week
 * tiles, month weeks as rows, or a year as twelve rows of days. RhythmShape supplies the days and
 * their brightness; size reports the frame each shape fills, and paint draws it from a given
 * origin, with paintTile shading each day the same way in every shape. PosterDots scatters faint
 * coloured dots at positions fixed by their index, so every paint gives the same picture.
 */
#include "wrapped/PosterRhythm.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace PosterRhythm {

namespace {

// Row and column pitch of the all-time grid: a 7-point tile plus a 1.6 gap.
constexpr qreal yearPitch = 8.6;

} // namespace

int year(const Values& values)
{
    return RhythmShape::shownYear(values.activeYears, values.today);
}

QSizeF size(const Values& values)
{
    switch (values.period) {
    case WrappedPeriod::today:
    case WrappedPeriod::week:
    case WrappedPeriod::lastWeek:
        return QSizeF(178, 36);
    case WrappedPeriod::month: {
        // At least one row, so the height stays 14 even with no weeks; five rows give 5 × 14 + 4 ×
        // 3 = 82.
        const auto rows = std::max<qsizetype>(
            RhythmShape::monthWeeks(values.dayHours, values.dayColors, values.calendar, values.today).size(), 1);
        return QSizeF(116, qreal(rows) * 14 + qreal(rows - 1) * 3);
    }
    case WrappedPeriod::allTime:
        // 31 day columns need 22 + 30 × 8.6 + 7 = 287.
        return QSizeF(287, 12 * 7 + 11 * 1.6);
    }
    // Reached only for a period value outside the enumeration: an empty size.
    return {};
}

void paintTile(QPainter& painter, const QRectF& rect, qreal radius, const GridDay& day, const QColor& accent)
{
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    // Future days get a faint fill and no outline.
    if (day.isFuture) {
        painter.fillPath(shape, DarkUI::white(0.02));
        return;
    }
    const double intensity = RhythmShape::brightness(day);
    QPen pen;
    pen.setWidthF(0.6);
    painter.setBrush(Qt::NoBrush);
    if (intensity <= 0) {
        painter.fillPath(shape, DarkUI::white(0.05));
        pen.setColor(DarkUI::white(0.08));
    } else {
        // The day's own colour, when it has one, wins over the accent.
        const QColor base = day.color ? colorFromHexRGB(*day.color) : accent;
        QLinearGradient fill(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
        // Top lighter than bottom; both stops fade with the intensity.
        fill.setColorAt(0, withOpacity(glassLightened(base, 0.25), intensity));
        fill.setColorAt(1, withOpacity(base, intensity));
        painter.fillPath(shape, fill);
        // The outline brightens with intensity: 0.5 gives 0.18 opacity, 1 gives 0.26.
        pen.setColor(DarkUI::white(0.16 * intensity + 0.1));
    }
    painter.strokePath(shape, pen);
}

void paint(QPainter& painter, const QPointF& origin, const Values& values)
{
    // Saved and restored so the translation and render hint don't leak into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const QLocale& locale = values.calendar.locale();
    switch (values.period) {
    case WrappedPeriod::today:
    case WrappedPeriod::week:
    case WrappedPeriod::lastWeek: {
        const QList<GridDay> days
            = RhythmShape::weekDays(values.period, values.dayHours, values.dayColors, values.calendar, values.today);
        painter.setFont(DarkUI::font(8, QFont::Medium));
        for (int i = 0; i < days.size(); ++i) {
            const GridDay& day = days.at(i);
            // 22-wide tiles every 26 points: seven days end at 6 × 26 + 22 = 178, the strip's
            // width; labels sit in a 12-high box centred at 30, ending at 36.
            const QRectF tile(26.0 * i, 0, 22, 22);
            paintTile(painter, tile, 5, day, values.accent);
            painter.setPen(DarkUI::white(day.isFuture ? 0.28 : 0.50));
            painter.drawText(QRectF(tile.center().x() - 11, 30 - 6, 22, 12), Qt::AlignCenter,
                RhythmShape::weekdayName(locale, Qt::DayOfWeek(day.date.dayOfWeek()), QLocale::NarrowFormat));
        }
        break;
    }
    case WrappedPeriod::month: {
        const QList<GridWeek> weeks
            = RhythmShape::monthWeeks(values.dayHours, values.dayColors, values.calendar, values.today);
        for (int r = 0; r < weeks.size(); ++r) {
            for (int c = 0; c < weeks.at(r).size(); ++c) {
                // Empty slots are skipped, leaving gaps for days outside the month.
                if (const auto& slot = weeks.at(r).at(c))
                    paintTile(painter, QRectF(17.0 * c, 17.0 * r, 14, 14), 3.5, *slot, values.accent);
            }
        }
        break;
    }
    case WrappedPeriod::allTime: {
        const QList<GridWeek> months
            = RhythmShape::yearMonths(year(values), values.dayHours, values.dayColors, values.today);
        for (int m = 0; m < months.size(); ++m) {
            const RhythmShape::EdgeLabel label = RhythmShape::edgeLabel(
                DarkUI::font(6.5, QFont::Medium), locale.monthName(m + 1, QLocale::ShortFormat), monthLabelWidth);
            painter.setFont(label.font);
            painter.setPen(DarkUI::white(0.45));
            // Centred on its row of tiles: 3.5 is half a 7-point tile.
            painter.drawText(QRectF(0, 3.5 + yearPitch * m - 5, 22, 10), Qt::AlignLeft | Qt::AlignVCenter, label.text);
            for (int d = 0; d < months.at(m).size(); ++d) {
                if (const auto& slot = months.at(m).at(d))
                    paintTile(painter, QRectF(22 + yearPitch * d, yearPitch * m, 7, 7), 1.9, *slot, values.accent);
            }
        }
        break;
    }
    }
    painter.restore();
}

} // namespace PosterRhythm

namespace PosterDots {

namespace {

double posterRhythmFrac(double v)
{
    // The fractional part, in [0, 1) for negative values too.
    return v - std::floor(v);
}

} // namespace

QList<Dot> dots(const QSizeF& size, const QList<QColor>& colors)
{
    QList<Dot> out;
    // No colours gives no dots, and keeps the modulo below from dividing by zero.
    if (colors.isEmpty())
        return out;
    for (int i = 0; i < dotCount; ++i) {
        const double t = i;
        Dot dot;
        // Positions land between 4 % and 96 % of the frame, keeping dots off the edges; dot 0 sits
        // at 4 %, 4 %.
        dot.centre = QPointF(size.width() * (posterRhythmFrac(t * 0.754877666) * 0.92 + 0.04),
            size.height() * (posterRhythmFrac(t * 0.569840296) * 0.92 + 0.04));
        // Radii run from 0.9 to 2.4, opacities from 0.08 to 0.18; colours cycle through the list.
        dot.radius = posterRhythmFrac(t * 0.271) * 1.5 + 0.9;
        dot.color = withOpacity(colors.at(i % colors.size()), posterRhythmFrac(t * 0.437) * 0.1 + 0.08);
        out.append(dot);
    }
    return out;
}

void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Dot& dot : dots(rect.size(), colors)) {
        painter.setBrush(dot.color);
        // Dots are placed relative to the frame's size, so they are offset by its top left.
        painter.drawEllipse(dot.centre + rect.topLeft(), dot.radius, dot.radius);
    }
    painter.restore();
}

} // namespace PosterDots

} // namespace forvale
