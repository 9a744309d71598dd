#include "wrapped/WrappedPageTexts.h"

#include "recap/WrappedStats.h"
#include "tracking/DashFormat.h"

namespace forvale::WrappedPageTexts {

QString sessionCount(int count)
{
    if (count == 1)
        return QStringLiteral("1 session");
    return QString::number(count) + QStringLiteral(" sessions");
}

std::optional<QString> heroLastWeek(const WrappedStats& stats, DurationStyle style)
{
    if (!stats.lastWeekHours)
        return std::nullopt;
    const QString label
        = stats.period == WrappedPeriod::lastWeek ? QStringLiteral("The week before") : QStringLiteral("Last week");
    return label + QStringLiteral(": ") + DashFormat::inlineHours(*stats.lastWeekHours, style);
}

std::optional<QString> heroRecording(double verifiedHours, double manualHours, DurationStyle style)
{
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

} // namespace forvale::WrappedPageTexts
