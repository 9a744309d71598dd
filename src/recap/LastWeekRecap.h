#pragma once

#include "tracking/AppSettings.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <span>

namespace forvale {

// Last week's recap as the shell announces it and the recap window marks it seen: the week's dates, the week
// whose seen mark remembers it was seen, and whether it is ready. Pure apart from the one setting read.
class LastWeekRecap {
public:
    struct WeekInterval {
        QDateTime start; // inclusive
        QDateTime end; // exclusive: the start of the current week
        friend bool operator==(const WeekInterval&, const WeekInterval&) = default;
    };

    static std::optional<WeekInterval> lastWeekInterval(
        const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The week-numbering year and the week of the date, as the calendar numbers them: what names the seen mark
    // ("wrapped.seen.2025-7").
    static AppSettings::Week seenWeek(const QDateTime& weekContaining, const LocaleCalendar& calendar,
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // At least two sessions ended last week, and its recap was not marked seen.
    static bool wrappedIsReady(std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar,
        const AppSettings& settings, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace forvale
