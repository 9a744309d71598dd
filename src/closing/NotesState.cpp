#include "closing/NotesState.h"

#include "tracking/Session.h"

#include <QtGlobal>

#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

namespace forvale {

namespace {

// The new notes the entries take in before the newest without moving: the first stop card's note of a window open
// over a long history would otherwise move every entry to a new block.
constexpr qsizetype roomForNewNotes = 256;

// The skills in the order of their first notes once the entry goes, worked out from that order as it is rather than
// from every entry: only where the entry is its skill's first note does that skill move, behind the skills whose
// first notes come before its next one, or go with its last note. A recent note (the one mostly emptied) is settled
// by the few entries around it.
QList<Skill> skillsWithout(const QList<LogEntry>& all, const QList<Skill>& skills, qsizetype entry)
{
    const QString& id = all.at(entry).skill().id();
    for (qsizetype i = 0; i < entry; ++i) {
        if (all.at(i).skill().id() == id)
            return skills;
    }
    const auto own = std::find_if(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
    if (own == skills.cend()) {
        QList<LogEntry> left = all;
        left.removeAt(entry);
        return NotesLog::skillsWithNotes(left);
    }
    const qsizetype at = own - skills.cbegin();
    // The skills after it in the order have their first notes after it.
    QSet<QString> later;
    for (qsizetype k = at + 1; k < skills.size(); ++k)
        later.insert(skills.at(k).id());
    QSet<QString> passed;
    bool another = false;
    for (qsizetype i = entry + 1; i < all.size() && !another; ++i) {
        const QString& other = all.at(i).skill().id();
        another = other == id;
        if (!another && later.contains(other))
            passed.insert(other);
    }
    QList<Skill> left = skills;
    const Skill moved = left.takeAt(at);
    if (another)
        left.insert(at + passed.size(), moved);
    return left;
}

template <typename T> void mergeOptional(std::optional<T>& into, std::optional<T> later)
{
    if (later)
        into = std::move(later);
}

} // namespace

NotesState::Actions& NotesState::Actions::operator+=(Actions&& later)
{
    mergeOptional(removed, later.removed);
    mergeOptional(inserted, later.inserted);
    forgetHeights = forgetHeights || later.forgetHeights;
    entriesAppended = entriesAppended || later.entriesAppended;
    chips = chips || later.chips;
    show = show || later.show;
    fromTop = fromTop || later.fromTop;
    mergeOptional(dropped, later.dropped);
    mergeOptional(dayGone, later.dayGone);
    mergeOptional(textChanged, later.textChanged);
    mergeOptional(changed, later.changed);
    mergeOptional(editorClosed, later.editorClosed);
    focusEditor = focusEditor || later.focusEditor;
    readAgain = readAgain || later.readAgain;
    writes += std::move(later.writes);
    mergeOptional(scrollTo, later.scrollTo);
    mergeOptional(said, std::move(later.said));
    afterPaint = afterPaint || later.afterPaint;
    mergeOptional(search, std::move(later.search));
    mergeOptional(summary, std::move(later.summary));
    mergeOptional(rest, std::move(later.rest));
    mergeOptional(index, std::move(later.index));
    return *this;
}

// ---- The jobs

NotesState::RestMade NotesState::makeRest(RestJob& job)
{
    RestMade made;
    made.token = job.token;
    made.entries = NotesLog::entries(job.history->sessions(), job.catalogue, roomForNewNotes);
    made.startDays = NotesLog::startDays(made.entries, job.zone);
    // With room before the first and after the last, as the entries have it.
    made.visible.reserve(2 * roomForNewNotes + made.entries.size());
    made.visible.resize(roomForNewNotes + made.entries.size());
    std::iota(made.visible.begin() + roomForNewNotes, made.visible.end(), qsizetype(0));
    made.visible.remove(0, roomForNewNotes);
    made.days = NotesLog::days(made.startDays, made.visible);
    auto forms = std::make_shared<NotesLog::SearchForms>(made.entries);
    LogEntry* entries = made.entries.data();
    for (qsizetype i = 0; i < made.entries.size(); ++i)
        entries[i].searchPlace = forms->place(i);
    forms->dropPlaces();
    made.forms = std::move(forms);
    // The history goes before the result is seen: a write of the tracker would copy it while it is held.
    job.history.reset();
    return made;
}

// ---- Events

NotesState::NotesState(Services services)
    : m_services(std::move(services))
{
}

NotesState::Actions NotesState::reload(const SessionHistory& history, const QList<Skill>& catalogue)
{
    // A list filtered already is worked out whole, as the filters need it; so is one with drafts a write left, whose
    // cards may lie far down.
    if (history.size() < m_services.openInPartsFrom || isFiltering() || !m_edit.kept().isEmpty())
        return reloadWhole(history, catalogue);
    // A rest still being made was made from an older history.
    m_restResult.drop();
    m_rest.reset();
    NotesLog::Overview seen = NotesLog::overview(history.sessions(), catalogue, m_services.style(), firstScreenEntries);
    QList<LogEntry> first = std::move(seen.first);
    if (first.size() == seen.count)
        return checked(setEntries(std::move(first), history));
    m_rest = Rest { 0, first.size(), false, seen.count, std::move(seen.said), std::move(seen.skills), history,
        catalogue, false };
    Actions actions = setEntries(std::move(first), history);
    m_rest->touched = false;
    return checked(std::move(actions));
}

NotesState::Actions NotesState::reloadWhole(const SessionHistory& history, const QList<Skill>& catalogue)
{
    m_restResult.drop();
    m_rest.reset();
    return checked(setEntries(NotesLog::entries(history.sessions(), catalogue, roomForNewNotes), history));
}

NotesState::Actions NotesState::setEntries(QList<LogEntry> entries, const SessionHistory& history)
{
    Q_ASSERT(m_edit.pendingWrites() == 0);
    m_all = std::move(entries);
    Actions actions = entriesChanged();
    // The editor stays on its card, and a draft a write left opens the editor where none is open.
    NotesEdit::Placed placed = m_edit.entriesMade(m_all, &history);
    if (placed.opened) {
        actions.focusEditor = true;
        actions.scrollTo = placed.opened;
    }
    actions.writes += std::move(placed.writes);
    return actions;
}

NotesState::Actions NotesState::entriesChanged()
{
    m_searches.entriesMade(m_all);
    m_whole.reset();
    m_startDays = NotesLog::startDays(m_all, m_services.zone);
    if (m_rest) {
        // The chips are those of the whole history, and a filter on a skill of the rest stays.
        m_skills = m_rest->skills;
        if (m_skillFilter && std::none_of(m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) {
                return skill.id() == *m_skillFilter;
            }))
            m_skillFilter.reset();
    } else {
        m_skillFilter = NotesLog::keptSkillFilter(m_all, m_skillFilter);
        m_skills = NotesLog::skillsWithNotes(m_all);
    }
    Actions actions;
    // A card's text, duration or skill may have changed under the same entry.
    actions.forgetHeights = true;
    actions.chips = true;
    actions += refresh();
    return actions;
}

NotesState::Actions NotesState::listPainted()
{
    Actions actions;
    // The rest of a long history and the search forms are made once the first screen has painted, so that they never
    // hold up that paint on a busy machine (or one with a single processor).
    if (m_rest && m_rest->history && !std::exchange(m_rest->queued, true))
        actions.afterPaint = true;
    if (m_searches.listPainted(m_rest.has_value()))
        actions.afterPaint = true;
    return checked(std::move(actions));
}

NotesState::Actions NotesState::painted()
{
    Actions actions;
    if (m_rest && m_rest->history && m_rest->queued) {
        RestJob job;
        job.token = m_restResult.start();
        job.history = std::exchange(m_rest->history, std::nullopt);
        job.catalogue = m_rest->catalogue;
        job.zone = m_services.zone;
        // Every entry again, the first ones with the others: they are few, and the rest starts where they end.
        actions.rest = std::move(job);
    }
    actions.index = m_searches.painted(m_all);
    return checked(std::move(actions));
}

NotesState::Actions NotesState::queryChanged(const QString& query)
{
    if (query == m_query)
        return {};
    m_query = query;
    m_queryToShow = true;
    return checked(searchAgain());
}

NotesState::Actions NotesState::skillChosen(const std::optional<QString>& skillId)
{
    m_skillFilter = skillId;
    return checked(refresh());
}

NotesState::Actions NotesState::shown(std::optional<NotesLog::Summary> said)
{
    // Sentences still being worked out are for what the list showed before.
    m_searches.dropSummary();
    Actions actions;
    actions.show = true;
    actions.fromTop = std::exchange(m_queryToShow, false);
    actions.said = std::move(said);
    return actions;
}

NotesState::Actions NotesState::refresh()
{
    // A search still running was for what the list showed before this.
    m_searches.dropSearch();
    // A search waits for the whole history, a moment away: until then the first screen shows unfiltered.
    if (m_rest) {
        makeEverythingVisible();
        return shown();
    }
    // Every note, as the list showed them last over these entries: grouping a long history's notes by day and summing
    // them up is not done again for each cleared search.
    if (!isFiltering() && m_whole) {
        m_visible = m_whole->visible;
        m_days = m_whole->days;
        if (!m_whole->said)
            m_whole->said = summary();
        return shown(m_whole->said);
    }
    m_visible = m_searches.search(m_all, LogFilter { m_query, m_skillFilter });
    m_days = NotesLog::days(m_startDays, m_visible);
    if (isFiltering())
        return shown();
    m_whole = Whole { m_visible, m_days, summary() };
    return shown(m_whole->said);
}

NotesState::Actions NotesState::searchAgain()
{
    // A query that lets every note through shows them all at once: there is nothing to search, and the list never
    // waits for a search behind others on their way.
    return m_all.size() >= m_services.searchOffThreadFrom && isFiltering() ? searchLater() : refresh();
}

void NotesState::makeEverythingVisible()
{
    m_visible.resize(m_all.size());
    std::iota(m_visible.begin(), m_visible.end(), qsizetype(0));
    m_days = NotesLog::days(m_startDays, m_visible);
}

NotesState::Actions NotesState::searchLater()
{
    if (m_rest)
        return refresh();
    Actions actions;
    actions.search
        = m_searches.searchLater(m_all, m_startDays, LogFilter { m_query, m_skillFilter }, m_services.style());
    return actions;
}

NotesState::Actions NotesState::searchFound(Found found)
{
    // Another query was typed, or the list was worked out afresh, since this one started.
    if (!m_searches.searchFound(m_all, found))
        return checked({});
    m_visible = std::move(found.visible);
    m_days = std::move(found.days);
    return checked(shown(std::move(found.said)));
}

NotesState::Actions NotesState::restMade(RestMade made)
{
    if (!m_restResult.arrived(made.token) || !m_rest)
        return checked({});
    const Rest rest = *std::exchange(m_rest, std::nullopt);
    if (!rest.touched) {
        m_all = std::move(made.entries);
        m_startDays = std::move(made.startDays);
    } else {
        // A note of the first screen was edited or taken away meanwhile: the first entries as they are now, then the
        // rest.
        QList<LogEntry> all = m_all;
        QList<QDate> startDays = m_startDays;
        all.reserve(all.size() + made.entries.size() - rest.headSize);
        startDays.reserve(all.capacity());
        for (qsizetype i = rest.headSize; i < made.entries.size(); ++i) {
            all.push_back(std::move(made.entries[i]));
            // Its place is in the rest's forms, which the first entries have none in: all of them are indexed anew.
            all.back().searchPlace = {};
            startDays.push_back(made.startDays.at(i));
        }
        m_all = std::move(all);
        m_startDays = std::move(startDays);
    }
    m_searches.entriesMade(m_all);
    if (!rest.touched && made.forms)
        m_searches.formsCame(std::move(made.forms));
    // The first entries keep their places: an editor on a card of the rest finds it now.
    m_edit.entriesMade(m_all, nullptr);
    m_whole.reset();
    m_skillFilter = NotesLog::keptSkillFilter(m_all, m_skillFilter);
    Actions actions;
    const QList<Skill> skills = rest.touched ? NotesLog::skillsWithNotes(m_all) : rest.skills;
    if (skills != m_skills) {
        m_skills = skills;
        actions.chips = true;
    }
    if (rest.touched) {
        actions.forgetHeights = true;
        actions += searchAgain();
        return checked(std::move(actions));
    }
    // The first cards stay as they were measured, and where they are in the view.
    actions.entriesAppended = true;
    if (isFiltering()) {
        actions += searchAgain();
        return checked(std::move(actions));
    }
    m_searches.dropSearch();
    m_visible = std::move(made.visible);
    m_days = std::move(made.days);
    m_searches.remember(QString(), m_skillFilter, m_visible);
    m_whole = Whole { m_visible, m_days, rest.said, 0 };
    actions += shown(rest.said);
    return checked(std::move(actions));
}

NotesState::Actions NotesState::formsMade(FormsMade made)
{
    m_searches.formsMade(m_all, std::move(made));
    return checked({});
}

NotesState::Actions NotesState::entriesBack()
{
    m_searches.entriesBack(m_all);
    return checked({});
}

NotesState::Actions NotesState::summed(const Summed& summed)
{
    const bool wanted = m_searches.summed(m_all, summed);
    // The whole list's sentences, though a search may show another list by now.
    if (m_whole && m_whole->saying != 0 && m_whole->saying == summed.token) {
        m_whole->said = summed.said;
        m_whole->saying = 0;
    }
    Actions actions;
    if (wanted)
        actions.said = summed.said;
    return checked(std::move(actions));
}

NotesState::Actions NotesState::noteStored(qsizetype entry, const QString& stored)
{
    if (entry < 0 || entry >= m_all.size())
        return {};
    if (stored.isEmpty())
        return checked(removeEntry(entry));
    LogEntry& changed = m_all[entry];
    changed.setNote(stored);
    changed.searchPlace = NotesLog::placeOfOwnForm(changed.noteUtf8, SearchFormPlace::asItIs);
    if (m_rest)
        m_rest->touched = true;
    // The unfiltered list, its days and its sentences do not depend on a note's text: kept, a cleared search after an
    // edit shows every note at once (worked out again, it held the UI thread for 70-110 ms at a million sessions).
    m_searches.noteChanged();
    Actions actions;
    // A search may now find it or lose it.
    if (!LogFilter { m_query, std::nullopt }.searchKey().isEmpty()) {
        actions.textChanged = entry;
        actions += searchAgain();
        return checked(std::move(actions));
    }
    actions.changed = entry;
    // A search on its way read the note as it was: the same query again, over the notes as they are.
    if (m_searches.isSearching())
        actions += searchLater();
    return checked(std::move(actions));
}

NotesState::Actions NotesState::removeEntry(qsizetype entry)
{
    Actions actions;
    actions.removed = entry;
    const QDate day = m_startDays.at(entry);
    // While the rest is made, the chips stay those of the whole history until it comes.
    const QList<Skill> skills = m_rest ? m_skills : skillsWithout(m_all, m_skills, entry);
    // The entries before it move down one place and the first place goes: a recent note (the one mostly edited) is
    // near the front, and the rest of a long history stays where it is.
    std::rotate(m_all.begin(), m_all.begin() + entry, m_all.begin() + entry + 1);
    m_all.removeFirst();
    std::rotate(m_startDays.begin(), m_startDays.begin() + entry, m_startDays.begin() + entry + 1);
    m_startDays.removeFirst();
    // What the last searches found moves up past it, and so do the notes' search forms and the drafts.
    m_searches.entriesMoved(m_all);
    m_edit.entryRemoved(m_all, entry);
    // Unfiltered, the whole list is the one shown, which drops the card in place once nothing else holds it.
    const bool wasFiltering = isFiltering();
    if (wasFiltering) {
        keepWhole(std::exchange(m_whole, std::nullopt), [&](Whole& kept) {
            const auto shownAt = std::lower_bound(kept.visible.cbegin(), kept.visible.cend(), entry);
            if (shownAt == kept.visible.cend() || *shownAt != entry)
                return false;
            const std::optional<qsizetype> dayIndex = kept.days.dayOf(entry, day);
            if (!dayIndex)
                return false;
            kept.days.drop(entry, *dayIndex, kept.visible, shownAt - kept.visible.cbegin());
            return true;
        });
    } else {
        m_whole.reset();
    }
    if (m_rest) {
        --m_rest->count;
        m_rest->touched = true;
    }
    const std::optional<QString> filter = m_skillFilter;
    if (skills != m_skills) {
        m_skills = skills;
        // The skills left are exactly those with a note.
        if (m_skillFilter && std::none_of(m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) {
                return skill.id() == *m_skillFilter;
            }))
            m_skillFilter.reset();
        actions.chips = true;
    }
    // While a search runs, what is shown is not what the query finds: the list is worked out afresh.
    if (m_all.isEmpty() || m_skillFilter != filter || m_searches.isSearching() || !dropShown(entry, day, actions))
        actions += refresh();
    else if (!wasFiltering)
        wholeIsShown(actions);
    return actions;
}

