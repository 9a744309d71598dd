#include "wrapped/HourLabel.h"

#include "tracking/LocaleCalendar.h"

namespace forvale {

QString hourLabel(int hour, const QLocale& locale)
{
    // One way of writing hours for the whole application: the recap's figures and its pages agree.
    return LocaleCalendar(locale).hourLabel(hour);
}

} // namespace forvale
