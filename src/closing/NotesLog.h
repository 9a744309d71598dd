#pragma once

#include "platform/FreedMemory.h"
#include "tracking/DurationStyle.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSharedData>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace forvale {

// Where a note's search form lies in a `NotesLog::SearchForms` block: read through the block the list holds, so a
// place taken for the wrong block reads the wrong bytes (or none), never memory that is gone. Most notes need no room
// there: a note whose form is its own bytes, or its bytes with the ASCII capitals lowered, is searched in them.
struct SearchFormPlace {
    static constexpr qint32 none = -1; // not worked out yet: a search works it out from the note
    static constexpr qint32 ownBytes = -2; // the note's bytes are its form
    static constexpr qint32 foldedBytes = -3; // the note's bytes with A-Z lowered are its form
    static constexpr qint32 asItIs = -4; // the note was changed here: a search works its form out from it
    qint32 offset = none;
    qint32 length = 0;
    // Whether the place lies in a block.
    bool inBlock() const { return offset >= 0; }
};

// One noted session as the notes window shows it.
struct LogEntry {
    QUuid id;
    // The line of the log it shows, by its place in the history the entries were made from (lines may share an id: a
    // copied or merged log, each line a card of its own that an edit changes alone). A write names its line by this
    // place, its id, start and note, and the tracker looks it up again where another program moved it.
    qint32 line = -1;
    // The note in UTF-8, trimmed, never empty: the history's own bytes wherever nothing was trimmed, so a long
    // history's notes are not held twice.
    QByteArray noteUtf8;
    QDateTime startedAt;
    qint32 activeSeconds = 0; // at most seven days in a valid session
    bool isManual = false; // the session's source is exactly "manual"

    // Where the note's search form is (composed, lower-cased, in UTF-8, where a match of whole characters is a match
    // of bytes), worked out once so a keystroke costs one byte search per note: its own bytes (with the ASCII capitals
    // lowered as it is searched), or its place in the list's block of forms (worked out off the UI thread), or none
    // yet: a search works out a missing one as it goes.
    SearchFormPlace searchPlace;

    // `Skill::display` of the session's skill (also a deleted skill has a name and a colour), and its name's search
    // form: one for all the entries of that skill.
    struct ShownSkill : QSharedData {
        ShownSkill(Skill skill, QByteArray searchName)
            : skill(std::move(skill))
            , searchName(std::move(searchName))
        {
        }
        Skill skill;
        QByteArray searchName;
    };
    QExplicitlySharedDataPointer<const ShownSkill> shownSkill;
    const Skill& skill() const;
    const QByteArray& searchSkillName() const;
    void setSkill(const Skill& skill);

    QString note() const;
    void setNote(const QString& note) { noteUtf8 = note.toUtf8(); }
    // Whether both show the same line.
    bool showsSameLineAs(const LogEntry& other) const { return id == other.id && line == other.line; }
};

} // namespace forvale

// Every member moves as its bytes do: a list of hundreds of thousands of them grows, and takes a card in near its
// front, by moving memory rather than each entry in turn.
Q_DECLARE_TYPEINFO(forvale::LogEntry, Q_RELOCATABLE_TYPE);

namespace forvale {

// The skill filter and the search of the notes window.
struct LogFilter {
    QString query;
    std::optional<QString> skillId;

