/*
 * Gives each duration style its stored raw value, its Settings label and a sample text, and turns
 * a stored raw value back into a style by testing every case in allCases order. Adopting a style
 * stores it first and only then has the tracker announce that sessions changed, so views that
 * reload print in the new style.
 */
#include "tracking/DurationStyle.h"

#include "tracking/AppSettings.h"
#include "tracking/TrackerCore.h"
#include "tracking/DashFormat.h"

namespace forvale {

QList<DurationStyle> DurationStyle::allCases()
{
    return { natural, hoursMinutes, minutes, clock };
}

// An unknown or empty raw value matches no case and gives nullopt rather than a default style.
std::optional<DurationStyle> DurationStyle::fromRawValue(const QString& rawValue)
{
    for (DurationStyle style : allCases()) {
        if (style.rawValue() == rawValue)
            return style;
    }
    return std::nullopt;
}

QString DurationStyle::rawValue() const
{
    switch (m_value) {
    case natural:
        return QStringLiteral("natural");
    case hoursMinutes:
        return QStringLiteral("hoursMinutes");
    case minutes:
        return QStringLiteral("minutes");
    case clock:
        return QStringLiteral("clock");
    }
    // Reached only for a value outside the four cases, which then reads as natural.
    return QStringLiteral("natural");
}

QString DurationStyle::label() const
{
    switch (m_value) {
    case natural:
        return QStringLiteral("Natural");
    case hoursMinutes:
        return QStringLiteral("Hours and minutes");
    case minutes:
        return QStringLiteral("Minutes only");
    case clock:
        return QStringLiteral("Clock");
    }
    return QStringLiteral("Natural");
}

QString DurationStyle::sample() const
{
    // 12612 seconds is 3 h 30 min 12 s, so each sample shows hours, minutes and a leftover of
    // seconds.
    return DashFormat::inlineHours(12612.0 / 3600.0, *this);
}

void DurationStyle::adopt(DurationStyle style, AppSettings& settings, TrackerCore& tracker)
{
    settings.setDurationStyle(style);
    tracker.announceSessionsChanged();
}

} // namespace forvale
