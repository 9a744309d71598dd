#include "tracking/LocaleCalendar.h"

#include <algorithm>

namespace forvale {

LocaleCalendar::LocaleCalendar()
    : LocaleCalendar(QLocale())
{
}

LocaleCalendar::LocaleCalendar(const QLocale& locale)
    : m_firstWeekday(weekdayFromQt(locale.firstDayOfWeek()))
    , m_minimumDaysInFirstWeek(minimumDaysInFirstWeek(locale.territory()))
{
}

LocaleCalendar::LocaleCalendar(int firstWeekday, int minimumDaysInFirstWeek)
    : m_firstWeekday(std::clamp(firstWeekday, 1, 7))
    , m_minimumDaysInFirstWeek(std::clamp(minimumDaysInFirstWeek, 1, 7))
{
}

int LocaleCalendar::weekdayFromQt(Qt::DayOfWeek day)
{
    return int(day) % 7 + 1;
}

Qt::DayOfWeek LocaleCalendar::qtFromWeekday(int weekday)
{
    const int sundayFirst = std::clamp(weekday, 1, 7);
    return Qt::DayOfWeek(sundayFirst == 1 ? 7 : sundayFirst - 1);
}

int LocaleCalendar::minimumDaysInFirstWeek(QLocale::Territory territory)
{
    // The regions that number weeks the ISO way (the first week holds the year's first Thursday); the rest of
    // the world starts week 1 with the week that holds 1 January.
    using T = QLocale;
    switch (territory) {
    case T::Andorra:
    case T::Austria:
    case T::AlandIslands:
    case T::Belgium:
    case T::Bulgaria:
    case T::Switzerland:
    case T::Czechia:
    case T::Germany:
    case T::Denmark:
    case T::Estonia:
    case T::Spain:
    case T::Finland:
    case T::Fiji:
    case T::FaroeIslands:
    case T::France:
    case T::UnitedKingdom:
    case T::FrenchGuiana:
    case T::Guernsey:
    case T::Gibraltar:
    case T::Guadeloupe:
    case T::Greece:
    case T::Hungary:
    case T::Ireland:
    case T::IsleOfMan:
    case T::Iceland:
    case T::Italy:
    case T::Jersey:
    case T::Liechtenstein:
    case T::Lithuania:
    case T::Luxembourg:
    case T::Monaco:
    case T::Martinique:
    case T::Netherlands:
    case T::Norway:
    case T::Poland:
    case T::Portugal:
    case T::Reunion:
    case T::Russia:
    case T::Sweden:
    case T::SvalbardAndJanMayen:
    case T::Slovakia:
    case T::SanMarino:
    case T::VaticanCity:
        return 4;
    default:
        return 1;
    }
}

QDate LocaleCalendar::weekStart(QDate date) const
{
    const int back = (weekday(date) - m_firstWeekday + 7) % 7;
    return date.addDays(-back);
}

QDate LocaleCalendar::firstWeekStart(int year) const
{
    const QDate newYear(year, 1, 1);
    const QDate start = weekStart(newYear);
    const qint64 daysOfYearInWeek = 7 - start.daysTo(newYear);
    return daysOfYearInWeek >= m_minimumDaysInFirstWeek ? start : start.addDays(7);
}

LocaleCalendar::WeekOfYear LocaleCalendar::weekOfYear(QDate date) const
{
    int year = date.year();
    QDate first = firstWeekStart(year);
    if (date < first) {
        --year;
        first = firstWeekStart(year);
    } else {
        const QDate next = firstWeekStart(year + 1);
        if (date >= next) {
            ++year;
            first = next;
        }
    }
    return { year, int(first.daysTo(date) / 7) + 1 };
}

QDateTime LocaleCalendar::startOfDay(const QDateTime& instant)
{
    return instant.toLocalTime().date().startOfDay();
}

QDateTime LocaleCalendar::startOfWeek(const QDateTime& instant) const
{
    return weekStart(instant.toLocalTime().date()).startOfDay();
}

} // namespace forvale
