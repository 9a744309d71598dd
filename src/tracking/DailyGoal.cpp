/*
 * Formats an hours figure in whatever duration style the settings hold when it is called.
 */
#include "tracking/DailyGoal.h"

#include "tracking/AppSettings.h"
#include "tracking/DashFormat.h"

namespace forvale::DailyGoal {

QString label(const AppSettings& settings, double hours)
{
    return DashFormat::inlineHours(hours, settings.durationStyle());
}

} // namespace forvale::DailyGoal
