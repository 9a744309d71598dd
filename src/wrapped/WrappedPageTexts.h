#pragma once

#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"

#include <QDate>
#include <QString>

#include <optional>

namespace forvale {

struct WrappedStats;

// The texts the recap's pages build from the figures (pure, so each rule is tested without a page).
namespace WrappedPageTexts {

// "1 session", "12 sessions".
QString sessionCount(int count);
// The hero's quiet facts, each none when its rule gives no text: last week's hours ("Last week: 3 h", "The week
// before: …" on last week's own recap), how the hours were recorded, how many sessions carry a note.
std::optional<QString> heroLastWeek(const WrappedStats& stats, DurationStyle style);
std::optional<QString> heroRecording(double verifiedHours, double manualHours, DurationStyle style);
std::optional<QString> heroNotes(int notedSessions);

// ---- Skills
// The top skill's share of all hours, as `DashFormat::percentShare` writes it (an empty period reads "0%").
QString skillShare(double topHours, double totalHours);
// "of this week · 3 h".
QString skillShareCaption(WrappedPeriod period, double topHours, DurationStyle style);
// "+2 more" for skills beyond the rows shown; none without any.
std::optional<QString> moreSkills(int hidden);

// ---- Persona
// The locked page's progress toward the rule: "3 / 5 sessions", "1 / 2 days", capped at the goal.
QString lockedSessions(int sessions);
QString lockedDays(int days);
// "From this week".
QString personaScope(const QString& scope);

// ---- High points
// "The numbers worth saying out loud this week."
QString highPointsSubtitle(WrappedPeriod period);
// Whether a line is the first-ranked best week, which sets off the burst.
bool hasBestWeek(const WrappedStats& stats);

// ---- Words and notes
// "THIS WEEK, IN WORDS".
QString narrativeKicker(WrappedPeriod period);
// "Written on your Mac. Nothing was sent anywhere." in this platform's words.
QString narrativeFootnote();
// "1 more note is in your log", "5 more notes are in your log"; none when every note is shown.
std::optional<QString> notesLeftOver(int noteCount, int shown);
QString notesPrivacy();
// A note between curly quotation marks.
QString quoted(const QString& note);

// ---- Rhythm and when
// "One dot per finished hour. 2 earlier hours off the top." or, with nothing cut, the skill sentence.
QString hourWallCaption(int earlier);
// "PEAK · 9 PM" in the locale's own way of writing an hour.
QString peakLabel(int hour, const LocaleCalendar& calendar);

// ---- Milestones
// "You crossed a milestone this week.", "You crossed 3 milestones this month."
QString milestonesHeadline(int count, WrappedPeriod period);

// ---- Dates of the pages: "Mar 9", or "Mar 9, 2026" on the all-time recap.
QString shortDay(const QDate& date);
QString yearDay(const QDate& date);
QString pageDay(const QDate& date, WrappedPeriod period);
// The biggest day's date: "Mon, Mar 9", or "Mar 9, 2026" on the all-time recap.
QString weekdayPageDay(const QDate& date, WrappedPeriod period);

} // namespace WrappedPageTexts

} // namespace forvale
