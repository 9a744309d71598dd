#pragma once

#include <QLocale>
#include <QString>

namespace forvale {

// An hour of the day (0 … 23) as the locale writes an hour alone on its own clock: "9 PM" in US English, "21" in a
// 24-hour locale (`LocaleCalendar::hourLabel`). An hour that makes no time of day is written as a plain number.
QString hourLabel(int hour, const QLocale& locale = QLocale());

} // namespace forvale