bool NotesState::dropShown(qsizetype entry, QDate date, Actions& actions)
{
    // The entry leaves what is shown and its day, and every later entry moves up one place: what the filters let
    // through is otherwise the same, so nothing is searched or grouped again.
    const auto shownAt = std::lower_bound(m_visible.cbegin(), m_visible.cend(), entry);
    if (shownAt == m_visible.cend() || *shownAt != entry)
        return false;
    const std::optional<qsizetype> dayIndex = m_days.dayOf(entry, date);
    if (!dayIndex)
        return false;
    const bool dayGoes = m_days.drop(entry, *dayIndex, m_visible, shownAt - m_visible.cbegin());
    actions.dropped = entry;
    if (dayGoes)
        actions.dayGone = *dayIndex;
    if (m_days.isEmpty()) {
        // Its last card went under the filters: "Nothing matches that yet." in place of the days.
        actions += refresh();
        return true;
    }
    saySentences(actions);
    return true;
}

void NotesState::saySentences(Actions& actions)
{
    // Over a long list the two sentences need a pass over every visible entry: it runs off the UI thread, and the old
    // sentences show for the moment it takes.
    if (!m_rest && m_visible.size() >= m_services.searchOffThreadFrom) {
        actions.summary = m_searches.sumLater(m_all, m_visible, isFiltering(), m_services.style());
    } else {
        m_searches.dropSummary();
        actions.said = summary();
    }
}

