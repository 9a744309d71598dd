#pragma once

#include "closing/NotesEdit.h"
#include "closing/NotesLog.h"
#include "closing/NotesSearches.h"
#include "platform/LatestResult.h"
#include "tracking/SessionHistory.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace forvale {

// The notes window's list without a widget or a timer: every noted session as an entry, the day each started, what
// the query and the skill filter let through and its day groups, the chips' skills, and the rest of a long history
// while it is made. Two parts change apart from it: the searches (`NotesSearches`: the pooled jobs, the search forms,
// what the last searches found) and the edit (`NotesEdit`: the editor, its draft, the writes out, the drafts they left
// on cards). The window tells it what happened (a reload, a result of a pooled job, a query, a skill, a note edited
// or emptied, a write's outcome) and does what it answers: shows the list again, rebuilds the chips, measures cards
// again, runs the jobs it hands out off the UI thread and brings their results back, sends the writes. Whatever comes
// back for an older job, or for entries that changed since, changes nothing shown. Each part's rules are checked after
// every event in a debug build (`brokenInvariant`).
class NotesState {
public:
    struct Services {
        std::function<DurationStyle()> style;
        QTimeZone zone;
        // From how many notes a search runs off the UI thread.
        qsizetype searchOffThreadFrom = 25000;
        // From how many sessions a reload shows the first screen at once and the rest later.
        qsizetype openInPartsFrom = 25000;
    };

    using NoteWrite = NotesEdit::NoteWrite;
    using Written = NotesEdit::Written;

    // The entries a list opened in parts shows first: more than a tall screen holds.
    static constexpr qsizetype firstScreenEntries = 200;

    // ---- The jobs handed out, and what they bring back. Each runs on any thread, over what it holds alone.
    using SearchJob = NotesSearches::SearchJob;
    using Found = NotesSearches::Found;
    static Found find(SearchJob& job) { return NotesSearches::find(job); }
    using SummaryJob = NotesSearches::SummaryJob;
    using Summed = NotesSearches::Summed;
    static Summed sum(SummaryJob& job) { return NotesSearches::sum(job); }
    using IndexJob = NotesSearches::IndexJob;
    using FormsMade = NotesSearches::FormsMade;
    static FormsMade makeForms(IndexJob& job) { return NotesSearches::makeForms(job); }

    struct RestJob {
        LatestResult::Token token = 0;
        std::optional<SessionHistory> history;
        QList<Skill> catalogue;
        QTimeZone zone;
    };
    struct RestMade {
        LatestResult::Token token = 0;
        QList<LogEntry> entries;
        QList<QDate> startDays;
        // Every entry visible, with its day groups, as the unfiltered list shows them: worked out here, as grouping
        // hundreds of thousands of notes would hold up the UI thread.
        QList<qsizetype> visible;
        NotesLog::Days days;
        // The notes' search forms, each entry's place in them written already: taking them in on the UI thread would
        // hand out a list of every note and write a place into every entry there.
        std::shared_ptr<const NotesLog::SearchForms> forms;
    };
    static RestMade makeRest(RestJob& job);

    // What the window does in answer, in this order.
    struct Actions {
        std::optional<qsizetype> removed; // this entry left `all()`: the entries after it moved up one place
        // This entry joined `all()`, the entries from its place on moving down one; without `show`, the items are
        // set again over `days()`.
        std::optional<qsizetype> inserted;
        bool forgetHeights = false; // every card is measured again
        bool entriesAppended = false; // more entries followed the ones shown, which stay as they were
        bool chips = false; // the chips follow `skillsWithNotes()` again
        bool show = false; // the list is shown again from `visible()` and `days()`
        bool fromTop = false; // with `show`: from its top, as a new query's list
        // Without `show`: the entry's card (and its day's label, where `dayGone`) left what is shown.
        std::optional<qsizetype> dropped;
        std::optional<qsizetype> dayGone;
        std::optional<qsizetype> textChanged; // the entry's text changed: its height is worked out again
        std::optional<qsizetype> changed; // the entry's card is measured again where it shows
        std::optional<qsizetype> editorClosed; // the same, for the card whose editor closed as another opened
        bool focusEditor = false; // the editor that opens takes the keyboard
        bool readAgain = false; // the window reads the tracker's history again (`reload`)
        QList<NoteWrite> writes; // handed to the tracker, in order; each outcome comes back through `written`
        std::optional<qsizetype> scrollTo; // the list scrolls until the entry's card is in view
        std::optional<NotesLog::Summary> said; // the sentences to show (with `show`: instead of working them out)
        bool afterPaint = false; // call `painted()` once the list has painted, later on the UI thread
        std::optional<SearchJob> search;
        std::optional<SummaryJob> summary;
        std::optional<RestJob> rest;
        std::optional<IndexJob> index;

