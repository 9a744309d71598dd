#pragma once

#include "tracking/DurationStyle.h"

#include <QString>
#include <QtGlobal>

namespace forvale {

class AppSettings;

// The value and the unit of a statistics tile; the tile draws the value large and the unit small beside it.
struct StatValue {
    QString value;
    QString unit;
    friend bool operator==(const StatValue&, const StatValue&) = default;
};

// Turns seconds and hours into the texts of every window. Every text uses the period as decimal mark whatever the
// locale; only the minutes style groups digits, by the user's locale. The overloads taking `AppSettings` print in
// the stored style, read at each call.
namespace DashFormat {

QString sessionDuration(qint64 seconds, DurationStyle style);
QString sessionDuration(qint64 seconds, const AppSettings& settings);

QString inlineHours(double hours, DurationStyle style);
QString inlineHours(double hours, const AppSettings& settings);

StatValue statValue(double hours, DurationStyle style);
StatValue statValue(double hours, const AppSettings& settings);

// "m:ss" below an hour, else "h:mm:ss"; hours are never padded and never wrap at 24.
QString clock(qint64 seconds);

// A share of a whole, `percent` out of 100: "<1%" above 0 and under a half, else "%.0f%%" as printf writes it
// (0.5 reads "0%", 2.5 "2%", 62.5 "62%", 99.6 "100%").
QString percentShare(double percent);

// The first milestone of the hour ladder strictly above `hours`; the top rung when none is.
double nextMilestone(double hours);

} // namespace DashFormat

} // namespace forvale
