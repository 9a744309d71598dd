// What the figures look like on screen: the tiles' texts and colours, the colour of the hour in progress. Kept
// apart from the figures' computation, which needs nothing of the widgets, so a tool that computes the figures alone
// links QtCore only.
#include "dashboard/DashboardFigures.h"

#include "dashboard/DashPalette.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "tracking/DashFormat.h"

namespace forvale {

std::array<StatBlockState, 3> dashboardStatBlocks(const DashboardFigures& figures, DurationStyle style)
{
    const auto text = [style](double hours) { return DashFormat::inlineHours(hours, style); };
    const double day = figures.goalHours;
    const double week = 7 * day;
    const double milestone = DashFormat::nextMilestone(figures.allTimeHours);
    const QString invitation = QStringLiteral(" goal \u00B7 a session starts the bar");
    return { {
        { QStringLiteral("Today"), figures.todayHours, QStringLiteral("of ") + text(day) + QStringLiteral(" goal"),
            figures.todayHours / day, DashPalette::pink, text(day) + invitation, style },
        { QStringLiteral("This week"), figures.weekHours, QStringLiteral("of ") + text(week), figures.weekHours / week,
            DarkUI::accent(), text(week) + invitation, style },
        { QStringLiteral("All time"), figures.allTimeHours, QStringLiteral("next milestone ") + text(milestone),
            figures.allTimeHours / milestone, DashPalette::sky, QStringLiteral("Your first dot lights at 1 h"), style },
    } };
}

QColor dashboardPartialHourColor(const DashboardFigures& figures, bool isIdle,
    const std::optional<QString>& currentSkillId, const QString& selectedSkillId)
{
    if (!isIdle)
        return colorFromHexRGB(Skill::by(currentSkillId.value_or(selectedSkillId), figures.catalogue).hexRGB());
    if (!figures.lastSkillId)
        return DarkUI::accent();
    return colorFromHexRGB(Skill::display(*figures.lastSkillId, figures.catalogue).hexRGB());
}

} // namespace forvale