void NotesState::keepWhole(std::optional<Whole> whole, const std::function<bool(Whole&)>& change)
{
    if (!whole || !change(*whole))
        return;
    whole->said.reset();
    whole->saying = 0;
    m_whole = std::move(whole);
}

void NotesState::wholeIsShown(const Actions& actions)
{
    if (m_rest)
        return;
    m_whole = Whole { m_visible, m_days, actions.said, actions.summary ? actions.summary->token : 0 };
}

NotesLog::Summary NotesState::summary() const
{
    if (m_rest)
        return m_rest->said;
    return NotesLog::summary(m_all, m_visible, isFiltering(), m_services.style());
}

qsizetype NotesState::shownCount() const
{
    return m_rest ? m_rest->count : m_visible.size();
}

qsizetype NotesState::entriesToCome() const
{
    return m_rest ? std::max<qsizetype>(0, m_rest->count - m_all.size()) : 0;
}

bool NotesState::isVisible(qsizetype entry) const
{
    return std::binary_search(m_visible.cbegin(), m_visible.cend(), entry);
}

// ---- Editing a note

NotesState::Actions NotesState::beginEdit(qsizetype entry)
{
    if (entry < 0 || entry >= m_all.size())
        return {};
    Actions actions;
    actions.editorClosed = m_edit.begin(m_all, entry);
    actions.focusEditor = true;
    actions.changed = entry;
    return checked(std::move(actions));
}

