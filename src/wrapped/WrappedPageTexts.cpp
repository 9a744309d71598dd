/*
 * Builds the recap pages' display strings from plain figures. Each function stands alone, keeps no
 * state and reads only its arguments, plus the default QLocale, the platform vocabulary or a
 * calendar passed in. Functions returning an optional give none when their rule yields no text, so
 * a page can leave that line out. Counts pick singular or plural wording, hour figures go through
 * DashFormat::inlineHours with the caller's DurationStyle, and dates gain a year only on the
 * all-time recap.
 */
#include "wrapped/WrappedPageTexts.h"

#include "recap/WrappedStats.h"
#include "platform/Vocabulary.h"
#include "tracking/DashFormat.h"
#include "tracking/LocaleCalendar.h"

#include <QLocale>

#include <algorithm>

namespace forvale::WrappedPageTexts {

QString sessionCount(int count)
{
    // Only exactly 1 takes the singular: 0 and negative counts read as plurals, such as "0
    // sessions".
    if (count == 1)
        return QStringLiteral("1 session");
    return QString::number(count) + QStringLiteral(" sessions");
}

std::optional<QString> heroLastWeek(const WrappedStats& stats, DurationStyle style)
{
    // Without a last-week figure the hero has no such line.
    if (!stats.lastWeekHours)
        return std::nullopt;
    // On last week's own recap, "last week" is the page's own period, so the figure is the week
    // before it.
    const QString label
        = stats.period == WrappedPeriod::lastWeek ? QStringLiteral("The week before") : QStringLiteral("Last week");
    return label + QStringLiteral(": ") + DashFormat::inlineHours(*stats.lastWeekHours, style);
}

std::optional<QString> heroRecording(double verifiedHours, double manualHours, DurationStyle style)
{
    // Zero or negative hours count as none. For example, verified 0 and manual 2 give "All of it
    // logged by hand", while 3 and 2 give both figures joined by a middle dot.
    if (verifiedHours <= 0 && manualHours <= 0)
        return std::nullopt;
    if (verifiedHours <= 0)
        return QStringLiteral("All of it logged by hand");
    if (manualHours <= 0)
        return QStringLiteral("All of it tracked live");
    return DashFormat::inlineHours(verifiedHours, style) + QStringLiteral(" tracked live \u00B7 ")
        + DashFormat::inlineHours(manualHours, style) + QStringLiteral(" logged by hand");
}

std::optional<QString> heroNotes(int notedSessions)
{
    if (notedSessions < 1)
        return std::nullopt;
    if (notedSessions == 1)
        return QStringLiteral("1 session has a note");
    return QString::number(notedSessions) + QStringLiteral(" sessions have notes");
}

QString skillShare(double topHours, double totalHours)
{
    // The denominator is floored at 0.001 so an empty period gives 0 / 0.001 * 100 = 0, which
    // reads "0%" rather than a division by zero; a top of 3 h out of 12 h gives 25.
    return DashFormat::percentShare(topHours / std::max(totalHours, 0.001) * 100);
}

QString skillShareCaption(WrappedPeriod period, double topHours, DurationStyle style)
{
    return QStringLiteral("of ") + period.inSentence() + QStringLiteral(" \u00B7 ")
        + DashFormat::inlineHours(topHours, style);
}

std::optional<QString> moreSkills(int hidden)
{
    // Zero or negative hidden counts give no line.
    if (hidden <= 0)
        return std::nullopt;
    return QLatin1Char('+') + QString::number(hidden) + QStringLiteral(" more");
}

QString lockedSessions(int sessions)
{
    // Progress is clamped to the goal of 5, so 7 sessions read "5 / 5 sessions" and a negative
    // count reads 0.
    return QString::number(std::clamp(sessions, 0, 5)) + QStringLiteral(" / 5 sessions");
}

QString lockedDays(int days)
{
    // Clamped to the goal of 2 in the same way: 4 active days read "2 / 2 days".
    return QString::number(std::clamp(days, 0, 2)) + QStringLiteral(" / 2 days");
}

QString personaScope(const QString& scope)
{
    return QStringLiteral("From ") + scope;
}

QString highPointsSubtitle(WrappedPeriod period)
{
    return QStringLiteral("The numbers worth saying out loud ") + period.inSentence() + QLatin1Char('.');
}

bool hasBestWeek(const WrappedStats& stats)
{
    // The match goes by the start of the line's text, so the wording of the superlative decides
    // whether the burst plays.
    return std::any_of(stats.superlatives.begin(), stats.superlatives.end(),
        [](const SuperlativeLine& line) { return line.text.startsWith(QStringLiteral("Your best week")); });
}

QString narrativeKicker(WrappedPeriod period)
{
    return period.label().toUpper() + QStringLiteral(", IN WORDS");
}

QString narrativeFootnote()
{
    return Vocabulary::adapt(QStringLiteral("Written on your Mac. Nothing was sent anywhere."));
}

std::optional<QString> notesLeftOver(int noteCount, int shown)
{
    // More shown than counted gives a negative remainder and, like zero, no line.
    const int left = noteCount - shown;
    if (left <= 0)
        return std::nullopt;
    if (left == 1)
        return QStringLiteral("1 more note is in your log");
    return QString::number(left) + QStringLiteral(" more notes are in your log");
}

QString notesPrivacy()
{
    return Vocabulary::adapt(QStringLiteral("Made only from notes saved on this Mac"));
}

QString quoted(const QString& note)
{
    return QStringLiteral("\u201C") + note + QStringLiteral("\u201D");
}

QString hourWallCaption(int earlier)
{
    // Zero or negative means no hours were cut, so the caption names the skill colouring instead.
    if (earlier < 1)
        return QStringLiteral("One dot per finished hour, in the skill that earned it.");
    // For example, 1 gives "One dot per finished hour. 1 earlier hour off the top."
    return QStringLiteral("One dot per finished hour. ") + QString::number(earlier) + QStringLiteral(" earlier ")
        + (earlier == 1 ? QStringLiteral("hour") : QStringLiteral("hours")) + QStringLiteral(" off the top.");
}

QString peakLabel(int hour, const LocaleCalendar& calendar)
{
    return QStringLiteral("PEAK \u00B7 ") + calendar.hourLabel(hour);
}

QString milestonesHeadline(int count, WrappedPeriod period)
{
    // Only exactly 1 takes the singular wording; 0 reads "You crossed 0 milestones".
    if (count == 1)
        return QStringLiteral("You crossed a milestone ") + period.inSentence() + QLatin1Char('.');
    return QStringLiteral("You crossed ") + QString::number(count) + QStringLiteral(" milestones ")
        + period.inSentence() + QLatin1Char('.');
}

QString shortDay(const QDate& date)
{
    // The default locale supplies the month's abbreviation, but the "MMM d" order is fixed.
    return QLocale().toString(date, QStringLiteral("MMM d"));
}

QString yearDay(const QDate& date)
{
    return LocaleCalendar::dateWithYear(QLocale(), date);
}

QString pageDay(const QDate& date, WrappedPeriod period)
{
    // Only the all-time recap can span several years, so only its dates carry the year.
    return period == WrappedPeriod::allTime ? yearDay(date) : shortDay(date);
}

QString weekdayPageDay(const QDate& date, WrappedPeriod period)
{
    return period == WrappedPeriod::allTime ? yearDay(date) : QLocale().toString(date, QStringLiteral("ddd, MMM d"));
}

} // namespace forvale::WrappedPageTexts
