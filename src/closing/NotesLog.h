#pragma once

#include "platform/FreedMemory.h"
#include "tracking/DurationStyle.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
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
// place taken for the wrong block reads the wrong bytes (or none), never memory that is gone.
struct SearchFormPlace {
    static constexpr qint64 none = -1;
    static constexpr qint64 ownBytes = -2; // the note is its own search form: it takes no room in the block
    qint64 offset = none;
    qint64 length = 0;
};

// One noted session as the notes window shows it.
struct LogEntry {
    QUuid id;
    // The line of the log it shows, by its place in the history the entries were made from (read through that
    // history, which the list holds), and which of the lines that read exactly so it is: lines may share an id (a
    // copied or merged log), and each is a card of its own that an edit changes alone. Once its note was changed
    // here, the session as it now reads.
    qint32 line = -1;
    qint32 copy = 0;
    std::shared_ptr<const Session> edited;
    // The note in UTF-8, trimmed, never empty: the history's own bytes wherever nothing was trimmed, so a long
    // history's notes are not held twice.
    QByteArray noteUtf8;
    QDateTime startedAt;
    qint64 activeSeconds = 0;
    bool isManual = false; // the session's source is exactly "manual"

    // The note and the skill's name as a search compares them (composed, lower-cased, in UTF-8, where a match of
    // whole characters is a match of bytes), worked out once so a keystroke costs one byte search per note. The
    // note's is its own bytes (`NotesLog::indexSearch`, an edited note), or its place in the list's block of forms
    // (worked out off the UI thread), or neither yet: a search works out a missing one as it goes.
    QByteArray searchNote;
    SearchFormPlace searchPlace;

    // `Skill::display` of the session's skill (also a deleted skill has a name and a colour), and its name's search
    // form: one for all the entries of that skill.
    struct ShownSkill {
        Skill skill;
        QByteArray searchName;
    };
    std::shared_ptr<const ShownSkill> shownSkill;
    const Skill& skill() const;
    const QByteArray& searchSkillName() const;
    void setSkill(const Skill& skill);

    QString note() const;
    void setNote(const QString& note) { noteUtf8 = note.toUtf8(); }
    // The line it shows, as the tracker names it, from the history the entries were made from.
    SessionRef logged(std::span<const Session> history) const;
    // Whether both show the same line as the same session.
    bool showsSameLineAs(const LogEntry& other) const
    {
        return id == other.id && line == other.line && copy == other.copy && edited == other.edited;
    }
};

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
// order), its skill named and coloured from `catalogue`; the notes' search forms are left to `indexSearch`.
QList<LogEntry> entries(std::span<const Session> sessions, const QList<Skill>& catalogue);
// A note's search form in UTF-8 (`LogEntry::searchNote`), from its text or from its UTF-8 bytes (a note in plain
// ASCII without capitals is its own search form, and shares its bytes).
QByteArray searchNote(const QString& note);
QByteArray searchNoteOfUtf8(const QByteArray& note);
// The note's UTF-8 without leading and trailing white space: the same bytes, shared, when there is none.
QByteArray trimmedNote(const QByteArray& note);
// Works out the search form of every entry that has none yet.
void indexSearch(QList<LogEntry>& all);

// The search forms of many notes, in order, in one block: worked out on a pooled thread for a long history, and
// given back whole when the last holder lets go. Entries keep only their form's place, read through the block.
class SearchForms {
public:
    explicit SearchForms(const QList<QByteArray>& notes);
    qsizetype size() const { return m_count; }
    // Where the form of the note at `index` lies.
    SearchFormPlace place(qsizetype index) const;
    // The bytes at a place, while the caller holds the block; none where the place lies outside it.
    std::optional<QByteArrayView> at(SearchFormPlace place) const;

private:
    static constexpr std::size_t ownFormBit = std::size_t(1) << 63;
    QByteArray m_bytes;
    std::vector<std::size_t> m_starts;
    qsizetype m_count = 0;
};

// The entry's note in its search form: its own, read from `forms` at its place, or worked out now.
QByteArray searchNoteOf(const LogEntry& entry, const SearchForms* forms);
// `searchKey` in its search form (`LogFilter::searchKey`), in UTF-8; `forms`, the block the entries' places are in.
bool passes(const LogEntry& entry, const QByteArray& searchKey, const std::optional<QString>& skillId,
    const SearchForms* forms = nullptr);
// The indexes into `all` of the entries that pass, in the order of `all`.
QList<qsizetype> visible(const QList<LogEntry>& all, const LogFilter& filter, const SearchForms* forms = nullptr);

// One calendar day of visible entries, newest first.
struct Day {
    QDate date; // in the zone the days were grouped in
    QList<qsizetype> entries; // indexes into the entries, newest first
};
// `visible` (newest first) grouped by the local day each entry started on.
QList<Day> days(const QList<LogEntry>& all, const QList<qsizetype>& visible, const QTimeZone& zone);
// The local day each entry of `all` started on, worked out once per reload so a keystroke groups without a
// time-zone lookup per note.
QList<QDate> startDays(const QList<LogEntry>& all, const QTimeZone& zone);
// The same grouping from those days.
QList<Day> days(const QList<QDate>& startDays, const QList<qsizetype>& visible);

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

// "Today", "Yesterday", else the day as "ddd, MMM d" in the locale, with the year ("MMM d, yyyy") when it is not
// this year's.
QString dayLabel(QDate date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);

// What a commit writes: the trimmed draft, or none when it equals the note already stored.
std::optional<QString> noteToWrite(const QString& draft, const QString& storedNote);

} // namespace NotesLog

} // namespace forvale
