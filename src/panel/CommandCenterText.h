#pragma once

#include "panel/CommandCenterState.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The Command Center's texts and choices, worked out from its state alone (no widgets), so every case can be
// checked from a table.
namespace forvale::CommandCenterText {

// The running or paused session's duration in the state's style; negative seconds count as none.
QString duration(const CommandCenterState& state, qint64 seconds);

// A one-line title and the span of it that may be shortened when the row is too narrow: the skill's name, so that
// the duration and the words around the name always stay whole. An empty span: only the end may be cut.
struct Title {
    QString text;
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    friend bool operator==(const Title&, const Title&) = default;
};

// "Ready to focus"; the welcome-back text or "In Design mode · 25 min"; "Paused (away) · Design · 25 min". The
// duration is that of `seconds`, the live count of the session; without it, the state's seconds.
Title headerTitle(const CommandCenterState& state, qint64 seconds);
QString headerTitle(const CommandCenterState& state);

// Whether the outcome note belongs in the header: failures always, successes never, and a note of no stated kind
// unless it begins with one of the success prefixes.
bool showsNote(const QString& note, CommandCenterState::NoteKind kind);

// The note when it shows, else the state's line.
QString headerSubtitle(const CommandCenterState& state);

// "Enter Design Mode" while idle, "Stop · 25 min" while running, "Stop · 25 min · paused" while paused; the
// duration is that of `seconds`, the live count of the session.
QString primaryTitle(const CommandCenterState& state, qint64 seconds);
// The same, with the skill's name as the part that may be shortened.
Title primaryTitleParts(const CommandCenterState& state, qint64 seconds);

// The backfill amounts the idle history can vouch for, ascending: each of 5, 10, 15 and 30 that `coverage`
// reaches.
QList<int> backfillChoices(int coverageMinutes);

// "5m", "10m", ...
QString backfillChipTitle(int minutes);

// Fixed texts, with the platform's words already in place.
QString hotKeyHint();
QString footerText();
QString quitTitle();
QString quitToolTip();
QString backfillLabel();
QString backfillToolTip();
QString wrappedReadyTitle();
QString wrappedReadyLink();
QString wrappedReadyToolTip();
QString wrappedReadyAccessibleName();
QString reviewCaption();
QString returnGlyph();

} // namespace forvale::CommandCenterText
