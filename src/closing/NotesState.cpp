#include "closing/NotesState.h"

#include "tracking/Session.h"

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
    mergeOptional(write, std::move(later.write));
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
    made.visible.resize(made.entries.size());
    std::iota(made.visible.begin(), made.visible.end(), qsizetype(0));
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
    // A list filtered already is worked out whole, as the filters need it.
    if (history.size() < m_services.openInPartsFrom || isFiltering())
        return reloadWhole(history, catalogue);
    readAfresh(history);
    // A rest still being made was made from an older history.
    m_restResult.drop();
    m_rest.reset();
    NotesLog::Overview seen = NotesLog::overview(history.sessions(), catalogue, m_services.style(), firstScreenEntries);
    QList<LogEntry> first = std::move(seen.first);
    if (first.size() == seen.count)
        return setEntries(std::move(first));
    m_rest = Rest { 0, first.size(), false, seen.count, std::move(seen.said), std::move(seen.skills), history,
        catalogue, false };
    Actions actions = setEntries(std::move(first));
    m_rest->touched = false;
    return actions;
}

NotesState::Actions NotesState::reloadWhole(const SessionHistory& history, const QList<Skill>& catalogue)
{
    readAfresh(history);
    m_restResult.drop();
    m_rest.reset();
    return setEntries(NotesLog::entries(history.sessions(), catalogue, roomForNewNotes));
}

void NotesState::readAfresh(const SessionHistory& history)
{
    holdHistory(history);
    // An edit kept by its entry names its line in the history read, as the entries are made afresh from it.
    nameEditedLine();
    m_editingEntry.reset();
    m_placesMoved = false;
    m_readAfterWrites = false;
    m_holdAgain = false;
}

NotesState::Actions NotesState::setEntries(QList<LogEntry> entries)
{
    m_all = std::move(entries);
    return entriesChanged();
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
    return actions;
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
    return actions;
}

NotesState::Actions NotesState::queryChanged(const QString& query)
{
    if (query == m_query)
        return {};
    m_query = query;
    m_queryToShow = true;
    return searchAgain();
}

NotesState::Actions NotesState::skillChosen(const std::optional<QString>& skillId)
{
    m_skillFilter = skillId;
    return refresh();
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
        return {};
    m_visible = std::move(found.visible);
    m_days = std::move(found.days);
    return shown(std::move(found.said));
}

NotesState::Actions NotesState::restMade(RestMade made)
{
    if (!m_restResult.arrived(made.token) || !m_rest)
        return {};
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
        return actions;
    }
    // The first cards stay as they were measured, and where they are in the view.
    actions.entriesAppended = true;
    if (isFiltering()) {
        actions += searchAgain();
        return actions;
    }
    m_searches.dropSearch();
    m_visible = std::move(made.visible);
    m_days = std::move(made.days);
    m_searches.remember(QString(), m_skillFilter, m_visible);
    m_whole = Whole { m_visible, m_days, rest.said, 0 };
    actions += shown(rest.said);
    return actions;
}

NotesState::Actions NotesState::formsMade(FormsMade made)
{
    m_searches.formsMade(m_all, std::move(made));
    return {};
}

NotesState::Actions NotesState::entriesBack()
{
    m_searches.entriesBack(m_all);
    return {};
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
    return actions;
}

NotesState::Actions NotesState::noteStored(qsizetype entry, const QString& stored, const SessionRef& logged)
{
    if (entry < 0 || entry >= m_all.size())
        return {};
    renumberCopies(entry, loggedOf(entry), stored.isEmpty() ? SessionRef() : logged);
    if (stored.isEmpty())
        return removeEntry(entry);
    LogEntry& changed = m_all[entry];
    changed.setNote(stored);
    changed.searchPlace = NotesLog::placeOfOwnForm(changed.noteUtf8, SearchFormPlace::asItIs);
    changed.edited = QExplicitlySharedDataPointer<const LogEntry::Edited>(
        logged.asRead ? new LogEntry::Edited(*logged.asRead) : nullptr);
    changed.copy = static_cast<qint32>(logged.copy);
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
        return actions;
    }
    actions.changed = entry;
    // A search on its way read the note as it was: the same query again, over the notes as they are.
    if (m_searches.isSearching())
        actions += searchLater();
    return actions;
}