        Actions& operator+=(Actions&& later);
    };

    explicit NotesState(Services services);

    // ---- Events
    // The tracker's history read again: the query stays, a filter on a skill that has no note any more goes, the
    // editor stays on its card and every draft a write left finds its card again. A long one, unfiltered, shows its
    // first screen now and the rest once `painted` hands out its job. Never while a write is out: the list would show
    // those notes as they were (`readAfterWrites`).
    Actions reload(const SessionHistory& history, const QList<Skill>& catalogue);
    // The same, all of it at once.
    Actions reloadWhole(const SessionHistory& history, const QList<Skill>& catalogue);
    // The list painted: `afterPaint` when jobs wait for it.
    Actions listPainted();
    // Called later on the UI thread after that: the jobs that waited for the paint.
    Actions painted();
    Actions queryChanged(const QString& query);
    Actions skillChosen(const std::optional<QString>& skillId);
    // The entry's note is now `stored` (as the tracker keeps it, trimmed); an empty one takes it away.
    Actions noteStored(qsizetype entry, const QString& stored);
    // Everything worked out again from the state, at once.
    Actions refresh();
    // ---- Editing a note: at most one editor is open (`NotesEdit`).
    Actions beginEdit(qsizetype entry);
    // The editor's text, while it is the entry's.
    void draftEdited(qsizetype entry, const QString& draft);
    Actions cancelEdit();
    // The draft as the entry's note: shown at once, and handed out as a write (`writes`) when it differs.
    Actions commitEdit(qsizetype entry);
    // The tracker's outcome of a write handed out. One that was not made leaves its draft on its card with why: in
    // the editor where no other card has it, else beside the card's note; the list is read again once no write is
    // out, so that the card shows the note as stored.
    Actions written(const NoteWrite& write, Written outcome, const std::optional<QString>& storageError);
    // A change the entries do not follow came while a write of ours was on its way: the list is read once the writes
    // are back, as reading it before would show their notes as they were.
    void readAfterWrites() { m_edit.readAfterWrites(); }
    // Said under the editor when another program changed the note while it was edited.
    static QString changedElsewhereText() { return NotesEdit::changedElsewhereText(); }
    // ---- Sessions the tracker took in among the others, followed without reading every note again
    // A session without a note took the place `place` in the tracker's history, the ones from there on moving down
    // one: the entries that name them follow. False where that cannot be done here (the list is still being made, or
    // a job reads the entries), and the list is read again instead.
    bool sessionTookPlace(qsizetype place);
    // Sessions without a note went among the others, wherever (a stop beside another program's lines dated earlier,
    // those lines themselves), and nothing else changed a note: the noted sessions of `now` are the entries' own, in
    // the same order, and each entry takes the place of its session there; every session before `from` kept its
    // place. False where that cannot be done here (the list is still being made, a job reads the entries, or `now`
    // does not hold the entries' sessions in their order), and the list is read again instead.
    // `written`: the place of a session whose note was just written, which no entry shows yet (`noteWritten`).
    bool sessionsTookPlaces(const SessionHistory& now, qsizetype from = 0, qsizetype written = -1);
    // A note was written into the session `id` at `place` of `now` (the stop card's, saved while the list is open),
    // every session keeping its place: it becomes a card where a fresh list shows it, its day and chip made where new,
    // a query's result kept. None where that cannot be done here (the list is still being made, a job reads the
    // entries, a write of ours is on its way, a card shows that line already, or a card of its id started with it),
    // and the list is read again instead.
    std::optional<Actions> noteWritten(
        const SessionHistory& now, qsizetype place, const QUuid& id, const QList<Skill>& catalogue);
    // The entries, for a job of the window's own off the UI thread: nothing is written into them until `entriesBack`.
    QList<LogEntry> lendEntries()
    {
        m_searches.lent();
        return m_all;
    }
    // Such a job let go of them (its copy is gone).
    Actions entriesBack();
    // A pooled job's result, back on the UI thread once the job let go of what it held.
    Actions restMade(RestMade made);
    Actions formsMade(FormsMade made);
    Actions searchFound(Found found);
    Actions summed(const Summed& summed);

