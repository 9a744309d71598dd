#pragma once

#include "closing/NotesLog.h"
#include "tracking/Session.h"
#include "tracking/SessionHistory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace forvale {

// The note being edited in the notes window and what became of the notes written from it: which card has the editor,
// its draft and why its last write was not made, the writes on their way to the tracker, and the drafts a write that
// was not made left on cards while another card had the editor. A typed note is always somewhere the user sees it (in
// the editor, or on its card with why it was not saved) until it is written or the user lets it go (Escape, or a
// pencil on another card while it was not yet sent).
//
// Cards are entries of the list (`NotesState::all()`), named by their index: the list tells this part when an entry
// comes or goes or the entries are made afresh, and each draft follows its card. Nothing here holds the tracker's
// history: a write names its line by what its card showed (`Shown`), and the tracker looks that line up on its own
// queue once the writes before it are made (`nameLine`), so no save or pencil waits for the log.
class NotesEdit {
public:
    // A line as its card showed it: enough for the tracker to find it again, in the history as it is when the write
    // runs, without this side holding one.
    struct Shown {
        QUuid id;
        qint32 line = -1; // its place in the history the entries were made from: where it is mostly still found
        qint64 startedAt = 0; // milliseconds since the epoch
        QString skillId;
        QByteArray note; // trimmed, as shown; empty for a line whose note is blank
        qint32 activeSeconds = 0;
        // How many lines before it, of its id and start, show the same note: copies of one line in a copied log.
        qsizetype alikeBefore = 0;
        bool operator==(const Shown&) const = default;
    };
    static Shown shownOf(const QList<LogEntry>& all, qsizetype entry);
    // The line of `history` that reads as `shown`: the one at its place where it still does and no copy of it lies
    // about, else the `alikeBefore`-th of those of its id and start with that note, else one that no line reads as
    // (its id kept), so that the write finds the note changed elsewhere instead of writing over another program's
    // text. Runs on any thread, over what it is handed.
    static SessionRef nameLine(const SessionHistory& history, const Shown& shown);

    // Which card a line is, to find it again among entries made afresh: the `place`-th of the entries of its id that
    // started when it did, with its skill (lines of a merged log may share all three).
    struct Card {
        QUuid id;
        qint64 startedAt = 0;
        QString skillId;
        qsizetype place = 0;
        bool operator==(const Card&) const = default;
    };
    static Card cardOf(const QList<LogEntry>& all, qsizetype entry);
    static std::optional<qsizetype> find(const QList<LogEntry>& all, const Card& card);

    // A note handed to the tracker to write: the line as its card showed it, the note it takes (an empty one takes
    // the note away), and the draft typed, brought back to its card should the write not be made.
    struct NoteWrite {
        Shown line;
        QString stored;
        QString draft;
        Card card;
        quint64 token = 0; // which write it is, in the order they went out
        // A draft written over a note emptied elsewhere: its outcome brings nothing back.
        bool overEmptied = false;
    };
    // What became of a write, as the tracker tells it.
    enum class Written { changed, notFound, changedElsewhere, failed };

    // A draft on a card: the open editor's, or one a write that was not made left.
    struct Draft {
        qsizetype entry = -1; // -1 while its card is not among the entries (until they are read again)
        Card card;
        QString text;
        std::optional<QString> failure;
        // The line as it read when the editor opened (or as a failed write left it): what a write from here names.
        Shown asShown;
    };

    // ---- The editor
    const std::optional<Draft>& editor() const { return m_editor; }
    bool isEditing(qsizetype entry) const { return m_editor && m_editor->entry >= 0 && m_editor->entry == entry; }
    // The card the editor is on; none when no edit is open or its card left the list.
    std::optional<qsizetype> editingEntry() const
    {
        return m_editor && m_editor->entry >= 0 ? std::optional(m_editor->entry) : std::nullopt;
    }
    // Opens the editor on the entry's card with the draft a failed write left there, or else its note. Another
    // editor's draft is dropped unsaved, unless a failed write left it: that one stays on its card. Answers the card
    // whose editor closed.
    std::optional<qsizetype> begin(const QList<LogEntry>& all, qsizetype entry);
    void edited(qsizetype entry, const QString& draft);
    // Escape: the draft goes, also one a failed write left. Answers the card whose editor closed.
    std::optional<qsizetype> cancel();
    // Return: the editor closes, and the draft goes out as a write where it differs from the note shown (the card then
    // shows it at once). `stored` is what the card shows: the draft trimmed, cut to what the log keeps.
    struct Committed {
        qsizetype entry = -1;
        QString stored;
        std::optional<NoteWrite> write;
    };
    Committed commit(const QList<LogEntry>& all, qsizetype entry);

    // ---- The writes
    int pendingWrites() const { return static_cast<int>(m_writes.size()); }
    // The tracker's outcome of the oldest write out. A write that was not made leaves its draft on its card, with why
    // (`failure`): in the editor where it is open there, else kept on the card (shown there; the pencil brings it
    // back), and the list is read again once no write is out. Answers whether the list is read now, and which card
    // shows something new.
    struct Back {
        bool readAgain = false;
        std::optional<qsizetype> changed;
    };
    Back written(quint64 token, Written outcome, const std::optional<QString>& failure);
    // Another program's change came while a write was out: the list is read once every write is back, as reading it
    // before would show the notes of those writes as they were.
    void readAfterWrites() { m_readAfterWrites = m_readAfterWrites || !m_writes.isEmpty(); }
    bool readsAfterWrites() const { return m_readAfterWrites; }

    // Said under the editor when another program changed the note while it was edited.
    static QString changedElsewhereText();

    // ---- The drafts a failed write left
    const QList<Draft>& kept() const { return m_kept; }
    const Draft* keptOn(qsizetype entry) const;
    // Whether a draft waits for its card to come back among entries made afresh.
    bool hasDraftsToPlace() const;

    // ---- The list's entries changed
    // The entry left `all`, or joined it: the drafts follow their cards.
    void entryRemoved(const QList<LogEntry>& all, qsizetype entry);
    void entryInserted(const QList<LogEntry>& all, qsizetype entry);
    // Made afresh from `history`: every draft finds its card again, the editor staying open on its own. Where no
    // editor is open, the newest draft a failed write left opens it. A draft whose line's note was emptied elsewhere
    // goes to that line as it now reads (there is no text of another program's to keep), as a write.
    struct Placed {
        std::optional<qsizetype> opened; // the card whose editor opened, with the keyboard
        QList<NoteWrite> writes;
    };
    // Without a history, the entries came with the rest of a long one: only the drafts whose cards were not among the
    // first find them.
    Placed entriesMade(const QList<LogEntry>& all, const SessionHistory* history);

    // What of the part's own rules does not hold over these entries; empty where all do.
    QString brokenInvariant(const QList<LogEntry>& all) const;

private:
    struct Out {
        NoteWrite write;
        qsizetype entry = -1; // the card that shows it, while it does
    };
    // Lets the draft on a card go, and answers it.
    std::optional<Draft> takeKept(qsizetype entry);
    // Which card the draft is, worked out again from its entry: copies of a line count one another, and one of them
    // may have come or gone.
    static void follow(Draft& draft, const QList<LogEntry>& all);
    // A card taken away here comes back: the copies of its line after it are one place further on.
    void cardComesBack(const Card& card);
    void followAll(const QList<LogEntry>& all);
    void keep(Draft draft);

    std::optional<Draft> m_editor;
    QList<Out> m_writes;
    QList<Draft> m_kept;
    quint64 m_lastToken = 0;
    bool m_readAfterWrites = false;
};

} // namespace forvale
