#pragma once

#include "recap/WrappedPeriod.h"
#include "tracking/LocaleCalendar.h"

#include <QDate>
#include <QHash>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <optional>

namespace forvale {

// One day cell of the recap's rhythm pictures. Days are calendar dates (the statistics file hours under the local
// date of a session's end), so a daylight-saving change never breaks a look-up.
struct GridDay {
    QDate date;
    double hours = 0;
    bool isFuture = false; // after today
    std::optional<quint32> color; // the day's top skill, 0xRRGGBB
    bool isToday = false;
    friend bool operator==(const GridDay&, const GridDay&) = default;
};

using GridWeek = QList<std::optional<GridDay>>; // seven slots; empty ones stand outside the month or year

// The day grids of the rhythm map and the poster, pure functions of the hours and colours per day, the calendar
// (its first weekday) and today's date, which the caller reads from its clock.
namespace RhythmShape {

using DayHours = QHash<QDate, double>;
using DayColors = QHash<QDate, quint32>;

GridDay day(QDate date, const DayHours& hours, const DayColors& colors, QDate today);

// The seven days from the start of the period's week: this week for today and this week, the week before for last
// week, the month's first seven days for this month; none for all time.
QList<GridDay> weekDays(
    WrappedPeriod period, const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today);
// The month of `today` as rows of seven slots from the calendar's first weekday, blanks before the 1st and after
// the last day.
QList<GridWeek> monthWeeks(const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today);

struct YearWeeks {
    QList<GridWeek> weeks; // columns from the week holding 1 January to the week holding 31 December
    QMap<int, int> monthStarts; // month 1 … 12 → the column of its first day
};
YearWeeks yearWeeks(
    int year, const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today);
// One row of 31 slots per month, blanks past the month's last day.
QList<GridWeek> yearMonths(int year, const DayHours& hours, const DayColors& colors, QDate today);
// The year an all-time picture shows: the newest of the years with time (in any order), else today's.
int shownYear(const QList<int>& activeYears, QDate today);

// The calendar's very short weekday names, from its first weekday.
QStringList headerLetters(const LocaleCalendar& calendar);
// A weekday's name in `locale`; in English where the locale has no day names of its own (the C locale numbers the
// days "1" to "7").
QString weekdayName(const QLocale& locale, Qt::DayOfWeek day, QLocale::FormatType format);

// A name of the locale's language set into one of our English sentences: isolated where it reads right to left,
// so the sentence keeps its own direction (its full stop at its end) and the name its own.
QString embeddedName(const QString& name);

// A label at a map's edge, measured in the font that draws it: whole in `font` where it fits `width`, else shrunk
// down to 70 % of the font's size, and cut only below that, so it never runs under the tiles beside it.
struct EdgeLabel {
    QFont font;
    QString text;
};
EdgeLabel edgeLabel(const QFont& font, const QString& text, qreal width);

// How bright a day is drawn: 0 in the future or under 30 seconds, then 0.35, 0.55 from half an hour, 0.78 from an
// hour, 1 from two hours.
double brightness(const GridDay& day);

} // namespace RhythmShape

} // namespace forvale