void NotesState::draftEdited(qsizetype entry, const QString& draft)
{
    m_edit.edited(entry, draft);
}

NotesState::Actions NotesState::cancelEdit()
{
    Actions actions;
    actions.changed = m_edit.cancel();
    return checked(std::move(actions));
}

NotesState::Actions NotesState::commitEdit(qsizetype entry)
{
    NotesEdit::Committed committed = m_edit.commit(m_all, entry);
    Actions actions;
    if (committed.entry < 0)
        return checked(std::move(actions));
    if (!committed.write) {
        // Nothing to write: the card closes its editor and shows the note as it is.
        actions.changed = entry;
        return checked(std::move(actions));
    }
    // The card shows the note as the tracker keeps it at once (an empty one takes the card away), its skill, its day
    // and every other card staying as they are; the write follows, naming its line as the card showed it, so nothing
    // here waits for a write before it.
    actions += noteStored(entry, committed.stored);
    actions.writes.push_back(std::move(*committed.write));
    return checked(std::move(actions));
}

NotesState::Actions NotesState::written(
    const NoteWrite& write, Written outcome, const std::optional<QString>& storageError)
{
    const NotesEdit::Back back = m_edit.written(write.token, outcome, storageError);
    Actions actions;
    actions.changed = back.changed;
    actions.readAgain = back.readAgain;
    return checked(std::move(actions));
}

