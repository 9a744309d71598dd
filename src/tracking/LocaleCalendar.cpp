#include "tracking/LocaleCalendar.h"

#include <algorithm>

namespace forvale {

LocaleCalendar::LocaleCalendar()
    : LocaleCalendar(QLocale())
{
}

LocaleCalendar::LocaleCalendar(const QLocale& locale, std::optional<QTimeZone> zone)
    : m_locale(locale)
    , m_zone(std::move(zone))
    , m_hourPattern(hourPattern(locale.timeFormat(QLocale::ShortFormat)))
    , m_firstWeekday(weekdayFromQt(locale.firstDayOfWeek()))
    , m_minimumDaysInFirstWeek(minimumDaysInFirstWeek(locale.territory()))
{
}

LocaleCalendar::LocaleCalendar(int firstWeekday, int minimumDaysInFirstWeek, std::optional<QTimeZone> zone)
    : m_zone(std::move(zone))
    , m_hourPattern(hourPattern(m_locale.timeFormat(QLocale::ShortFormat)))
    , m_firstWeekday(std::clamp(firstWeekday, 1, 7))
    , m_minimumDaysInFirstWeek(std::clamp(minimumDaysInFirstWeek, 1, 7))
{
}

QTimeZone LocaleCalendar::timeZone() const
{
    return m_zone ? *m_zone : QTimeZone::systemTimeZone();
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
    if (!m_zone)
        return weekStart(instant.toLocalTime().date()).startOfDay();
    return weekStart(localDate(instant)).startOfDay(*m_zone);
}

QDate LocaleCalendar::localDate(const QDateTime& instant) const
{
    return reader().date(instant);
}

QDateTime LocaleCalendar::startOfDate(QDate date) const
{
    return date.startOfDay(timeZone());
}

LocalTimeReader LocaleCalendar::reader() const
{
    return LocalTimeReader(timeZone());
}

QString LocaleCalendar::hourLabel(int hour) const
{
    // An hour that makes no time of day, or a locale without an hour field, gives the plain number.
    if (hour < 0 || hour > 23 || m_hourPattern.isEmpty())
        return QString::number(hour);
    return m_locale.toString(QTime(hour, 0), m_hourPattern).trimmed();
}

QString LocaleCalendar::hourPattern(const QString& timePattern)
{
    // Walk the pattern's fields and literals (quoted or not); drop the minute, second, millisecond and zone fields
    // together with the separator that leads into each ("h:mm AP" → "h AP", "HH 'h' mm" → "HH 'h'").
    QString pattern;
    QString pendingLiteral;
    qsizetype i = 0;
    while (i < timePattern.size()) {
        const QChar c = timePattern[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < timePattern.size()) {
                if (timePattern[end] == u'\'') {
                    if (end + 1 < timePattern.size() && timePattern[end + 1] == u'\'') {
                        end += 2; // a doubled quote inside quotes
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, timePattern.size());
            pendingLiteral += timePattern.mid(i, end - i);
            i = end;
            continue;
        }
        if (!c.isLetter()) {
            pendingLiteral += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < timePattern.size() && timePattern[end] == c)
            ++end;
        const bool dropped = c == u'm' || c == u's' || c == u'z' || c == u't';
        if (dropped) {
            // A word such as 'h' or 'Uhr' marks the hour and stays; a bare separator goes with the minutes.
            if (std::none_of(pendingLiteral.cbegin(), pendingLiteral.cend(), [](QChar ch) { return ch.isLetter(); }))
                pendingLiteral.clear();
        } else {
            pattern += pendingLiteral;
            pendingLiteral.clear();
            pattern += timePattern.mid(i, end - i);
        }
        i = end;
    }
    pattern += pendingLiteral;
    return pattern.trimmed();
}

namespace {

// Arabic-Indic digits (Arabic) or Eastern Arabic-Indic ones (Persian, Urdu, Pashto): a zero that is a dot and a
// thousands separator that is a comma.
bool writesArabicIndicDigits(const QLocale& locale)
{
    const QString zero = locale.zeroDigit();
    return zero == QStringLiteral("\u0660") || zero == QStringLiteral("\u06F0");
}

} // namespace

QString LocaleCalendar::datePartSeparator(const QLocale& locale)
{
    return writesArabicIndicDigits(locale) ? QStringLiteral("\u060C ") : QStringLiteral(" \u00B7 ");
}

QString LocaleCalendar::dateWithYear(const QLocale& locale, QDate date)
{
    const QString comma = writesArabicIndicDigits(locale) ? QStringLiteral("\u060C ") : QStringLiteral(", ");
    return locale.toString(date, QStringLiteral("MMM d'") + comma + QStringLiteral("'yyyy"));
}

// ---- LocalTimeReader

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
constexpr qint64 julianDayOfEpoch = 2'440'588; // 1970-01-01

qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

LocalTimeReader::LocalTimeReader(QTimeZone zone)
    : m_zone(zone)
{
}

int LocalTimeReader::offsetSeconds(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch >= m_spanStart && msecsSinceEpoch < m_spanEnd)
        return m_spanOffset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, QTimeZone::utc());
    m_spanOffset = m_zone.offsetFromUtc(at);
    if (!m_zone.hasTransitions()) {
        // UTC and fixed offsets: one offset for all time.
        m_spanStart = std::numeric_limits<qint64>::min();
        m_spanEnd = std::numeric_limits<qint64>::max();
        return m_spanOffset;
    }
    // The last change at or before the instant, and the first after it.
    const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(at);
    m_spanStart = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    m_spanEnd = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    if (m_spanStart > msecsSinceEpoch || m_spanEnd <= msecsSinceEpoch) {
        // A zone whose transitions disagree with its offsets: trust only this instant.
        m_spanStart = msecsSinceEpoch;
        m_spanEnd = msecsSinceEpoch + 1;
    }
    return m_spanOffset;
}

QDate LocalTimeReader::date(const QDateTime& instant)
{
    if (!instant.isValid())
        return QDate();
    return date(instant.toMSecsSinceEpoch());
}

QDate LocalTimeReader::date(qint64 msecsSinceEpoch)
{
    const qint64 local = msecsSinceEpoch + qint64(offsetSeconds(msecsSinceEpoch)) * 1000;
    return QDate::fromJulianDay(floorDivide(local, msecsPerDay) + julianDayOfEpoch);
}

int LocalTimeReader::minuteOfDay(const QDateTime& instant)
{
    return instant.isValid() ? minuteOfDay(instant.toMSecsSinceEpoch()) : 0;
}

int LocalTimeReader::minuteOfDay(qint64 msecsSinceEpoch)
{
    const qint64 local = msecsSinceEpoch + qint64(offsetSeconds(msecsSinceEpoch)) * 1000;
    return static_cast<int>((local - floorDivide(local, msecsPerDay) * msecsPerDay) / 60'000);
}

} // namespace forvale
