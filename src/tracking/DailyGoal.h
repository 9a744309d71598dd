#pragma once

#include <QString>

namespace forvale {

class AppSettings;

// The user's daily goal in hours (`AppSettings::dailyGoalHours`); a week's goal is seven times it.
namespace DailyGoal {

inline constexpr double defaultHours = 2.0;
inline constexpr double maximumHours = 24.0;

// A number of hours as the goal is shown, in the stored duration style ("2 h", "2:00", ...).
QString label(const AppSettings& settings, double hours);

} // namespace DailyGoal
} // namespace forvale
