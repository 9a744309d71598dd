#pragma once

#include "platform/PrivateFile.h"
#include "tracking/Session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace forvale {

// Notes typed for logged sessions that the log could not take yet (a full disk), kept in "kept-notes.json" in the
// data folder, so that neither a quit nor a crash loses them: the next launch writes them into the log. The file is
// one JSON array, an object a note: the session's id, the note, when it was kept and, when known, the session's line
// as it read when the note was typed (with which copy of that line it is), so that a note given to the session
// elsewhere since is not written over unasked.
class KeptNotes {
public:
    KeptNotes() = delete;

    struct Note {
        SessionRef line;
        QString text;
        QDateTime keptAt;
        bool operator==(const Note& other) const = default;
    };

    static QByteArray encode(const QList<Note>& notes);
    // Nothing unless the bytes are such an array with every note in it whole.
    static std::optional<QList<Note>> decode(QByteArrayView bytes);

    // Replaces the file with these notes in one step (the protected write), or removes it when there are none.
    [[nodiscard]] static std::optional<FileError> store(const QList<Note>& notes);

    struct Loaded {
        QList<Note> notes;
        // Why the file could not be read or is damaged; it is then set aside, never removed, to be recovered by hand.
        std::optional<QString> problem;
        // The name it was set aside under; empty when it could not be moved and still stands in the file's place.
        QString keptAs;
    };
    static Loaded load(const QDateTime& now);
};

} // namespace forvale
