#pragma once

#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "tracking/Session.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace forvale {

// The recap's "builder type": when in the day the work happens, how long a session usually lasts and how the time
// spreads over skills, named as one of eleven personas with a sentence, two short facts and a two-colour gradient.
// A pure value computed from a set of sessions.
class BuilderPersona {
public:
    // Declared in the order that decides ties.
    enum class DayPart { morning, daylight, evening, night, anytime };
    enum class Style { marathon, steady, sprint };
    enum class Focus { focused, multi, balanced };

    struct Gradient {
        quint32 start = 0; // 0xRRGGBB
        quint32 end = 0;
        friend bool operator==(const Gradient&, const Gradient&) = default;
    };

    BuilderPersona(QString name, QString line, QString whenFact, QString paceFact, quint32 startHex, quint32 endHex);

    const QString& name() const { return m_name; }
    const QString& line() const { return m_line; }
    const QString& whenFact() const { return m_whenFact; } // the leading part of the day, "Before noon"
    const QString& paceFact() const { return m_paceFact; } // the average session in the given style, "42 min average"
    quint32 startHex() const { return m_startHex; }
    quint32 endHex() const { return m_endHex; }

    friend bool operator==(const BuilderPersona&, const BuilderPersona&) = default;

    // Weighs every session by its active seconds (at least 1) at the local hour of its midpoint; none for no
    // sessions. `style` writes the average session length.
    static std::optional<BuilderPersona> compute(
        std::span<const Session> sessions, const LocaleCalendar& calendar, DurationStyle style);
    // The persona of the three traits: the first naming rule that matches.
    static QString name(DayPart when, Style style, Focus focus);
    // The persona's colours; any name it does not know gets those of "All Rounder".
    static Gradient gradient(QStringView name);

private:
    QString m_name;
    QString m_line;
    QString m_whenFact;
    QString m_paceFact;
    quint32 m_startHex = 0;
    quint32 m_endHex = 0;
};

} // namespace forvale
