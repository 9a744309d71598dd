#pragma once

#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <span>

namespace forvale {

class Preferences;

// Last week's recap as the shell announces it and the recap window marks it seen: the week's dates, the
// preference key that remembers it was seen, and whether it is ready. Pure apart from the one preference read.
class LastWeekRecap {
public:
    static inline const QString wrappedSeenKeyPrefix = QStringLiteral("wrapped.seen.");

    struct WeekInterval {
        QDateTime start; // inclusive
        QDateTime end; // exclusive: the start of the current week
        friend bool operator==(const WeekInterval&, const WeekInterval&) = default;
    };

    static std::optional<WeekInterval> lastWeekInterval(
        const QDateTime& now, const LocaleCalendar& calendar, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "wrapped.seen.2025-7": the week-numbering year and the week of the date, as the calendar numbers them.
    static QString wrappedSeenKey(const QDateTime& weekContaining, const LocaleCalendar& calendar,
        const QTimeZone& zone = QTimeZone::systemTimeZone());
    // At least two sessions ended last week, and its recap was not marked seen.
    static bool wrappedIsReady(std::span<const Session> sessions, const QDateTime& now, const LocaleCalendar& calendar,
        const Preferences& preferences, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace forvale