void NotesState::renumberCopies(qsizetype entry, const SessionRef& was, const SessionRef& now)
{
    // The lines after it that read as it did are one copy fewer of that reading now, and those that read as it does
    // now one more: each goes on naming its own line. Lines that read alike started alike, so they are the entries
    // right after it with its start.
    const QDateTime startedAt = m_all.at(entry).startedAt;
    for (qsizetype later = entry + 1; later < m_all.size() && m_all.at(later).startedAt == startedAt; ++later) {
        const SessionRef line = loggedOf(later);
        if (!line.asRead || line.id != m_all.at(entry).id)
            continue;
        if (was.asRead && *line.asRead == *was.asRead && line.copy > was.copy)
            --m_all[later].copy;
        else if (now.asRead && *line.asRead == *now.asRead && line.copy >= now.copy)
            ++m_all[later].copy;
    }
}

NotesState::Actions NotesState::removeEntry(qsizetype entry)
{
    Actions actions;
    actions.removed = entry;
    if (m_editingEntry && *m_editingEntry >= entry) {
        if (*m_editingEntry == entry)
            m_editingEntry.reset();
        else
            --*m_editingEntry;
    }
    const QDate day = m_startDays.at(entry);
    // While the rest is made, the chips stay those of the whole history until it comes.
    const QList<Skill> skills = m_rest ? m_skills : skillsWithout(m_all, m_skills, entry);
    // The entries before it move down one place and the first place goes: a recent note (the one mostly edited) is
    // near the front, and the rest of a long history stays where it is.
    std::rotate(m_all.begin(), m_all.begin() + entry, m_all.begin() + entry + 1);
    m_all.removeFirst();
    std::rotate(m_startDays.begin(), m_startDays.begin() + entry, m_startDays.begin() + entry + 1);
    m_startDays.removeFirst();
    // What the last searches found moves up past it, and so do the notes' search forms.
    m_searches.entriesMoved(m_all);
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

// ---- Editing a note

namespace {

// Whether both name a line of one session that started at one moment, with one skill: what another program's change
// of its note leaves as it was.
bool isSameLine(const SessionRef& line, const SessionRef& other)
{
    return line.id == other.id && line.asRead && other.asRead
        && line.asRead->startedAtMSecs() == other.asRead->startedAtMSecs()
        && line.asRead->skillId() == other.asRead->skillId();
}

} // namespace

SessionRef NotesState::loggedOf(qsizetype entry) const
{
    if (m_holdsHistory || !m_services.sessions)
        return m_all.at(entry).logged(m_history.sessions());
    return m_all.at(entry).logged(m_services.sessions().sessions());
}

std::optional<qsizetype> NotesState::editingEntry() const
{
    if (m_editingEntry)
        return m_editingEntry;
    for (qsizetype i = 0; m_editing && i < m_all.size(); ++i) {
        if (isEditing(i))
            return i;
    }
    return std::nullopt;
}

NotesState::Actions NotesState::beginEdit(qsizetype entry)
{
    if (entry < 0 || entry >= m_all.size())
        return {};
    Actions actions;
    // Another program moved sessions from the places the entries name: the card's own line is looked up, and the list
    // is read again once the edit's write is back.
    std::optional<SessionRef> looked;
    if (m_pendingWrites == 0 && m_placesMoved) {
        looked = lineShowing(entry);
        if (!looked) {
            actions.readAgain = true;
            return actions;
        }
        m_readAfterWrites = true;
    }
    actions.editorClosed = editingEntry();
    m_draft = m_all.at(entry).note();
    if (looked) {
        m_editing = std::move(looked);
        m_editingEntry = entry;
    } else if (m_pendingWrites > 0 && !m_holdsHistory) {
        // Naming its line now would wait for the write on its way: named once it is back.
        m_editing = SessionRef::byId(m_all.at(entry).id);
        m_editingEntry = entry;
    } else {
        m_editing = loggedOf(entry);
        m_editingEntry.reset();
    }
    m_failure.reset();
    actions.focusEditor = true;
    actions.changed = entry;
    return actions;
}

void NotesState::draftEdited(qsizetype entry, const QString& draft)
{
    if (entry >= 0 && entry < m_all.size() && isEditing(entry))
        m_draft = draft;
}

NotesState::Actions NotesState::cancelEdit()
{
    Actions actions;
    actions.changed = editingEntry();
    m_editing.reset();
    m_editingEntry.reset();
    m_draft.clear();
    m_failure.reset();
    return actions;
}

NotesState::Actions NotesState::commitEdit(qsizetype entry)
{
    const bool shown = entry >= 0 && entry < m_all.size();
    const std::optional<QString> note = shown ? NotesLog::noteToWrite(m_draft, m_all.at(entry).note()) : std::nullopt;
    const QString draft = std::exchange(m_draft, QString());
    // An edit whose line was looked up names it.
    const std::optional<SessionRef> looked
        = m_editingEntry == entry && m_editing && m_editing->asRead ? m_editing : std::nullopt;
    m_editing.reset();
    m_editingEntry.reset();
    m_failure.reset();
    Actions actions;
    if (!shown)
        return actions;
    if (!note) {
        // Nothing to write: the card closes its editor and shows the note as it is.
        actions.changed = entry;
        return actions;
    }
    const SessionRef which = looked.value_or(loggedOf(entry));
    if (!which.asRead) {
        actions.readAgain = true;
        return actions;
    }
    // The card shows the note as the tracker keeps it at once (an empty one takes the card away); the write follows.
    const QDateTime startedAt = m_all.at(entry).startedAt;
    const QString stored = leadingGraphemes(*note, SessionRules::maxWrittenNoteLength);
    qsizetype place = 0;
    for (qsizetype earlier = entry - 1; earlier >= 0 && m_all.at(earlier).startedAt == startedAt; --earlier)
        place += isSameLine(loggedOf(earlier), which) ? 1 : 0;
    SessionRef logged;
    if (!stored.isEmpty()) {
        const Session session = which.asRead->withNote(stored);
        // Which copy it is among equal lines, should it now read like another: those started with it, before it.
        qsizetype copy = 0;
        for (qsizetype earlier = entry - 1; earlier >= 0 && m_all.at(earlier).startedAt == startedAt; --earlier) {
            if (m_all.at(earlier).id == session.id() && loggedOf(earlier).asRead == session)
                ++copy;
        }
        logged = SessionRef::of(session, copy);
    }
    // Only its text changed, or it went: its skill, its day and every other card stay as they are.
    actions += noteStored(entry, stored, logged);
    ++m_pendingWrites;
    // A history still held would make the tracker copy its sessions before it writes.
    letGoOfHistory();
    actions.write = NoteWrite { which, stored, draft, place, false };
    return actions;
}

NotesState::Actions NotesState::written(
    const NoteWrite& write, Written outcome, const QList<Skill>& catalogue, const std::optional<QString>& storageError)
{
    Actions actions;
    if (--m_pendingWrites == 0) {
        // The tracker's history once the last write is done, for the edit open: the entries keep their places in it.
        if (m_editing && m_services.sessions)
            holdHistory(m_services.sessions());
        nameEditedLine();
        // What another program changed meanwhile, read now that reading waits for nothing.
        if (outcome == Written::changed && std::exchange(m_readAfterWrites, false))
            actions.readAgain = true;
    }
    // The tracker's notice of the change, if it was made, reads the history again.
    if (write.overEmptied)
        return actions;
    switch (outcome) {
    case Written::changed:
        break;
    case Written::notFound:
        // Changed or removed elsewhere meanwhile: the card shows what is stored.
        actions.readAgain = true;
        break;
    case Written::changedElsewhere:
        // Another program changed this very note meanwhile: neither text is lost, the user decides.
    case Written::failed:
        actions = reloadWhole(m_services.sessions ? m_services.sessions() : m_history, catalogue);
        actions += takeBack(write, outcome == Written::changedElsewhere, storageError);
        break;
    }
    return actions;
}

NotesState::Actions NotesState::takeBack(
    const NoteWrite& write, bool changedElsewhere, const std::optional<QString>& storageError)
{
    // An edit opened meanwhile keeps the editor; the note as stored is back either way.
    if (m_editing)
        return {};
    const SessionRef& which = write.which;
    qsizetype place = write.place;
    const auto logged = [&](const LogEntry& entry) { return loggedOf(&entry - m_all.constData()); };
    // A write that failed left the line as it read.
    auto found
        = changedElsewhere ? m_all.cend() : std::find_if(m_all.cbegin(), m_all.cend(), [&](const LogEntry& entry) {
              return entry.id == which.id && logged(entry) == which;
          });
    // Changed elsewhere, the line reads otherwise now: the draft goes back to it as it is, to be saved over it. Lines
    // of a merged or copied log may share its id, its start and its skill (and read alike): the one in its place
    // among them is it; by the id alone only where no other line has it.
    for (auto it = m_all.cbegin(); found == m_all.cend() && it != m_all.cend(); ++it) {
        if (it->id == which.id && isSameLine(logged(*it), which) && std::exchange(place, place - 1) == 0)
            found = it;
    }
    const auto sameId = [&](const LogEntry& entry) { return entry.id == which.id; };
    if (found == m_all.cend() && std::count_if(m_all.cbegin(), m_all.cend(), sameId) == 1)
        found = std::find_if(m_all.cbegin(), m_all.cend(), sameId);
    Actions actions;
    if (found == m_all.cend()) {
        if (!changedElsewhere)
            return actions;
        // Its note was emptied elsewhere, so its card went with it: no text of another stands in the way, and the
        // draft is written to the session as it now reads rather than lost with the card.
        const std::span<const Session> sessions = m_history.sessions();
        const auto emptied = std::find_if(sessions.begin(), sessions.end(),
            [&](const Session& session) { return session.id() == which.id && session.note().isEmpty(); });
        if (emptied == sessions.end())
            return actions;
        ++m_pendingWrites;
        actions.write = NoteWrite { SessionRef::of(*emptied, 0),
            leadingGraphemes(write.draft, SessionRules::maxWrittenNoteLength), write.draft, 0, true };
        return actions;
    }
    const qsizetype at = found - m_all.cbegin();
    m_draft = write.draft;
    m_editing = loggedOf(at);
    m_failure = changedElsewhere ? std::optional(changedElsewhereText()) : storageError;
    actions.focusEditor = true;
    actions += refresh();
    actions.scrollTo = at;
    return actions;
}

std::optional<SessionRef> NotesState::lineShowing(qsizetype entry) const
{
    // The session that reads as the card shows it, and which of the lines that read so it is.
    const SessionHistory history = m_holdsHistory || !m_services.sessions ? m_history : m_services.sessions();
    const LogEntry& shown = m_all.at(entry);
    const Session* found = nullptr;
    for (const Session& session : history) {
        if (session.id() == shown.id && session.startedAtMSecs() == shown.startedAt.toMSecsSinceEpoch()
            && NotesLog::trimmedNote(session.noteUtf8()) == shown.noteUtf8) {
            found = &session;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    qsizetype copy = 0;
    for (const Session& session : history) {
        if (&session == found)
            break;
        if (session == *found)
            ++copy;
    }
    return SessionRef::of(*found, copy);
}

void NotesState::nameEditedLine()
{
    if (!m_editingEntry)
        return;
    if (!m_editing) {
        m_editingEntry.reset();
        return;
    }
    // One looked up names its line already; its entry tells its card while the places the entries name are moved.
    if (m_editing->asRead) {
        if (!m_placesMoved)
            m_editingEntry.reset();
        return;
    }
    if (!m_holdsHistory && m_pendingWrites > 0)
        return;
    const qsizetype entry = *std::exchange(m_editingEntry, std::nullopt);
    if (entry >= m_all.size())
        return;
    m_editing = m_placesMoved ? lineShowing(entry).value_or(SessionRef::byId(m_all.at(entry).id)) : loggedOf(entry);
}

// ---- Holding the history

void NotesState::holdForEdit(SessionHistory history, bool placesMoved, bool notesTaken)
{
    holdHistory(std::move(history));
    m_placesMoved = m_placesMoved || placesMoved;
    m_readAfterWrites = m_readAfterWrites || notesTaken;
}

void NotesState::letGoWhenIdle()
{
    if (!m_editing && m_pendingWrites == 0 && m_holdsHistory && !m_rest)
        letGoOfHistory();
}

void NotesState::aboutToLog()
{
    if (m_pendingWrites == 0 && m_holdsHistory && !m_rest) {
        letGoOfHistory();
        m_holdAgain = true;
    }
}

void NotesState::placesKept()
{
    // The history as it is now, with the places the entries name in it, for the edit open.
    if (std::exchange(m_holdAgain, false) && m_pendingWrites == 0 && m_editing && m_services.sessions)
        holdHistory(m_services.sessions());
}

bool NotesState::sessionTookPlace(qsizetype place)
{
    if (m_rest || m_holdsHistory || entriesHeld()) {
        m_holdAgain = false;
        return false;
    }
    for (LogEntry& entry : m_all) {
        if (entry.line >= place)
            ++entry.line;
    }
    placesKept();
    return true;
}

bool NotesState::sessionsTookPlaces(const SessionHistory& now, qsizetype from, qsizetype written)
{
    if (m_rest || m_holdsHistory || entriesHeld()) {
        m_holdAgain = false;
        return false;
    }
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
    placesKept();
    return true;
}

std::optional<NotesState::Actions> NotesState::noteWritten(
    const SessionHistory& now, qsizetype place, const QUuid& id, const QList<Skill>& catalogue)
{
    const std::span<const Session> sessions = now.sessions();
    if (m_rest || m_holdsHistory || entriesHeld() || m_pendingWrites > 0 || place < 0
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
    if (m_editingEntry && *m_editingEntry >= k)
        ++*m_editingEntry;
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
        return actions;
    }
    if (searching) {
        actions += searchLater();
        return actions;
    }
    saySentences(actions);
    if (!isFiltering())
        wholeIsShown(actions);
    return actions;
}

QString NotesState::changedElsewhereText()
{
    // Return again writes the draft over the other program's note: said here, as the stop card says it.
    return QStringLiteral("This note was changed elsewhere, so your edit wasn\u2019t saved. Save it again to replace "
                          "that note.");
}

} // namespace forvale
