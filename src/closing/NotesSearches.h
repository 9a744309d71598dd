#pragma once

#include "closing/NotesLog.h"
#include "platform/LatestResult.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace forvale {

// The searches of the notes window's list: the pooled jobs that search the notes, sum up what a search shows and
// work out the notes' search forms, each kind with its latest-result token, so that no older job's result shows over
// a newer one's; the forms that came back while a job held the entries, waiting until it lets them go; and what the
// last few searches found, kept until the entries change. The entries are the list's (`NotesState::all()`), handed
// in where a search reads them or their forms' places are written into them. UI thread only, apart from the jobs.
class NotesSearches {
public:
    // ---- The jobs handed out, and what they bring back. Each runs on any thread, over what it holds alone.
    struct SearchJob {
        LatestResult::Token token = 0;
        QList<LogEntry> all; // shared with the list, never written while a job holds it
        std::shared_ptr<const NotesLog::SearchForms> forms; // the block the entries' search forms lie in
        QList<QDate> startDays;
        LogFilter filter;
        QString key;
        std::optional<QList<qsizetype>> narrowed; // what a search this one narrows found
        bool exact = false; // `narrowed` is what this one finds
        DurationStyle style {};
    };
    struct Found {
        LatestResult::Token token = 0;
        QList<qsizetype> visible;
        NotesLog::Days days;
        NotesLog::Summary said;
        std::optional<QString> key; // the query's search form, when this is a result to remember
        std::optional<QString> skillId;
    };
    static Found find(SearchJob& job);

    struct SummaryJob {
        LatestResult::Token token = 0;
        QList<LogEntry> all;
        QList<qsizetype> visible;
        bool filtering = false;
        DurationStyle style {};
    };
    struct Summed {
        LatestResult::Token token = 0;
        NotesLog::Summary said;
    };
    static Summed sum(SummaryJob& job);

    struct IndexJob {
        LatestResult::Token token = 0;
        QList<QByteArray> notes;
    };
    struct FormsMade {
        LatestResult::Token token = 0;
        std::shared_ptr<NotesLog::SearchForms> forms; // with each note's place, until they are taken
    };
    static FormsMade makeForms(IndexJob& job);

    // ---- The entries changed
    // Made afresh: what was found and forms on their way were for others. The forms are worked out once the list has
    // painted (a search before then works them out on the spot).
    void entriesMade(const QList<LogEntry>& all);
    // One came or went, the others moving by a place: what was found is by the old places, and so are forms still on
    // their way.
    void entriesMoved(const QList<LogEntry>& all);
    // A note's text changed: a search may now find it or lose it.
    void noteChanged() { m_recent.clear(); }
    // The forms of the entries just made came with them (the rest of a long history's, each place written already).
    void formsCame(std::shared_ptr<const NotesLog::SearchForms> forms);

    // ---- Searching
    // What the filter lets through, searched now: a query typed further only narrows what the last one found, and one
    // taken back finds what it found before.
    QList<qsizetype> search(QList<LogEntry>& all, const LogFilter& filter);
    // The same on a pooled thread, over the entries shared with the job.
    SearchJob searchLater(
        const QList<LogEntry>& all, const QList<QDate>& startDays, const LogFilter& filter, DurationStyle style);
    // A search's result came back: whether it is the newest one's (then remembered). Forms that waited for the job
    // are taken either way.
    bool searchFound(QList<LogEntry>& all, const Found& found);
    // No search out is wanted any more: the list shows something else.
    void dropSearch() { m_search.drop(); }
    // Whether the newest search runs off the UI thread still.
    bool isSearching() const { return m_search.isWaiting(); }
    void remember(const QString& key, const std::optional<QString>& skillId, const QList<qsizetype>& found);

    // ---- The sentences of what a search shows
    SummaryJob sumLater(
        const QList<LogEntry>& all, const QList<qsizetype>& visible, bool filtering, DurationStyle style);
    void dropSummary() { m_summary.drop(); }
    // The sentences came back: whether they are the newest summary's. Forms that waited are taken either way.
    bool summed(QList<LogEntry>& all, const Summed& summed);

    // ---- The notes' search forms
    // The list painted: whether the forms' job waits for a later turn of the UI thread (`painted`). Not while the
    // rest of a long history is still to come: its forms come with it.
    bool listPainted(bool restToCome);
    std::optional<IndexJob> painted(const QList<LogEntry>& all);
    void formsMade(QList<LogEntry>& all, FormsMade made);
    // The entries went to a job of the window's own, and came back: forms wait for them meanwhile.
    void lent() { ++m_lent; }
    void entriesBack(QList<LogEntry>& all);

    // Whether the notes' search forms are worked out.
    bool isIndexed() const { return m_indexed; }
    // Whether every job handed out is back and the forms are worked out.
    bool isSettled() const { return m_indexed && m_search.out() == 0 && m_summary.out() == 0; }
    // The block the entries' forms' places are in.
    const NotesLog::SearchForms* forms() const { return m_forms.get(); }
    // What of the part's own rules does not hold over these entries; empty where all do.
    QString brokenInvariant(const QList<LogEntry>& all) const;

private:
    struct RecentSearch {
        QString key;
        std::optional<QString> skillId;
        QList<qsizetype> visible;
    };

    void indexLater(const QList<LogEntry>& all);
    void indexNow(QList<LogEntry>& all);
    qsizetype recentSearchFor(const QString& key, const std::optional<QString>& skillId, bool& exact) const;
    void takeForms(QList<LogEntry>& all, FormsMade made);
    void takeWaitingForms(QList<LogEntry>& all);

    // What the last few searches found, until the entries change.
    QList<RecentSearch> m_recent;
    // The block the entries' search forms point into, when a pooled job worked them out.
    std::shared_ptr<const NotesLog::SearchForms> m_forms;
    bool m_indexed = true;
    bool m_indexWaitsForPaint = false;
    bool m_indexQueued = false;
    LatestResult m_index;
    // Forms that came back while a job held the entries: taken once it lets them go.
    std::optional<FormsMade> m_formsWaiting;
    LatestResult m_search;
    LatestResult m_summary;
    int m_lent = 0;
};

} // namespace forvale
