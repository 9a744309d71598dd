#include "tracking/DailyGoal.h"

#include "platform/Preferences.h"
#include "tracking/DashFormat.h"

#include <algorithm>
#include <cmath>

namespace forvale::DailyGoal {

double hours(const Preferences& preferences)
{
    bool isNumber = false;
    const double stored = preferences.value(hoursKey).toDouble(&isNumber);
    // NaN fails the comparison and reads as the default too.
    if (!isNumber || !(stored > 0))
        return defaultHours;
    return std::min(stored, maximumHours);
}

void setHours(Preferences& preferences, double hours)
{
    preferences.setValue(hoursKey, hours);
}

QString label(const Preferences& preferences, double hours)
{
    return DashFormat::inlineHours(hours, preferences);
}

} // namespace forvale::DailyGoal