    // The query as it is compared: trimmed, composed and lower-cased; empty matches everything.
    QString searchKey() const;
    bool isFiltering() const { return skillId.has_value() || !query.trimmed().isEmpty(); }
};

// What the notes window lists, worked out from the tracker's history without any widget: the noted sessions newest
// first, what passes the filters, the day groups, the skills of the chips and the two summary sentences. Pure: the
// caller passes "now", the time zone and the locale.
namespace NotesLog {

// The text as a search compares it: composed (NFC), lower-cased without locale rules, composed again.
QString searchForm(const QString& text);

// Every session with a note that is not blank, newest start first (sessions that started together keep the log's
// order), its skill named and coloured from `catalogue`; the notes' search forms are left to `indexSearch`. With
// `room`, the list has room for that many entries before its first, where newer notes join it, and as many after its
// last, where a note joining it elsewhere (a session stopped among later ones) moves only the entries after it.
QList<LogEntry> entries(std::span<const Session> sessions, const QList<Skill>& catalogue, qsizetype room = 0);
// A note's search form in UTF-8, from its text or from its UTF-8 bytes (a note in plain ASCII without capitals is its
// own search form, and shares its bytes).
QByteArray searchNote(const QString& note);
QByteArray searchNoteOfUtf8(const QByteArray& note);
// The note's UTF-8 without leading and trailing white space: the same bytes, shared, when there is none.
QByteArray trimmedNote(const QByteArray& note);
// Whether a session with this note is an entry: the note is not blank.
bool isNoted(const QByteArray& note);
// Where a note's form is when it needs no room in a block (its own bytes, folded or not), else `otherwise`.
SearchFormPlace placeOfOwnForm(const QByteArray& note, qint32 otherwise);

// The search forms of many notes, in order, in one block: worked out on a pooled thread for a long history, and
// given back whole when the last holder lets go. Entries keep only their form's place, read through the block.
class SearchForms {
public:
    explicit SearchForms(const QList<QByteArray>& notes);
    // The forms of the entries' notes, where `needsForm` says so (the others get no place).
    template <typename NeedsForm> SearchForms(const QList<LogEntry>& entries, NeedsForm needsForm);
    explicit SearchForms(const QList<LogEntry>& entries)
        : SearchForms(entries, [](const LogEntry&) { return true; })
    {
    }
    qsizetype size() const { return static_cast<qsizetype>(m_places.size()); }
    // Where the form of the note at `index` lies, until `dropPlaces`.
    SearchFormPlace place(qsizetype index) const;
    // The places were handed out: only the block stays.
    void dropPlaces() { m_places = {}; }
    // The bytes at a place, while the caller holds the block; none where the place lies outside it.
    std::optional<QByteArrayView> at(SearchFormPlace place) const;

private:
    void add(const QByteArray& note);

    QByteArray m_bytes;
    std::vector<SearchFormPlace> m_places;
};

template <typename NeedsForm> SearchForms::SearchForms(const QList<LogEntry>& entries, NeedsForm needsForm)
{
    m_places.reserve(static_cast<size_t>(entries.size()));
    for (const LogEntry& entry : entries) {
        if (needsForm(entry))
            add(entry.noteUtf8);
        else
            m_places.push_back({});
    }
    m_bytes.squeeze();
}

// Works out the search form of every entry that has none (or a place in a block no longer held): the forms that
// need room go into the block returned, which the entries' places are then read through.
std::shared_ptr<const SearchForms> indexSearch(QList<LogEntry>& all);

// The entry's note in its search form: its own, read from `forms` at its place, or worked out now.
QByteArray searchNoteOf(const LogEntry& entry, const SearchForms* forms);
// `searchKey` in its search form (`LogFilter::searchKey`), in UTF-8; `forms`, the block the entries' places are in.
bool passes(const LogEntry& entry, const QByteArray& searchKey, const std::optional<QString>& skillId,
    const SearchForms* forms = nullptr);
// The indexes into `all` of the entries that pass, in the order of `all`.
QList<qsizetype> visible(const QList<LogEntry>& all, const LogFilter& filter, const SearchForms* forms = nullptr);
// Those of `among` (indexes into `all`) that pass, in their order: a query typed further searches what the last found.
QList<qsizetype> passing(const QList<LogEntry>& all, const QList<qsizetype>& among, const QByteArray& searchKey,
    const std::optional<QString>& skillId, const SearchForms* forms);

// The visible entries grouped by the local day each started on, days and entries newest first. Each day is a range of
// one list of entries, which is the visible list itself (shared, not copied) where every day is one run of it: the
// rule, unless a clock was set back over midnight.
class Days {
public:
    struct Day {
        QDate date; // in the zone the days were grouped in
        qint32 from = 0;
        qint32 count = 0;
    };