std::optional<NotesState::HiddenFailure> NotesState::hiddenFailure() const
{
    const NotesEdit::Draft* editor = m_edit.editor() ? &*m_edit.editor() : nullptr;
    if (editor && editor->failure && editor->entry >= 0 && !isVisible(editor->entry))
        return HiddenFailure { editor->entry, *editor->failure };
    for (const NotesEdit::Draft& kept : m_edit.kept()) {
        if (kept.failure && kept.entry >= 0 && !isVisible(kept.entry))
            return HiddenFailure { kept.entry, *kept.failure };
    }
    return std::nullopt;
}

// ---- Sessions taken in among the others

bool NotesState::sessionTookPlace(qsizetype place)
{
    if (m_rest || entriesHeld())
        return false;
    for (LogEntry& entry : m_all) {
        if (entry.line >= place)
            ++entry.line;
    }
    checkInvariants();
    return true;
}

bool NotesState::sessionsTookPlaces(const SessionHistory& now, qsizetype from, qsizetype written)
{
    if (m_rest || entriesHeld())
        return false;
    // Each entry from `from` on by its old place, then the noted sessions of `now` from there in order: the k-th of
    // them is the session of the entry with the k-th old place. One pass over the entries and one over the sessions
    // from `from` on: every place before it stayed.
    from = std::max<qsizetype>(0, from);
    qint32 last = -1;
    for (const LogEntry& entry : std::as_const(m_all))
        last = std::max(last, entry.line);
    const qsizetype lines = std::max<qsizetype>(0, last + 1 - from);
    std::vector<qint32> entryAt(static_cast<size_t>(lines), -1);
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const qint32 line = m_all.at(i).line;
        if (line < from)
            continue;
        qint32& at = entryAt[static_cast<size_t>(line - from)];
        if (at >= 0)
            return false;
        at = static_cast<qint32>(i);
    }
    std::vector<std::pair<qint32, qint32>> moved; // entry, new place
    size_t next = 0;
    const auto sessions = now.sessions();
    if (sessions.size() > static_cast<size_t>(std::numeric_limits<qint32>::max())
        || static_cast<size_t>(from) > sessions.size())
        return false;
    for (size_t place = static_cast<size_t>(from); place < sessions.size(); ++place) {
        const QByteArray& note = sessions[place].noteUtf8();
        if (note.isEmpty() || static_cast<qsizetype>(place) == written)
            continue;
        while (next < entryAt.size() && entryAt[next] < 0)
            ++next;
        // The entry's note is mostly the session's own bytes: that is told without reading them.
        const LogEntry* expected = next < entryAt.size() ? &m_all.at(entryAt[next]) : nullptr;
        if ((!expected || note.constData() != expected->noteUtf8.constData()) && !NotesLog::isNoted(note))
            continue;
        if (!expected || expected->id != sessions[place].id())
            return false;
        moved.emplace_back(entryAt[next++], static_cast<qint32>(place));
    }
    while (next < entryAt.size() && entryAt[next] < 0)
        ++next;
    if (next != entryAt.size())
        return false;
    for (const auto& [entry, place] : moved) {
        if (m_all.at(entry).line != place)
            m_all[entry].line = place;
    }
    checkInvariants();
    return true;
}

