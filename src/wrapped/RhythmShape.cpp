/*
 * Turns hours and colours per date into GridDay cells laid out for the rhythm views. day builds
 * one cell, and weekDays, monthWeeks and yearWeeks arrange cells by the calendar's week start,
 * filling slots outside the month or year with nullopt. yearMonths gives each month a row of 31
 * slots instead. The rest supply labels (weekday names with an English fallback, right-to-left
 * isolation, font shrinking to fit), the brightness steps, and the year shown by default.
 */
#include "wrapped/RhythmShape.h"

#include <QFontMetricsF>

#include <algorithm>

namespace forvale::RhythmShape {

// A date absent from hours counts as 0 hours. Future means strictly after today, and a colour is
// set only when one is recorded for the date.
GridDay day(QDate date, const DayHours& hours, const DayColors& colors, QDate today)
{
    GridDay cell;
    cell.date = date;
    cell.hours = hours.value(date, 0);
    cell.isFuture = date > today;
    if (const auto found = colors.constFind(date); found != colors.constEnd())
        cell.color = *found;
    cell.isToday = date == today;
    return cell;
}

// Seven consecutive days from the start. A month starts on its 1st, and all time yields an empty
// list. Invalid dates are skipped, so fewer than seven may come back.
QList<GridDay> weekDays(
    WrappedPeriod period, const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today)
{
    QDate start;
    switch (period) {
    case WrappedPeriod::today:
    case WrappedPeriod::week:
        start = calendar.weekStart(today);
        break;
    case WrappedPeriod::lastWeek:
        start = calendar.weekStart(today).addDays(-7);
        break;
    case WrappedPeriod::month:
        start = QDate(today.year(), today.month(), 1);
        break;
    case WrappedPeriod::allTime:
        return {};
    }
    QList<GridDay> days;
    for (int i = 0; i < 7; ++i) {
        const QDate date = start.addDays(i);
        if (date.isValid())
            days.append(day(date, hours, colors, today));
    }
    return days;
}

// leading is the 1st's offset from the week start. With Monday first (2) and the 1st on a Thursday
// (5), (5 − 2 + 7) % 7 = 3 blank slots. The last row is padded to seven.
QList<GridWeek> monthWeeks(const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today)
{
    if (!today.isValid())
        return {};
    const QDate first(today.year(), today.month(), 1);
    const int leading = (calendar.weekday(first) - calendar.firstWeekday() + 7) % 7;
    QList<GridWeek> rows;
    GridWeek row(leading, std::nullopt);
    for (QDate date = first; date.month() == first.month() && date.isValid(); date = date.addDays(1)) {
        row.append(day(date, hours, colors, today));
        if (row.size() == 7) {
            rows.append(row);
            row.clear();
        }
    }
    if (!row.isEmpty()) {
        while (row.size() < 7)
            row.append(std::nullopt);
        rows.append(row);
    }
    return rows;
}

// Columns begin at the week start on or before January 1 and advance by seven days until they pass
// December 31. A day outside the year becomes an empty slot.
YearWeeks yearWeeks(
    int year, const DayHours& hours, const DayColors& colors, const LocaleCalendar& calendar, QDate today)
{
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    if (!first.isValid() || !last.isValid())
        return {};
    YearWeeks grid;
    for (QDate cursor = calendar.weekStart(first); cursor.isValid() && cursor <= last; cursor = cursor.addDays(7)) {
        GridWeek column;
        for (int i = 0; i < 7; ++i) {
            const QDate date = cursor.addDays(i);
            if (!date.isValid() || date.year() != year) {
                column.append(std::nullopt);
                continue;
            }
            if (date.day() == 1)
                grid.monthStarts.insert(date.month(), int(grid.weeks.size()));
            column.append(day(date, hours, colors, today));
        }
        grid.weeks.append(column);
    }
    return grid;
}

// Twelve rows of 31 slots; February in a non-leap year has 28 days followed by 3 empty slots.
QList<GridWeek> yearMonths(int year, const DayHours& hours, const DayColors& colors, QDate today)
{
    QList<GridWeek> rows;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        GridWeek row;
        for (int i = 0; i < 31; ++i) {
            if (first.isValid() && i < first.daysInMonth())
                row.append(day(first.addDays(i), hours, colors, today));
            else
                row.append(std::nullopt);
        }
        rows.append(row);
    }
    return rows;
}

QStringList headerLetters(const LocaleCalendar& calendar)
{
    QStringList letters;
    for (int i = 0; i < 7; ++i) {
        // At i = 0, this is firstWeekday itself, and the days follow in order, wrapping past
        // Saturday.
        const int weekday = (calendar.firstWeekday() - 1 + i) % 7 + 1; // 1 = Sunday
        letters << weekdayName(calendar.locale(), LocaleCalendar::qtFromWeekday(weekday), QLocale::NarrowFormat);
    }
    return letters;
}

QString weekdayName(const QLocale& locale, Qt::DayOfWeek day, QLocale::FormatType format)
{
    const QString name = locale.dayName(day, format);
    // A name that is empty, begins with a digit, or comes from the C locale is replaced by the US
    // English name.
    const bool named = !name.isEmpty() && !name.front().isDigit() && locale.language() != QLocale::C;
    return named ? name : QLocale(QLocale::English, QLocale::UnitedStates).dayName(day, format);
}

QString embeddedName(const QString& name)
{
    if (!name.isRightToLeft())
        return name;
    // Isolating the name keeps a right-to-left name's direction from reordering the text around
    // it.
    return QChar(0x2068) + name + QChar(0x2069); // first strong isolate … pop directional isolate
}

EdgeLabel edgeLabel(const QFont& font, const QString& text, qreal width)
{
    // A font set in pixels reports no positive point size, so its pixel size is shrunk instead.
    const qreal full = font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pixelSize());
    const bool pixels = font.pointSizeF() <= 0;
    QFont shown = font;
    // Down in small steps to the largest size that fits; cut at the smallest when none does.
    for (int step = 0; step <= 15; ++step) {
        const qreal size = full * (1 - 0.02 * step);
        if (pixels)
            shown.setPixelSize(std::max(1, int(size)));
        else
            shown.setPointSizeF(size);
        if (QFontMetricsF(shown).horizontalAdvance(text) <= width)
            return { shown, text };
    }
    // When no size fits, the text is cut with an ellipsis at the smallest size tried.
    return { shown, QFontMetricsF(shown).elidedText(text, Qt::ElideRight, width) };
}

double brightness(const GridDay& day)
{
    // Days under 30 seconds count as empty.
    if (day.isFuture || day.hours < 1.0 / 120)
        return 0;
    if (day.hours < 0.5)
        return 0.35;
    if (day.hours < 1)
        return 0.55;
    if (day.hours < 2)
        return 0.78;
    return 1.0;
}

int shownYear(const QList<int>& activeYears, QDate today)
{
    if (activeYears.isEmpty())
        return today.year();
    // Takes the largest year, so it does not depend on the list's order.
    return *std::max_element(activeYears.begin(), activeYears.end());
}

} // namespace forvale::RhythmShape