    Days() = default;
    // `isVisible`: the entries are the visible list itself.
    Days(QList<Day> days, QList<qsizetype> entries, bool isVisible)
        : m_days(std::move(days))
        , m_entries(std::move(entries))
        , m_isVisible(isVisible)
    {
    }
    qsizetype size() const { return m_days.size(); }
    bool isEmpty() const { return m_days.isEmpty(); }
    QDate date(qsizetype day) const { return m_days.at(day).date; }
    // Indexes into the entries, newest first.
    std::span<const qsizetype> entries(qsizetype day) const
    {
        const Day& d = m_days.at(day);
        return { m_entries.constData() + d.from, static_cast<size_t>(d.count) };
    }
    // Every day's entries, one day after another.
    const QList<qsizetype>& allEntries() const { return m_entries; }
    // Whether both are the very same groups (not only equal ones).
    bool isSameAs(const Days& other) const
    {
        return m_days.constData() == other.m_days.constData() && m_entries.constData() == other.m_entries.constData();
    }
    // The day of `date`, where it holds the entry.
    std::optional<qsizetype> dayOf(qsizetype entry, QDate date) const;
    // The entry, of that day, leaves `visible` (where it is at `shownAt`) and its day, and every later entry moves up
    // one place. Whether its day went with it.
    bool drop(qsizetype entry, qsizetype day, QList<qsizetype>& visible, qsizetype shownAt);
    // The entry joined the entries, every one from its place on moving down one: the indexes follow, and where it
    // is `shown`, it joins `visible` and the day of `date`, made where there is none. False, with nothing changed,
    // where the days are not runs of the visible list (a clock set back over midnight): they are grouped again then.
    bool insert(qsizetype entry, QDate date, QList<qsizetype>& visible, bool shown);

private:
    QList<Day> m_days;
    QList<qsizetype> m_entries;
    bool m_isVisible = false;
};
// `visible` (newest first) grouped by the local day each entry started on.
Days days(const QList<LogEntry>& all, const QList<qsizetype>& visible, const QTimeZone& zone);
// The local day each entry of `all` started on, worked out once per reload so a keystroke groups without a
// time-zone lookup per note.
QList<QDate> startDays(const QList<LogEntry>& all, const QTimeZone& zone);
// The same grouping from those days.
Days days(const QList<QDate>& startDays, const QList<qsizetype>& visible);

// The distinct skills of `all` in order of first appearance, so the chips follow the most recent note and never
// move while the user searches.
QList<Skill> skillsWithNotes(const QList<LogEntry>& all);
// A filter whose skill has no note any more is dropped.
std::optional<QString> keptSkillFilter(const QList<LogEntry>& all, const std::optional<QString>& skillId);

QString countWord(qsizetype count); // "note" or "notes"
// "Across … of tracked work." over every visible entry: the hours, the count and the longest session count the same
// notes, the cards shown, whenever a note is dated.
QString subtitle(const QList<LogEntry>& all, const QList<qsizetype>& visible, bool isFiltering, DurationStyle style);
// Empty when nothing is visible.
QString footer(const QList<LogEntry>& all, const QList<qsizetype>& visible, DurationStyle style);
// Both sentences in one pass over the visible entries, which over a long history are many.
struct Summary {
    QString subtitle;
    QString footer;
};
Summary summary(const QList<LogEntry>& all, const QList<qsizetype>& visible, bool isFiltering, DurationStyle style);

// What the unfiltered list says of the whole history (how many notes, `summary`, `skillsWithNotes`) and its first
// `firstCount` entries, in one pass over the sessions, without making the others: a long history's first screen.
struct Overview {
    qsizetype count = 0;
    Summary said;
    QList<Skill> skills;
    QList<LogEntry> first;
};
Overview overview(
    std::span<const Session> sessions, const QList<Skill>& catalogue, DurationStyle style, qsizetype firstCount);

// "Today", "Yesterday", else the day as "ddd, MMM d" in the locale, with the year ("MMM d, yyyy", see
// `LocaleCalendar::dateWithYear`) when it is not this year's.
QString dayLabel(QDate date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);

// What a commit writes: the trimmed draft, or none when it equals the note already stored.
std::optional<QString> noteToWrite(const QString& draft, const QString& storedNote);

} // namespace NotesLog

} // namespace forvale
