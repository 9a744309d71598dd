#pragma once

#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <span>

namespace forvale {

// What the notes of a set of sessions say: how many there are, up to three words that keep coming back, up to four
// quoted notes and every note, newest first.
struct WrappedNoteDigest {
    struct Highlight {
        QUuid sessionId;
        QString text; // the tidied note
        Skill skill; // the session's skill as it can always be shown, also after it was deleted
        QDateTime endedAt;

        QUuid id() const { return sessionId; }
        friend bool operator==(const Highlight&, const Highlight&) = default;
    };

    qsizetype noteCount = 0; // notes left after tidying
    QStringList themes; // up to 3 words found in two notes or more, most notes first
    QList<Highlight> highlights; // up to 4, newest first, no two alike in any letter case
    QStringList allNotes; // every tidied note, newest first, repeats included

    // Tidies every note (white space collapsed to single blanks); none when no note survives. The highlights'
    // skills are shown from `skills`, a catalogue taken on the main thread.
    static std::optional<WrappedNoteDigest> compute(
        std::span<const Session> sessions, const QList<Skill>& skills = Skill::defaults());

    // One sentence about the notes: the themes, else how many moments they record.
    QString storyLine() const;

    friend bool operator==(const WrappedNoteDigest&, const WrappedNoteDigest&) = default;
};

} // namespace forvale