std::optional<NotesState::Actions> NotesState::noteWritten(
    const SessionHistory& now, qsizetype place, const QUuid& id, const QList<Skill>& catalogue)
{
    const std::span<const Session> sessions = now.sessions();
    if (m_rest || entriesHeld() || m_edit.pendingWrites() > 0 || place < 0
        || static_cast<size_t>(place) >= sessions.size() || place > std::numeric_limits<qint32>::max())
        return std::nullopt;
    // One pass over the entries' places, none over the history: a card that shows the line already had its note
    // changed, which only a read tells right.
    for (const LogEntry& entry : std::as_const(m_all)) {
        if (entry.line == place)
            return std::nullopt;
    }
    const Session& session = sessions[static_cast<size_t>(place)];
    // Lines taken in since moved it: read again.
    if (session.id() != id)
        return std::nullopt;
    if (!NotesLog::isNoted(session.noteUtf8()))
        return Actions {};
    const bool wasEmpty = m_all.isEmpty();
    LogEntry entry = NotesLog::entries(sessions.subspan(static_cast<size_t>(place), 1), catalogue).front();
    entry.line = static_cast<qint32>(place);
    entry.searchPlace = NotesLog::placeOfOwnForm(entry.noteUtf8, SearchFormPlace::asItIs);
    // Its place: newest start first, the log's order among equal starts.
    const qint64 start = session.startedAtMSecs();
    const auto at = std::partition_point(m_all.cbegin(), m_all.cend(), [&](const LogEntry& other) {
        const qint64 started = other.startedAt.toMSecsSinceEpoch();
        return started != start ? started > start : other.line < place;
    });
    const qsizetype k = at - m_all.cbegin();
    // Lines of one id that started together may read alike, and a card names which of them it is: read again.
    for (auto it = at; it != m_all.cend() && it->startedAt == entry.startedAt; ++it) {
        if (it->id == entry.id)
            return std::nullopt;
    }
    for (auto it = at; it != m_all.cbegin() && (it - 1)->startedAt == entry.startedAt; --it) {
        if ((it - 1)->id == entry.id)
            return std::nullopt;
    }
    // The chips follow the first notes: its skill moves up to it where its first note came after it. The skills of
    // the entries before it are the first of the chips; a recent note (the one mostly written) has few before it.
    QList<Skill> skills = m_skills;
    const QString skillId = entry.skill().id();
    QSet<QString> before;
    bool seen = false;
    for (qsizetype i = 0; i < k && !seen; ++i) {
        seen = m_all.at(i).skill().id() == skillId;
        before.insert(m_all.at(i).skill().id());
    }
    if (!seen) {
        skills.removeIf([&](const Skill& skill) { return skill.id() == skillId; });
        skills.insert(before.size(), entry.skill());
    }
    const QDate day = NotesLog::startDays({ entry }, m_services.zone).front();
    m_all.insert(k, std::move(entry));
    m_startDays.insert(k, day);
    m_edit.entryInserted(m_all, k);
    // What the last searches found is by the old places, and so are the notes' search forms on their way.
    m_searches.entriesMoved(m_all);
    // Unfiltered, the whole list is the one shown, which takes the card in place once nothing else holds it.
    if (isFiltering())
        keepWhole(std::exchange(m_whole, std::nullopt),
            [&](Whole& kept) { return kept.days.insert(k, day, kept.visible, true); });
    else
        m_whole.reset();
    Actions actions;
    actions.inserted = k;
    if (skills != m_skills) {
        m_skills = std::move(skills);
        actions.chips = true;
    }
    const LogFilter filter { m_query, m_skillFilter };
    // While a search runs, it was for the entries as they were: the same query again, over them as they are.
    const bool searching = m_searches.isSearching();
    const bool shows
        = !searching && NotesLog::passes(m_all.at(k), filter.searchKey().toUtf8(), m_skillFilter, searchForms());
    if (wasEmpty || !m_days.insert(k, day, m_visible, shows)) {
        actions += refresh();
        return checked(std::move(actions));
    }
    if (searching) {
        actions += searchLater();
        return checked(std::move(actions));
    }
    saySentences(actions);
    if (!isFiltering())
        wholeIsShown(actions);
    return checked(std::move(actions));
}

