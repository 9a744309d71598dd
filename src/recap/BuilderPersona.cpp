/*
 * Turns a set of sessions into one of eleven named personas. Each session adds its active seconds,
 * at least 1, to the part of the day holding its local midpoint hour and to its skill. From those
 * sums compute() derives three traits: the leading day part, the pace from the average session
 * length, and the focus from how the time spreads over skills. name() maps the traits to a name by
 * ordered rules. lineOf() and gradient() look up the sentence and colours by that name string, so
 * a renamed persona has to change in all three places; whenFactOf() keys on the day part instead.
 */
#include "recap/BuilderPersona.h"

#include "tracking/DashFormat.h"

#include <QHash>

#include <array>
#include <cmath>

namespace forvale {

namespace {

using DayPart = BuilderPersona::DayPart;
using Style = BuilderPersona::Style;
using Focus = BuilderPersona::Focus;

// Hours 5–11 are morning, 12–17 daylight and 18–22 evening; 23, 0–4 and any out-of-range value
// fall to night. It never returns anytime.
DayPart dayPartOf(int hour)
{
    if (hour >= 5 && hour <= 11)
        return DayPart::morning;
    if (hour >= 12 && hour <= 17)
        return DayPart::daylight;
    if (hour >= 18 && hour <= 22)
        return DayPart::evening;
    return DayPart::night;
}

// Anytime breaks out of the switch and, like any value not listed, gets "Across the day".
QString whenFactOf(DayPart when)
{
    switch (when) {
    case DayPart::morning:
        return QStringLiteral("Before noon");
    case DayPart::daylight:
        return QStringLiteral("Noon to 6 PM");
    case DayPart::evening:
        return QStringLiteral("After 6 PM");
    case DayPart::night:
        return QStringLiteral("Late night");
    case DayPart::anytime:
        break;
    }
    return QStringLiteral("Across the day");
}

// Quick Hitter is the only name whose sentence depends on the day part. name() gives it only when
// the day part is daylight, evening or anytime, and anytime takes the default branch. Any name
// missing from the table gets an empty string from QHash::value.
QString lineOf(const QString& name, DayPart when)
{
    if (name == u"Quick Hitter") {
        switch (when) {
        case DayPart::daylight:
            return QStringLiteral("You tend to move work forward in quick daytime bursts.");
        case DayPart::evening:
            return QStringLiteral("You tend to move work forward in short evening bursts.");
        default:
            return QStringLiteral("You make progress in quick bursts throughout the day.");
        }
    }
    // Static, so the table is built once on the first call and shared after that.
    static const QHash<QString, QString> lines {
        { QStringLiteral("Early Bird"),
            QStringLiteral("Your clearest pattern is showing up and moving the work forward before noon.") },
        { QStringLiteral("Night Owl"),
            QStringLiteral("Your deepest stretches of focused work tend to happen late at night.") },
        { QStringLiteral("Night Shift"), QStringLiteral("You build momentum in compact late-night sessions.") },
        { QStringLiteral("Deep Diver"),
            QStringLiteral("You make progress by staying with one part of the work for long stretches.") },
        { QStringLiteral("Busy Bee"),
            QStringLiteral("You keep several parts of the work moving through quick bursts.") },
        { QStringLiteral("Multi Builder"),
            QStringLiteral("You keep several parts of the work moving without losing your rhythm.") },
        { QStringLiteral("Long Hauler"),
            QStringLiteral("You move meaningful work forward through long, committed sessions.") },
        { QStringLiteral("Steady Hand"),
            QStringLiteral("You make progress through a calm, repeatable daytime rhythm.") },
        { QStringLiteral("After Hours"),
            QStringLiteral("Your momentum tends to arrive after the rest of the day is done.") },
        { QStringLiteral("All Rounder"),
            QStringLiteral("You make progress through a flexible rhythm that works across the day.") },
    };
    return lines.value(name);
}

} // namespace

BuilderPersona::BuilderPersona(
    QString name, QString line, QString whenFact, QString paceFact, quint32 startHex, quint32 endHex)
    : m_name(std::move(name))
    , m_line(std::move(line))
    , m_whenFact(std::move(whenFact))
    , m_paceFact(std::move(paceFact))
    , m_startHex(startHex)
    , m_endHex(endHex)
{
}

std::optional<BuilderPersona> BuilderPersona::compute(
    std::span<const Session> sessions, const LocaleCalendar& calendar, DurationStyle style)
{
    // Returning early here also keeps total above zero, so every ratio below has a nonzero
    // divisor.
    if (sessions.empty())
        return std::nullopt;

    LocalTimeReader local = calendar.reader();
    std::array<double, 4> partWeights {}; // morning, daylight, evening, night
    QHash<QString, double> skillWeights;
    double total = 0;
    for (const Session& session : sessions) {
        // The floor of 1 lets a session with no active time still count towards its day part and
        // its skill.
        const double weight = static_cast<double>(std::max<qint64>(session.activeSeconds(), 1));
        const qint64 start = session.startedAtMSecs();
        const qint64 end = session.endedAtMSecs();
        // The midpoint decides the day part. A session from 21:00 to 23:00 has its midpoint at
        // 22:00, hour 22, so it counts as evening, not night.
        const int midpointHour = local.minuteOfDay(start + (end - start) / 2) / 60;
        // The index relies on the enum order morning=0 … night=3 matching the array. Anytime would
        // be index 4, out of range, but dayPartOf never returns it.
        partWeights[static_cast<std::size_t>(dayPartOf(midpointHour))] += weight;
        // operator[] inserts 0 for a skill not seen yet, then adds to it.
        skillWeights[session.skillId()] += weight;
        total += weight;
    }

    // The earlier part of the day wins a tie; anytime never collects weight of its own.
    DayPart leader = DayPart::anytime;
    double leaderWeight = 0;
    for (DayPart part : { DayPart::morning, DayPart::daylight, DayPart::evening, DayPart::night }) {
        const double weight = partWeights[static_cast<std::size_t>(part)];
        if (weight > leaderWeight) {
            leader = part;
            leaderWeight = weight;
        }
    }
    // The leading part must hold at least 45% of the weight. Weights 50/30/20 out of 100 give 0.5
    // and the result is morning; 40/30/30 gives 0.4 and the result is anytime.
    const DayPart when = leaderWeight / total >= 0.45 ? leader : DayPart::anytime;

    // The weighted seconds per session, using the clamped weights.
    const double average = total / static_cast<double>(sessions.size());
    // 4500 s (75 min) or more is marathon, above 1500 s (25 min) is steady, and 1500 s or less,
    // exactly 1500 included, is sprint.
    const Style pace = average >= 4500 ? Style::marathon : average > 1500 ? Style::steady : Style::sprint;

    double topWeight = 0;
    int spread = 0;
    // spread counts the skills that hold at least 15% of the total. Shares of 60/25/15 give a
    // spread of 3.
    for (double weight : std::as_const(skillWeights)) {
        topWeight = std::max(topWeight, weight);
        if (weight / total >= 0.15)
            ++spread;
    }
    // The focused test comes first. Shares 60/25/15 have a top share of 0.6, below 0.7, and a
    // spread of 3, so they are multi; 75/25 is focused; 50/50 is balanced.
    const Focus focus = topWeight / total >= 0.7 ? Focus::focused : spread >= 3 ? Focus::multi : Focus::balanced;

    const QString personaName = name(when, pace, focus);
    const Gradient colours = gradient(personaName);
    // The average is rounded to whole seconds before formatting, so 2700.4 becomes 2700.
    const QString paceFact
        = DashFormat::sessionDuration(static_cast<qint64>(std::llround(average)), style) + QStringLiteral(" average");
    return BuilderPersona(
        personaName, lineOf(personaName, when), whenFactOf(when), paceFact, colours.start, colours.end);
}

// The rules are checked in order, so the day part outranks pace and focus. A morning marathon
// focused on one skill is Early Bird, not Deep Diver. Daylight sprint balanced reaches the sprint
// rule and is Quick Hitter.
QString BuilderPersona::name(DayPart when, Style style, Focus focus)
{
    if (when == DayPart::morning)
        return QStringLiteral("Early Bird");
    if (when == DayPart::night)
        return style == Style::marathon ? QStringLiteral("Night Owl") : QStringLiteral("Night Shift");
    if (style == Style::marathon && focus == Focus::focused)
        return QStringLiteral("Deep Diver");
    if (style == Style::sprint)
        return focus == Focus::multi ? QStringLiteral("Busy Bee") : QStringLiteral("Quick Hitter");
    // Only marathon that is not focused, or steady, reaches this line. Steady multi and marathon
    // multi become Multi Builder, and marathon balanced becomes Long Hauler.
    if (style == Style::marathon || focus == Focus::multi)
        return focus == Focus::multi ? QStringLiteral("Multi Builder") : QStringLiteral("Long Hauler");
    // Steady sessions, focused or balanced.
    switch (when) {
    // Here the day part can only be daylight, evening or anytime, so default covers just anytime.
    case DayPart::evening:
        return QStringLiteral("After Hours");
    case DayPart::daylight:
        return QStringLiteral("Steady Hand");
    default:
        return QStringLiteral("All Rounder");
    }
}

BuilderPersona::Gradient BuilderPersona::gradient(QStringView name)
{
    struct Row {
        const char16_t* name;
        Gradient colours;
    };
    static constexpr Row rows[] = {
        { u"Early Bird", { 0xFFD60A, 0xFF9F0A } },
        { u"Night Owl", { 0x7A78FF, 0xBF5AF2 } },
        { u"Night Shift", { 0x64D2FF, 0x7A78FF } },
        { u"Deep Diver", { 0x40C8E0, 0x7A78FF } },
        { u"Busy Bee", { 0xFFD60A, 0xACF35C } },
        { u"Quick Hitter", { 0xFF375F, 0xFF9F0A } },
        { u"Multi Builder", { 0xFF375F, 0x7A78FF } },
        { u"Long Hauler", { 0xFF9F0A, 0xFF6482 } },
        { u"Steady Hand", { 0x30D158, 0x40C8E0 } },
        { u"After Hours", { 0xFF6482, 0xBF5AF2 } },
    };
    // A linear scan over the rows, comparing UTF-16 views by exact, case-sensitive match.
    for (const Row& row : rows) {
        if (name == QStringView(row.name))
            return row.colours;
    }
    return { 0xACF35C, 0x30D158 }; // "All Rounder" and any other name
}

} // namespace forvale
