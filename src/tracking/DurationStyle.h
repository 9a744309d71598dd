#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace forvale {

class TrackerCore;
class AppSettings;

// How lengths of time are printed everywhere. The choice is stored by its raw value (the case name) and read
// afresh at each use, so a change in Settings applies at once.
class DurationStyle {
public:
    enum Value { natural, hoursMinutes, minutes, clock };

    constexpr DurationStyle(Value value = natural)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static QList<DurationStyle> allCases();
    static std::optional<DurationStyle> fromRawValue(const QString& rawValue);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString label() const;
    // This style's text for 12612 seconds (3.5033… hours), shown beside the label in Settings.
    QString sample() const;

    // Stores the style (`AppSettings::durationStyle`), then tells every window showing durations to reload before
    // returning.
    static void adopt(DurationStyle style, AppSettings& settings, TrackerCore& tracker);

private:
    Value m_value;
};

} // namespace forvale