    // ---- State
    const QList<LogEntry>& all() const { return m_all; }
    // The edit: which card has the editor, its draft and why its last write was not made.
    std::optional<qsizetype> editingEntry() const { return m_edit.editingEntry(); }
    bool isEditing(qsizetype entry) const { return m_edit.isEditing(entry); }
    QString draft() const { return m_edit.editor() ? m_edit.editor()->text : QString(); }
    std::optional<QString> failure() const { return m_edit.editor() ? m_edit.editor()->failure : std::nullopt; }
    // The draft a write that was not made left on the entry's card, while another card has the editor.
    const NotesEdit::Draft* keptDraftOn(qsizetype entry) const { return m_edit.keptOn(entry); }
    // Why a draft was not saved, where the filters hide its card (the editor's, or one kept): said above the list.
    struct HiddenFailure {
        qsizetype entry = -1;
        QString text;
    };
    std::optional<HiddenFailure> hiddenFailure() const;
    // Writes handed out whose outcome has not come back yet.
    int pendingWrites() const { return m_edit.pendingWrites(); }
    const QList<QDate>& startDays() const { return m_startDays; }
    const QString& query() const { return m_query; }
    const std::optional<QString>& skillFilter() const { return m_skillFilter; }
    bool isFiltering() const { return LogFilter { m_query, m_skillFilter }.isFiltering(); }
    const QList<qsizetype>& visible() const { return m_visible; }
    bool isVisible(qsizetype entry) const;
    const NotesLog::Days& days() const { return m_days; }
    const QList<Skill>& skillsWithNotes() const { return m_skills; }
    // How many notes the header counts: all of them while the rest is made.
    qsizetype shownCount() const;
    // The entries of the rest, not made yet.
    qsizetype entriesToCome() const;
    bool isOpeningInParts() const { return m_rest.has_value(); }
    // The footer closes the list once it is all there.
    bool showsFooter() const { return !m_rest && !m_days.isEmpty(); }
    // The sentences of what is visible, worked out now.
    NotesLog::Summary summary() const;
    // Whether every job handed out is back and the search forms are worked out.
    bool isSettled() const { return m_searches.isSettled() && !m_rest; }
    // Whether the notes' search forms are worked out.
    bool isIndexed() const { return m_searches.isIndexed(); }
    // The entry's note in its search form, as a search reads it.
    QByteArray searchNoteOf(qsizetype entry) const { return NotesLog::searchNoteOf(m_all.at(entry), searchForms()); }
    // The block of search forms the entries' places are in.
    const NotesLog::SearchForms* searchForms() const { return m_searches.forms(); }
    // Whether the newest search runs off the UI thread still.
    bool isSearching() const { return m_searches.isSearching(); }

    // ---- The parts, and their rules
    const NotesEdit& edit() const { return m_edit; }
    const NotesSearches& searches() const { return m_searches; }
    // What of the list's rules, or its parts', does not hold; empty where all do.
    QString brokenInvariant() const;

private:
    struct Rest {
        LatestResult::Token token = 0;
        qsizetype headSize = 0;
        bool touched = false; // a note of the first screen was edited or emptied since
        qsizetype count = 0;
        NotesLog::Summary said;
        QList<Skill> skills;
        // What the rest is made from, until its job goes out once the first screen painted.
        std::optional<SessionHistory> history;
        QList<Skill> catalogue;
        bool queued = false;
    };

    // Run after every event in a debug build.
    void checkInvariants() const;
    Actions checked(Actions actions) const
    {
        checkInvariants();
        return actions;
    }
    Actions setEntries(QList<LogEntry> entries, const SessionHistory& history);
    Actions searchAgain();
    Actions searchLater();
    void makeEverythingVisible();
    Actions entriesChanged();
    Actions removeEntry(qsizetype entry);
    // The two sentences for the entries shown now: off the UI thread over a long list.
    void saySentences(Actions& actions);
    bool dropShown(qsizetype entry, QDate date, Actions& actions);
    Actions shown(std::optional<NotesLog::Summary> said = std::nullopt);
    // A job that holds the entries: they are not written into while one is out.
    bool entriesHeld() const { return !m_all.isDetached(); }

    Services m_services;
    QList<LogEntry> m_all;
    QList<QDate> m_startDays;
    QString m_query;
    std::optional<QString> m_skillFilter;
    QList<qsizetype> m_visible;
    NotesLog::Days m_days;
    QList<Skill> m_skills;
    // The unfiltered list and its sentences, until the entries are read again: a card that comes or goes is taken
    // into it, so that a cleared search over a long history neither searches nor groups every note again.
    struct Whole {
        QList<qsizetype> visible;
        NotesLog::Days days;
        std::optional<NotesLog::Summary> said; // none: worked out when the whole list shows again
        LatestResult::Token saying = 0; // the summary job that works them out, over this list
    };
    // After a card came or went on a filtered list: the whole one takes the change too, or is worked out afresh when
    // it cannot.
    void keepWhole(std::optional<Whole> whole, const std::function<bool(Whole&)>& change);
    // After the same on the unfiltered list: the list shown is the whole one, its sentences those `actions` say.
    void wholeIsShown(const Actions& actions);
    std::optional<Whole> m_whole;
    std::optional<Rest> m_rest;
    LatestResult m_restResult;
    bool m_queryToShow = false; // the query changed since the list was last shown
    NotesSearches m_searches;
    NotesEdit m_edit;
};

} // namespace forvale
