#pragma once

#include "tracking/DurationStyle.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace forvale {

// Everything the Command Center shows, as one value. The composition root fills it from the application model
// and the tracker; the panel never reads either itself.
struct CommandCenterState {
    enum class Tracker { idle, running, paused };

    // How the model classified the outcome in `lastActionNote`. Successes never show in the panel, failures
    // always do; a note without a kind falls back to the known success prefixes.
    enum class NoteKind { unspecified, success, failure };

    Tracker tracker = Tracker::idle;

    // The skill the panel speaks of: the running session's skill, else the selected one (already resolved to a
    // catalogue entry by the caller).
    QString skillName;
    quint32 skillHexRGB = 0x7A78FF;

    // The tracker's active seconds of the running or paused session when this state was taken; the primary
    // control refreshes its own copy every second through the view's live-seconds source.
    qint64 activeSeconds = 0;

    std::optional<QString> welcomeBack;
    std::optional<QString> lastActionNote;
    NoteKind lastActionNoteKind = NoteKind::unspecified;

    // A note a closed stop card handed back that is not in its session: kept until it is written or the user lets
    // it go. `text` says why, with the note; `note` is the note alone, for the clipboard.
    struct KeptNote {
        quint64 key = 0;
        QString text;
        QString note;
        // Its session's note was changed elsewhere: the user may write it over that one.
        bool canReplace = false;
        friend bool operator==(const KeptNote&, const KeptNote&) = default;
    };
    // Oldest first.
    QList<KeptNote> keptNotes;

    bool wrappedReady = false;
    int backfillCoverageMinutes = 0;
    DurationStyle durationStyle = DurationStyle::natural;

    bool isActive() const { return tracker != Tracker::idle; }

    friend bool operator==(const CommandCenterState&, const CommandCenterState&) = default;
};

} // namespace forvale