// ---- The rules

void NotesState::checkInvariants() const
{
#ifndef QT_NO_DEBUG
    const QString broken = brokenInvariant();
    Q_ASSERT_X(broken.isEmpty(), "NotesState", qPrintable(broken));
#endif
}

QString NotesState::brokenInvariant() const
{
    if (m_startDays.size() != m_all.size())
        return QStringLiteral("the start days are not one for each entry");
    for (qsizetype i = 0; i < m_visible.size(); ++i) {
        if (m_visible.at(i) < 0 || m_visible.at(i) >= m_all.size() || (i > 0 && m_visible.at(i - 1) >= m_visible.at(i)))
            return QStringLiteral("what is shown is not entries in their order");
    }
    if (m_days.allEntries().size() != m_visible.size())
        return QStringLiteral("the day groups do not hold what is shown");
    if (m_whole && m_whole->days.allEntries().size() != m_whole->visible.size())
        return QStringLiteral("the whole list's day groups do not hold it");
    if (m_skillFilter && !m_rest && !m_all.isEmpty()
        && std::none_of(
            m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) { return skill.id() == *m_skillFilter; }))
        return QStringLiteral("a skill is chosen that no note has");
    QSet<qint32> lines;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const LogEntry& entry = m_all.at(i);
        if (entry.noteUtf8.isEmpty())
            return QStringLiteral("an entry has no note");
        if (i > 0 && m_all.at(i - 1).startedAt < entry.startedAt)
            return QStringLiteral("the entries are not newest first");
        if (entry.line < 0 || lines.contains(entry.line))
            return QStringLiteral("two entries name one line");
        lines.insert(entry.line);
    }
    if (QString broken = m_searches.brokenInvariant(m_all); !broken.isEmpty())
        return broken;
    return m_edit.brokenInvariant(m_all);
}

} // namespace forvale
