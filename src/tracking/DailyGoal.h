#pragma once

#include <QString>

namespace forvale {

class Preferences;

// The user's daily goal in hours; a week's goal is seven times it.
namespace DailyGoal {

inline const QString hoursKey = QStringLiteral("goal.dailyHours");
inline constexpr double defaultHours = 2.0;
inline constexpr double maximumHours = 24.0;

// The stored goal, read afresh: a positive number is returned capped at 24; unset, not positive or not a number
// gives 2.
double hours(const Preferences& preferences);
// Stores the number unchanged; the cap applies when it is read.
void setHours(Preferences& preferences, double hours);
// A number of hours as the goal is shown, in the stored duration style ("2 h", "2:00", ...).
QString label(const Preferences& preferences, double hours);

} // namespace DailyGoal
} // namespace forvale
