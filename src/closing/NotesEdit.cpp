#include "closing/NotesEdit.h"

#include <QSet>

#include <algorithm>

namespace forvale {

namespace {

qint64 startOf(const LogEntry& entry)
{
    return entry.startedAt.toMSecsSinceEpoch();
}

// Whether the entry is of a card's line: its id, its start and its skill.
bool isOf(const LogEntry& entry, const NotesEdit::Card& card)
{
    return entry.id == card.id && startOf(entry) == card.startedAt && entry.skill().id() == card.skillId;
}

// The entries that started at `start`: they lie together, the list running newest start first.
std::pair<qsizetype, qsizetype> startedAt(const QList<LogEntry>& all, qint64 start)
{
    const auto first
        = std::partition_point(all.cbegin(), all.cend(), [&](const LogEntry& entry) { return startOf(entry) > start; });
    auto end = first;
    while (end != all.cend() && startOf(*end) == start)
        ++end;
    return { first - all.cbegin(), end - all.cbegin() };
}

// The entry that shows the line as `shown` reads: the `alikeBefore`-th of those of its id and start with its note.
std::optional<qsizetype> findShown(const QList<LogEntry>& all, const NotesEdit::Shown& shown)
{
    const auto [from, to] = startedAt(all, shown.startedAt);
    qsizetype alike = shown.alikeBefore;
    for (qsizetype i = from; i < to; ++i) {
        if (all.at(i).id == shown.id && all.at(i).noteUtf8 == shown.note && alike-- == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace

NotesEdit::Shown NotesEdit::shownOf(const QList<LogEntry>& all, qsizetype entry)
{
    const LogEntry& shown = all.at(entry);
    Shown line { shown.id, shown.line, startOf(shown), shown.skill().id(), shown.noteUtf8, shown.activeSeconds, 0 };
    for (qsizetype earlier = entry - 1; earlier >= 0 && all.at(earlier).startedAt == shown.startedAt; --earlier) {
        if (all.at(earlier).id == shown.id && all.at(earlier).noteUtf8 == shown.noteUtf8)
            ++line.alikeBefore;
    }
    return line;
}

SessionRef NotesEdit::nameLine(const SessionHistory& history, const Shown& shown)
{
    const std::span<const Session> sessions = history.sessions();
    const auto reads = [&](const Session& session) {
        return session.id() == shown.id && session.startedAtMSecs() == shown.startedAt
            && NotesLog::trimmedNote(session.noteUtf8()) == shown.note;
    };
    // Whether another line reads exactly as the one at `at`: copies of one line end together, and the history runs
    // by end.
    const auto hasCopy = [&](size_t at) {
        const qint64 end = sessions[at].endedAtMSecs();
        for (size_t j = at; j-- > 0 && sessions[j].endedAtMSecs() == end;) {
            if (sessions[j] == sessions[at])
                return true;
        }
        for (size_t j = at + 1; j < sessions.size() && sessions[j].endedAtMSecs() == end; ++j) {
            if (sessions[j] == sessions[at])
                return true;
        }
        return false;
    };
    qsizetype found = -1;
    // Mostly where the list last saw it: lines are taken in or out by others, and an edit changes its line in place.
    // Where copies of it lie around that place, which of them it is is told by its order among them.
    if (shown.line >= 0 && static_cast<size_t>(shown.line) < sessions.size()
        && reads(sessions[static_cast<size_t>(shown.line)]) && !hasCopy(static_cast<size_t>(shown.line))) {
        found = shown.line;
    } else {
        qsizetype alike = shown.alikeBefore;
        for (size_t i = 0; i < sessions.size() && found < 0; ++i) {
            if (reads(sessions[i]) && alike-- == 0)
                found = static_cast<qsizetype>(i);
        }
    }
    if (found < 0) {
        // Nothing reads as the card showed it: a line no one wrote, of its id, so that the tracker finds that line
        // changed elsewhere (or gone) rather than writing over what another program put there.
        const qint64 seconds = shown.activeSeconds;
        return SessionRef::of(Session::fromStored(shown.id, shown.skillId, shown.startedAt,
                                  shown.startedAt + 1000 * seconds, seconds, shown.note, QString()),
            0);
    }
    // Which of the lines that read exactly so it is: such lines end together, and the history runs by end.
    const Session& line = sessions[static_cast<size_t>(found)];
    qsizetype copy = 0;
    for (qsizetype i = found - 1; i >= 0 && sessions[static_cast<size_t>(i)].endedAtMSecs() == line.endedAtMSecs();
         --i) {
        if (sessions[static_cast<size_t>(i)] == line)
            ++copy;
    }
    return SessionRef::of(line, copy);
}

NotesEdit::Card NotesEdit::cardOf(const QList<LogEntry>& all, qsizetype entry)
{
    const LogEntry& shown = all.at(entry);
    Card card { shown.id, startOf(shown), shown.skill().id(), 0 };
    for (qsizetype earlier = entry - 1; earlier >= 0 && all.at(earlier).startedAt == shown.startedAt; --earlier)
        card.place += isOf(all.at(earlier), card) ? 1 : 0;
    return card;
}

std::optional<qsizetype> NotesEdit::find(const QList<LogEntry>& all, const Card& card)
{
    const auto [from, to] = startedAt(all, card.startedAt);
    qsizetype place = card.place;
    for (qsizetype i = from; i < to; ++i) {
        if (isOf(all.at(i), card) && place-- == 0)
            return i;
    }
    // Its start or skill changed elsewhere: by its id, where no other entry has it.
    std::optional<qsizetype> byId;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).id != card.id)
            continue;
        if (byId)
            return std::nullopt;
        byId = i;
    }
    return byId;
}

// ---- The editor

std::optional<qsizetype> NotesEdit::begin(const QList<LogEntry>& all, qsizetype entry)
{
    if (entry < 0 || entry >= all.size())
        return std::nullopt;
    const std::optional<qsizetype> closed = editingEntry();
    // The draft open is dropped, as a pencil on another card drops it; one a write that was not made left is the
    // user's text that no file holds, and stays on its card.
    if (m_editor && m_editor->failure && m_editor->entry != entry)
        keep(*m_editor);
    Draft draft;
    draft.entry = entry;
    draft.card = cardOf(all, entry);
    if (std::optional<Draft> kept = takeKept(entry)) {
        draft.text = kept->text;
        draft.failure = kept->failure;
        draft.asShown = kept->asShown;
    } else {
        draft.text = all.at(entry).note();
        draft.asShown = shownOf(all, entry);
    }
    m_editor = std::move(draft);
    return closed;
}

void NotesEdit::edited(qsizetype entry, const QString& draft)
{
    if (isEditing(entry))
        m_editor->text = draft;
}

std::optional<qsizetype> NotesEdit::cancel()
{
    const std::optional<qsizetype> closed = editingEntry();
    m_editor.reset();
    return closed;
}

NotesEdit::Committed NotesEdit::commit(const QList<LogEntry>& all, qsizetype entry)
{
    Committed committed;
    if (!isEditing(entry) || entry >= all.size())
        return committed;
    Draft draft = *std::exchange(m_editor, std::nullopt);
    committed.entry = entry;
    const std::optional<QString> note = NotesLog::noteToWrite(draft.text, all.at(entry).note());
    if (!note)
        return committed;
    committed.stored = leadingGraphemes(*note, SessionRules::maxWrittenNoteLength);
    // The line may have moved since the editor opened (another program's lines taken in among the others): where the
    // card still shows it, its place now.
    if (all.at(entry).id == draft.asShown.id && all.at(entry).noteUtf8 == draft.asShown.note)
        draft.asShown.line = all.at(entry).line;
    NoteWrite write { draft.asShown, committed.stored, draft.text, cardOf(all, entry), ++m_lastToken, false };
    m_writes.push_back({ write, entry });
    committed.write = std::move(write);
    return committed;
}

// ---- The writes

NotesEdit::Back NotesEdit::written(quint64 token, Written outcome, const std::optional<QString>& failure)
{
    Back back;
    const auto out
        = std::find_if(m_writes.begin(), m_writes.end(), [&](const Out& o) { return o.write.token == token; });
    if (out == m_writes.end())
        return back;
    const Out done = std::move(*out);
    m_writes.erase(out);
    switch (outcome) {
    case Written::changed:
        break;
    case Written::notFound:
        // Removed elsewhere meanwhile: the card shows what is stored once the list is read.
        m_readAfterWrites = true;
        break;
    case Written::changedElsewhere:
    case Written::failed: {
        // The tracker's notice of the change, if one was made, reads the list.
        if (done.write.overEmptied)
            break;
        // A note emptied here whose write was not made: its card comes back when the list is read, among the cards
        // of its line's copies.
        if (done.entry < 0)
            cardComesBack(done.write.card);
        Draft draft { done.entry, done.write.card, done.write.draft,
            outcome == Written::changedElsewhere ? std::optional(NotesEdit::changedElsewhereText()) : failure,
            done.write.line };
        if (done.entry >= 0 && isEditing(done.entry)) {
            // Its card has the editor again: the draft typed there is the newer, and says why the last save failed.
            m_editor->failure = draft.failure;
            m_editor->asShown = draft.asShown;
        } else {
            keep(std::move(draft));
        }
        back.changed = done.entry >= 0 ? std::optional(done.entry) : std::nullopt;
        // The card shows the note as stored, and the draft beside it, once the list is read.
        m_readAfterWrites = true;
        break;
    }
    }
    if (m_writes.isEmpty() && std::exchange(m_readAfterWrites, false))
        back.readAgain = true;
    return back;
}

QString NotesEdit::changedElsewhereText()
{
    // Return again writes the draft over the other program's note: said here, as the stop card says it.
    return QStringLiteral("This note was changed elsewhere, so your edit wasn\u2019t saved. Save it again to replace "
                          "that note.");
}

void NotesEdit::cardComesBack(const Card& card)
{
    const auto movedDown = [&](Card& other) {
        if (other.id == card.id && other.startedAt == card.startedAt && other.skillId == card.skillId
            && other.place >= card.place)
            ++other.place;
    };
    if (m_editor)
        movedDown(m_editor->card);
    for (Draft& draft : m_kept)
        movedDown(draft.card);
    for (Out& out : m_writes)
        movedDown(out.write.card);
}

// ---- The drafts kept

const NotesEdit::Draft* NotesEdit::keptOn(qsizetype entry) const
{
    for (const Draft& draft : m_kept) {
        if (draft.entry >= 0 && draft.entry == entry)
            return &draft;
    }
    return nullptr;
}

bool NotesEdit::hasDraftsToPlace() const
{
    return !m_kept.isEmpty() || (m_editor && m_editor->entry < 0);
}

std::optional<NotesEdit::Draft> NotesEdit::takeKept(qsizetype entry)
{
    const auto kept
        = std::find_if(m_kept.cbegin(), m_kept.cend(), [&](const Draft& draft) { return draft.entry == entry; });
    if (entry < 0 || kept == m_kept.cend())
        return std::nullopt;
    Draft draft = *kept;
    m_kept.erase(kept);
    return draft;
}

void NotesEdit::keep(Draft draft)
{
    // A newer draft for the same card stands in for the older one.
    m_kept.removeIf([&](const Draft& kept) {
        return draft.entry >= 0 ? kept.entry == draft.entry : kept.entry < 0 && kept.card == draft.card;
    });
    m_kept.push_back(std::move(draft));
}

// ---- The list's entries changed

void NotesEdit::follow(Draft& draft, const QList<LogEntry>& all)
{
    if (draft.entry < 0)
        return;
    draft.card = cardOf(all, draft.entry);
    const Shown now = shownOf(all, draft.entry);
    // As it read when the editor opened, where it still does: another program's change is found by the write.
    if (now.note == draft.asShown.note) {
        draft.asShown.line = now.line;
        draft.asShown.alikeBefore = now.alikeBefore;
    }
}

void NotesEdit::followAll(const QList<LogEntry>& all)
{
    if (m_editor)
        follow(*m_editor, all);
    for (Draft& draft : m_kept)
        follow(draft, all);
}

void NotesEdit::entryRemoved(const QList<LogEntry>& all, qsizetype entry)
{
    const auto moveUp = [entry](qsizetype& at) {
        if (at == entry)
            at = -1;
        else if (at > entry)
            --at;
    };
    if (m_editor)
        moveUp(m_editor->entry);
    for (Draft& draft : m_kept)
        moveUp(draft.entry);
    for (Out& out : m_writes)
        moveUp(out.entry);
    followAll(all);
}

void NotesEdit::entryInserted(const QList<LogEntry>& all, qsizetype entry)
{
    const auto moveDown = [entry](qsizetype& at) {
        if (at >= entry)
            ++at;
    };
    if (m_editor)
        moveDown(m_editor->entry);
    for (Draft& draft : m_kept)
        moveDown(draft.entry);
    for (Out& out : m_writes)
        moveDown(out.entry);
    followAll(all);
}

NotesEdit::Placed NotesEdit::entriesMade(const QList<LogEntry>& all, const SessionHistory* history)
{
    Placed placed;
    if (history)
        m_readAfterWrites = false;
    // The editor stays on its own line, whatever another program made of its note (a write from here then finds it
    // changed elsewhere, and says so): the card of that line, which copies of it tell apart by their order; else one
    // that reads as it did when the editor opened.
    if (m_editor && (history || m_editor->entry < 0)) {
        std::optional<qsizetype> at = find(all, m_editor->card);
        if (!at)
            at = findShown(all, m_editor->asShown);
        m_editor->entry = at.value_or(-1);
        follow(*m_editor, all);
    }
    QList<Draft> kept = std::exchange(m_kept, {});
    for (Draft& draft : kept) {
        if (!history && draft.entry >= 0) {
            m_kept.push_back(std::move(draft));
            continue;
        }
        std::optional<qsizetype> at = find(all, draft.card);
        if (!at)
            at = findShown(all, draft.asShown);
        draft.entry = at.value_or(-1);
        if (at) {
            // A write from here replaces the note as it now reads: the user was told it was changed elsewhere.
            draft.asShown = shownOf(all, *at);
            draft.card = cardOf(all, *at);
            // Never over the editor: the draft waits for its card to be told apart from the editor's.
            if (*at == editingEntry())
                draft.entry = -1;
            m_kept.push_back(std::move(draft));
            continue;
        }
        if (!history) {
            m_kept.push_back(std::move(draft));
            continue;
        }
        // Its card went with its note, emptied elsewhere: no text of another program stands in the way, and the
        // draft is written to that line as it now reads rather than lost with the card. A line gone altogether takes
        // the draft with it, as the session it was for went.
        const std::span<const Session> sessions = history->sessions();
        const auto emptied = std::find_if(sessions.begin(), sessions.end(), [&](const Session& session) {
            return session.id() == draft.card.id && session.startedAtMSecs() == draft.card.startedAt
                && !NotesLog::isNoted(session.noteUtf8());
        });
        if (emptied == sessions.end())
            continue;
        Shown line { emptied->id(), static_cast<qint32>(emptied - sessions.begin()), emptied->startedAtMSecs(),
            emptied->skillId(), {}, static_cast<qint32>(emptied->activeSeconds()), 0 };
        NoteWrite write { line, leadingGraphemes(draft.text.trimmed(), SessionRules::maxWrittenNoteLength), draft.text,
            draft.card, ++m_lastToken, true };
        m_writes.push_back({ write, -1 });
        placed.writes.push_back(std::move(write));
    }
    // Where no editor is open, the newest draft a write left opens it, with the keyboard.
    if (!m_editor) {
        for (qsizetype i = m_kept.size() - 1; i >= 0; --i) {
            if (m_kept.at(i).entry < 0)
                continue;
            m_editor = m_kept.takeAt(i);
            placed.opened = m_editor->entry;
            break;
        }
    }
    return placed;
}

QString NotesEdit::brokenInvariant(const QList<LogEntry>& all) const
{
    const auto shows = [&](qsizetype entry, const QUuid& id) {
        return entry == -1 || (entry >= 0 && entry < all.size() && all.at(entry).id == id);
    };
    if (m_editor && !shows(m_editor->entry, m_editor->card.id))
        return QStringLiteral("the editor is on a card of another line");
    QSet<qsizetype> cards;
    for (const Draft& draft : m_kept) {
        if (!shows(draft.entry, draft.card.id))
            return QStringLiteral("a kept draft is on a card of another line");
        if (draft.entry >= 0 && (cards.contains(draft.entry) || draft.entry == editingEntry()))
            return QStringLiteral("two drafts are on one card");
        cards.insert(draft.entry);
    }
    quint64 token = 0;
    for (const Out& out : m_writes) {
        if (out.write.token <= token)
            return QStringLiteral("the writes out are not in the order they went");
        token = out.write.token;
        if (!shows(out.entry, out.write.card.id))
            return QStringLiteral("a write out follows a card of another line");
    }
    if (m_readAfterWrites && m_writes.isEmpty())
        return QStringLiteral("the list waits to be read after writes, with none out");
    return {};
}

} // namespace forvale
