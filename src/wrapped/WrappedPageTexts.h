#pragma once

#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"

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

} // namespace WrappedPageTexts

} // namespace forvale
