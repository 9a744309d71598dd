#include "closing/NotesLog.h"

#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone notesZone("Europe/Berlin");

Session notedSession(const QString& skillId, const QDateTime& start, qint64 activeSeconds, const QString& note,
    const QString& source = Session::sourceMacApp)
{
    return Session(QUuid::createUuid(), skillId, start, start.addSecs(activeSeconds), activeSeconds, note, source);
}

QDateTime berlinTime(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), notesZone);
}

QStringList notesOf(const QList<LogEntry>& all, std::span<const qsizetype> indexes)
{
    QStringList notes;
    for (qsizetype index : indexes)
        notes.push_back(all[index].note());
    return notes;
}

QString firstSkill()
{
    return Skill::defaults().at(0).id();
}
QString secondSkill()
{
    return Skill::defaults().at(1).id();
}

// The entries as the window reads them, its skills named from the built-in catalogue.
QList<LogEntry> entriesOf(std::span<const Session> sessions)
{
    return NotesLog::entries(sessions, Skill::defaults());
}

} // namespace

TEST(NotesLog, KeepsNotedSessionsNewestStartFirstAndTrimmed)
{
    // In the log's order, by end.
    const QList<Session> log = {
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 600, u"  first\n"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 8), 7200, u"long, started earlier"_s, Session::sourceManual),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 11), 60, u" \n\t "_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 12), 60, QString()),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 12), 60, u"same start, logged first"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 12), 60, u"same start, logged second"_s, u"Manual"_s),
    };
    const QList<LogEntry> all = entriesOf(log);
    QStringList notes;
    for (const LogEntry& entry : all)
        notes.push_back(entry.note());
    EXPECT_EQ(notes,
        (QStringList {
            u"same start, logged first"_s, u"same start, logged second"_s, u"first"_s, u"long, started earlier"_s }));
    EXPECT_FALSE(all[1].isManual); // the source compares exactly
    EXPECT_TRUE(all[3].isManual);
    EXPECT_EQ(all[2].id, log[0].id());
}

TEST(NotesLog, SkillGoneFromTheCatalogueKeepsItsReadableName)
{
    const QList<LogEntry> all
        = entriesOf(QList<Session> { notedSession(u"deep_work_gone"_s, berlinTime(2026, 3, 2, 9), 60, u"x"_s) });
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].skill().name(), u"Deep Work Gone"_s);
    EXPECT_EQ(all[0].skill().hexRGB(), Skill::unknownHexRGB);
}

TEST(NotesLog, SearchAndSkillFilterMustBothPass)
{
    const QString first = Skill::defaults().at(0).name();
    const QList<LogEntry> all = entriesOf(QList<Session> {
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 60, u"Shipped the Importer"_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 10), 60, u"importer review"_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 11), 60, u"Caf\u00E9 notes"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 12), 60, u"nothing to see"_s),
    });
    struct Row {
        QString query;
        std::optional<QString> skillId;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        { QString(), std::nullopt,
            { u"nothing to see"_s, u"Caf\u00E9 notes"_s, u"importer review"_s, u"Shipped the Importer"_s } },
        // Blank queries filter nothing.
        { u"  \n "_s, std::nullopt,
            { u"nothing to see"_s, u"Caf\u00E9 notes"_s, u"importer review"_s, u"Shipped the Importer"_s } },
        { u"IMPORTER"_s, std::nullopt, { u"importer review"_s, u"Shipped the Importer"_s } },
        { u" importer "_s, secondSkill(), { u"importer review"_s } },
        // The skill's name finds every note of that skill.
        { first, std::nullopt, { u"nothing to see"_s, u"Shipped the Importer"_s } },
        // A decomposed é finds the composed one.
        { u"cafe\u0301"_s, std::nullopt, { u"Caf\u00E9 notes"_s } },
        // No diacritic folding.
        { u"cafe notes"_s, std::nullopt, {} },
        { QString(), secondSkill(), { u"Caf\u00E9 notes"_s, u"importer review"_s } },
    };
    // The entries come without the notes' search forms, which a search works out as it goes; once worked out
    // ahead (as the window does off its thread) they find the same.
    QList<LogEntry> indexed = all;
    const std::shared_ptr<const NotesLog::SearchForms> indexForms = NotesLog::indexSearch(indexed);
    for (const LogEntry& entry : std::as_const(indexed))
        EXPECT_EQ(NotesLog::searchNoteOf(entry, indexForms.get()), NotesLog::searchForm(entry.note()).toUtf8());
    // The same with the forms in a block of their own, read at each entry's place.
    QList<QByteArray> notes;
    for (const LogEntry& entry : all)
        notes.push_back(entry.noteUtf8);
    const NotesLog::SearchForms forms(notes);
    QList<LogEntry> placed = all;
    for (qsizetype i = 0; i < placed.size(); ++i)
        placed[i].searchPlace = forms.place(i);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query.toStdString());
        EXPECT_EQ(notesOf(all, NotesLog::visible(all, LogFilter { row.query, row.skillId })), row.expected);
        EXPECT_EQ(notesOf(indexed, NotesLog::visible(indexed, LogFilter { row.query, row.skillId }, indexForms.get())),
            row.expected);
        EXPECT_EQ(
            notesOf(placed, NotesLog::visible(placed, LogFilter { row.query, row.skillId }, &forms)), row.expected);
    }
}

// Most notes keep no search form of their own: one whose form is its bytes, or its bytes with the ASCII capitals
// lowered, is searched in them. Every query finds what a search of the note's full form (composed, lower-cased)
// finds, however the note is indexed: in a block, changed here, or not yet.
TEST(NotesLog, NotesSearchedInTheirOwnBytesFindWhatTheirSearchFormFinds)
{
    const struct {
        QString note;
        qint32 own; // where the form is when it needs no room: its bytes, folded, else none (a place in a block)
    } notes[] = {
        { u"fixed flaky tests"_s, SearchFormPlace::ownBytes },
        { u"Fixed the IMPORTER, a/b \"quotes\""_s, SearchFormPlace::foldedBytes },
        { u"caf\u00E9 r\u00E9union \u9032\u6357 \U0001F680"_s, SearchFormPlace::ownBytes },
        { u"Caf\u00E9 \u201EAngebot\u201C"_s, SearchFormPlace::foldedBytes },
        { u"Stra\u00DFe and STRASSE"_s, SearchFormPlace::foldedBytes }, // ß has no capital to lower: it stays
        { u"\u00C9T\u00C9 in Caf\u00C9"_s, SearchFormPlace::none },
        { u"300 \u212A warm"_s, SearchFormPlace::none }, // the Kelvin sign lowers to an ASCII k
        { u"\u0130stanbul trip"_s, SearchFormPlace::none }, // the dotted I lowers to i and a combining dot
        { u"Istanbul \u0131"_s, SearchFormPlace::foldedBytes }, // the dotless i is lower-case already
        { u"cafe\u0301 decomposed"_s, SearchFormPlace::none }, // composed in its form
        { u"Cafe\u0301 decomposed"_s, SearchFormPlace::none },
        { u"\u039F\u0394\u039F\u03A3 and \u1E9E"_s, SearchFormPlace::none }, // Greek capitals, capital sharp s
        { u"\uFB01le \uFF21\uFF22"_s, SearchFormPlace::none }, // a ligature stays; full-width capitals lower
        { u"\u00C5ngstr\u00F6m \u212B"_s, SearchFormPlace::none }, // the Angstrom sign composes to \u00C5
        // Long enough to be searched sixteen places at a time, with matches at the start, in the middle and in the
        // last places, which the last sixteen overlap.
        { u"Drafted the launch post, fixed the flaky TESTS in the caf\u00E9 and shipped the Importer"_s,
            SearchFormPlace::foldedBytes },
    };
    const QStringList queries = { u"fixed"_s, u"IMPORTER"_s, u"importer, a/b"_s, u"caf\u00E9"_s, u"cafe\u0301"_s,
        u"cafe"_s, u"\u201Eangebot"_s, u"stra\u00DFe"_s, u"strasse"_s, u"\u00E9t\u00E9"_s, u"\u00C9T\u00C9"_s,
        u"300 k"_s, u"300 \u212A"_s, u"k warm"_s, u"i\u0307stanbul"_s, u"\u0130stanbul"_s, u"istanbul"_s, u"\u0131"_s,
        u"o\u03B4"_s, u"\u03BF\u03B4\u03BF\u03C3"_s, u"\u00DF"_s, u"\uFB01"_s, u"fi"_s, u"\uFF41\uFF42"_s, u"ab"_s,
        u"\u00E5ngstr"_s, u"m \u00E5"_s, u"\U0001F680"_s, u"\u9032"_s, u"e"_s, u"drafted the"_s,
        u"tests in the caf\u00E9"_s, u"the importer"_s, u"the importers"_s, u"r"_s, u"shipped the importer"_s };
    QList<Session> log;
    for (qsizetype i = 0; i < std::ssize(notes); ++i)
        // A skill whose name no query holds: only the notes are searched.
        log.push_back(notedSession(u"qq"_s, berlinTime(2026, 3, 2, 9).addSecs(-3600 * i), 60, notes[i].note));
    const QList<LogEntry> all = entriesOf(log);
    ASSERT_EQ(all.size(), std::ssize(notes));

    for (const LogEntry& entry : all) {
        const auto row
            = std::find_if(std::begin(notes), std::end(notes), [&](const auto& r) { return r.note == entry.note(); });
        SCOPED_TRACE(entry.note().toStdString());
        EXPECT_EQ(NotesLog::placeOfOwnForm(entry.noteUtf8, SearchFormPlace::none).offset, row->own);
    }
    // Indexed in a block (the pooled job's way), all at once (a keystroke before the block came), changed here, and
    // not yet indexed.
    QList<LogEntry> inBlock = all;
    const NotesLog::SearchForms block(all);
    for (qsizetype i = 0; i < inBlock.size(); ++i)
        inBlock[i].searchPlace = block.place(i);
    QList<LogEntry> indexedHere = all;
    const std::shared_ptr<const NotesLog::SearchForms> hereBlock = NotesLog::indexSearch(indexedHere);
    QList<LogEntry> changedHere = all;
    for (LogEntry& entry : changedHere)
        entry.searchPlace = NotesLog::placeOfOwnForm(entry.noteUtf8, SearchFormPlace::asItIs);
    const struct {
        const char* how;
        const QList<LogEntry>& entries;
        const NotesLog::SearchForms* forms;
    } ways[] = {
        { "in a block", inBlock, &block },
        { "indexed at once", indexedHere, hereBlock.get() },
        { "changed here", changedHere, nullptr },
        { "not yet indexed", all, nullptr },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QString note = all.at(i).note();
            SCOPED_TRACE(note.toStdString());
            ASSERT_EQ(NotesLog::searchNoteOf(way.entries.at(i), way.forms), NotesLog::searchForm(note).toUtf8());
            for (const QString& query : queries) {
                const QString key = LogFilter { query, std::nullopt }.searchKey();
                EXPECT_EQ(NotesLog::passes(way.entries.at(i), key.toUtf8(), std::nullopt, way.forms),
                    NotesLog::searchForm(note).contains(key))
                    << query.toStdString();
            }
        }
    }
}

// An entry's search form is read at its place through the block the caller holds: a place taken for another block
// reads that block's bytes where they reach, and outside them the note's own form, never memory beyond the block.
TEST(NotesLog, ASearchFormPlaceReadThroughTheWrongBlockIsAWrongMatchNotACrash)
{
    const NotesLog::SearchForms small(QList<QByteArray> { u"\u00C9gamma"_s.toUtf8() });
    const NotesLog::SearchForms large(
        QList<QByteArray> { u"\u00C9alpha"_s.toUtf8(), u"\u00C9BETA and more"_s.toUtf8(), "its own form" });
    EXPECT_EQ(large.at(large.place(1)), QByteArrayView(u"\u00E9beta and more"_s.toUtf8()));
    // A note that is its own form takes no room in the block: it is read from the entry's own bytes.
    EXPECT_EQ(large.place(2).offset, SearchFormPlace::ownBytes);
    LogEntry entry = entriesOf(
        QList<Session> { notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 60, u"\u00C9BETA and more"_s) })
                         .first();
    const struct {
        const char* what;
        SearchFormPlace place;
        bool throughItsOwn; // read through the block the place was taken from, else through the small one
        bool findsBeta;
        bool findsGamma;
    } cases[] = {
        { "its own place", large.place(1), true, true, false },
        { "a place past the small block's end", large.place(1), false, true, false },
        { "a place inside it: its bytes", large.place(0), false, false, true },
        { "no place", SearchFormPlace {}, false, true, false },
        { "a negative length", SearchFormPlace { 0, -1 }, false, true, false },
        { "an offset far beyond", SearchFormPlace { qint32(1) << 30, 4 }, false, true, false },
        { "a length far beyond", SearchFormPlace { 1, std::numeric_limits<qint32>::max() }, false, true, false },
        { "its own bytes, where they are not its form", SearchFormPlace { SearchFormPlace::ownBytes, 0 }, false, false,
            false },
        { "its folded bytes, where they are not its form", SearchFormPlace { SearchFormPlace::foldedBytes, 0 }, false,
            true, false },
        { "changed here: worked out as the search goes", SearchFormPlace { SearchFormPlace::asItIs, 0 }, false, true,
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        entry.searchPlace = c.place;
        const NotesLog::SearchForms& through = c.throughItsOwn ? large : small;
        EXPECT_EQ(NotesLog::passes(entry, "beta", std::nullopt, &through), c.findsBeta);
        EXPECT_EQ(NotesLog::passes(entry, "gamma", std::nullopt, &through), c.findsGamma);
    }
}

// A note counts as blank by its characters: read from its bytes, white space beyond ASCII is blank too, and a
// control character or an invisible one that is no white space keeps the note.
TEST(NotesLog, BlankNotesAreLeftOutByTheirCharacters)
{
    const struct {
        QString note;
        bool kept;
    } rows[] = {
        { u" \t\n\v\f\r"_s, false },
        { u"\u00A0\u2003\u3000 "_s, false },
        { u" \u0085\u2028"_s, false },
        { u" x "_s, true },
        { u"\x01"_s, true },
        { u"\u200B"_s, true },
        { u"\u00A0caf\u00E9"_s, true },
        { u"\x7F"_s, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note.toStdString());
        const QList<Session> log = { noted(firstSkill(), at(2026, 3, 2, 9), 60, row.note) };
        const QList<LogEntry> all = entriesOf(log);
        ASSERT_EQ(all.size(), row.kept ? 1 : 0);
        if (row.kept) {
            EXPECT_EQ(all[0].note(), row.note.trimmed());
        }
    }
}

// Bytes that are not what they seem: white space in a broken or overlong form reads as U+FFFD, which shows.
TEST(NotesLog, BrokenAndOverlongWhiteSpaceIsNoBlankNote)
{
    const struct {
        QByteArray note;
        bool kept;
    } rows[] = {
        { "\xC2\xA0 \xE3\x80\x80", false }, // no-break space, ideographic space
        { "\xC0\xA0", true }, // an overlong space
        { "\xE0\x80\xA0", true }, // the same in three bytes
        { "\xC2", true }, // cut short
        { "\xA0", true }, // a continuation byte alone
        { " \xF0\x9F\x9A\x80", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note.toHex().toStdString());
        const QList<Session> log
            = { Session::fromStored(QUuid::createUuid(), firstSkill(), berlinTime(2026, 3, 2, 9).toMSecsSinceEpoch(),
                berlinTime(2026, 3, 2, 10).toMSecsSinceEpoch(), 3600, row.note, Session::sourceMacApp) };
        EXPECT_EQ(entriesOf(log).size(), row.kept ? 1 : 0);
        EXPECT_EQ(NotesLog::overview(log, Skill::defaults(), DurationStyle::natural, 5).count, row.kept ? 1 : 0);
    }
}

// A long history's first screen is worked out without its entries: what it says and the cards it starts with are
// those of the whole list, whatever order the log's lines are in.
TEST(NotesLog, TheOverviewSaysWhatTheWholeListSays)
{
    const QString third = Skill::defaults().at(2).id();
    const QDateTime atNow = berlinTime(2026, 3, 4, 18);
    QList<Session> log {
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 1800, u"one"_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 9), 3600, u"same start, another skill"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 3, 10), 3600, u"  trimmed  "_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 3, 11), 600, u" \u3000 "_s), // blank
        notedSession(u"gone_skill"_s, berlinTime(2026, 2, 1, 8), 7200, u"a deleted skill"_s),
        notedSession(third, berlinTime(2026, 3, 5, 9), 9000, u"ahead of the clock"_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 4, 12), 600, QString()),
    };
    // A line copied whole, and one copied with another note: copies are told apart by their order.
    log.push_back(log[1]);
    log.push_back(log[1].withNote(u"copy, changed"_s));
    for (int i = 0; i < 40; ++i)
        log.push_back(notedSession(i % 3 == 0 ? secondSkill() : firstSkill(),
            berlinTime(2026, 1, 1 + i % 28, 9 + i % 5), 60 * (i + 1), u"filler %1"_s.arg(i)));
    const QList<Session> inOrder = [&] {
        QList<Session> sorted = log;
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const Session& a, const Session& b) { return a.endedAtMSecs() < b.endedAtMSecs(); });
        return sorted;
    }();
    QList<Session> reversed = inOrder;
    std::reverse(reversed.begin(), reversed.end());

    for (const auto& [name, sessions] :
        { std::pair { "by end", inOrder }, std::pair { "merged", log }, std::pair { "reversed", reversed } }) {
        const QList<LogEntry> all = entriesOf(sessions);
        const QList<qsizetype> shown = NotesLog::visible(all, LogFilter {});
        for (qsizetype first : { qsizetype(0), qsizetype(1), qsizetype(3), all.size(), all.size() + 5 }) {
            SCOPED_TRACE(std::string(name) + ", first " + std::to_string(first));
            const NotesLog::Overview seen
                = NotesLog::overview(sessions, Skill::defaults(), DurationStyle::natural, first);
            EXPECT_EQ(seen.count, all.size());
            const NotesLog::Summary said = NotesLog::summary(all, shown, false, DurationStyle::natural);
            EXPECT_EQ(seen.said.subtitle, said.subtitle);
            EXPECT_EQ(seen.said.footer, said.footer);
            EXPECT_EQ(seen.skills, NotesLog::skillsWithNotes(all));
            ASSERT_EQ(seen.first.size(), std::min(first, all.size()));
            for (qsizetype i = 0; i < seen.first.size(); ++i) {
                EXPECT_TRUE(seen.first[i].showsSameLineAs(all[i])) << i;
                EXPECT_EQ(seen.first[i].noteUtf8, all[i].noteUtf8) << i;
                EXPECT_EQ(seen.first[i].skill(), all[i].skill()) << i;
                EXPECT_EQ(seen.first[i].searchSkillName(), all[i].searchSkillName()) << i;
            }
        }
    }
}

TEST(NotesLog, FilteringMeansASkillOrAQueryWithText)
{
    EXPECT_FALSE((LogFilter { u" \n"_s, std::nullopt }).isFiltering());
    EXPECT_TRUE((LogFilter { u"a"_s, std::nullopt }).isFiltering());
    EXPECT_TRUE((LogFilter { QString(), u"building"_s }).isFiltering());
}

TEST(NotesLog, DaysFollowTheStartInTheGivenZone)
{
    const QList<LogEntry> all = entriesOf(QList<Session> {
        // Started at 23:59 and ended the next day: filed under the day it started.
        notedSession(firstSkill(), berlinTime(2026, 3, 1, 23, 59), 3600, u"late"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 0, 30), 60, u"after midnight"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 60, u"morning"_s),
        notedSession(firstSkill(), berlinTime(2025, 12, 31, 23, 0), 60, u"new year's eve"_s),
    });
    const QList<qsizetype> shown = NotesLog::visible(all, LogFilter {});
    const NotesLog::Days days = NotesLog::days(all, shown, notesZone);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days.date(0), QDate(2026, 3, 2));
    EXPECT_EQ(notesOf(all, days.entries(0)), (QStringList { u"morning"_s, u"after midnight"_s }));
    EXPECT_EQ(days.date(1), QDate(2026, 3, 1));
    EXPECT_EQ(days.date(2), QDate(2025, 12, 31));

    // The same moments in another zone fall on other days.
    const NotesLog::Days utcDays = NotesLog::days(all, shown, QTimeZone::utc());
    EXPECT_EQ(utcDays.date(0), QDate(2026, 3, 2));
    EXPECT_EQ(notesOf(all, utcDays.entries(0)), (QStringList { u"morning"_s }));
    EXPECT_EQ(utcDays.date(1), QDate(2026, 3, 1));
    EXPECT_EQ(notesOf(all, utcDays.entries(1)), (QStringList { u"after midnight"_s, u"late"_s }));
}

// The day groups are ranges of one list of entries: the visible list itself (not a copy) where every day is one run
// of it, else one list of their own (a day that starts again later, where a clock was set back over midnight). An
// entry dropped leaves the groups as grouping what is left afresh gives them, its day going with its last entry.
TEST(NotesLog, DayGroupsAreRangesOfOneListAndLoseAnEntryAsAFreshGroupingWould)
{
    const QDate d1(2026, 3, 1);
    const QDate d2(2026, 3, 2);
    const QDate d3(2026, 3, 3);
    const struct {
        const char* what;
        QList<QDate> startDays; // by entry, newest first
        QList<qsizetype> visible;
        qsizetype dropped; // an entry of `visible`
        bool sharesVisible;
    } cases[] = {
        { "runs, an entry of a day of three", { d3, d3, d2, d2, d2, d1 }, { 0, 1, 2, 3, 4, 5 }, 3, true },
        { "runs, a day's only entry", { d3, d2, d1 }, { 0, 1, 2 }, 1, true },
        { "runs, the last day's only entry", { d3, d2, d1 }, { 0, 1, 2 }, 2, true },
        { "runs under a filter", { d3, d3, d2, d2, d1, d1 }, { 1, 2, 4 }, 2, true },
        { "a day that starts again", { d3, d2, d3, d2, d1 }, { 0, 1, 2, 3, 4 }, 2, false },
        { "a day that starts again, its first entry", { d3, d2, d3, d2, d1 }, { 0, 1, 2, 3, 4 }, 0, false },
        { "a day that starts again, another day's only entry", { d2, d3, d2, d1 }, { 0, 1, 2, 3 }, 3, false },
    };
    const auto groups = [](const NotesLog::Days& days) {
        QStringList shown;
        for (qsizetype day = 0; day < days.size(); ++day) {
            QStringList entries;
            for (qsizetype entry : days.entries(day))
                entries.push_back(QString::number(entry));
            shown.push_back(days.date(day).toString(Qt::ISODate) + u": "_s + entries.join(u' '));
        }
        return shown;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<qsizetype> visible = c.visible;
        NotesLog::Days days = NotesLog::days(c.startDays, visible);
        EXPECT_EQ(days.allEntries().constData() == visible.constData(), c.sharesVisible);
        const qsizetype shownAt = visible.indexOf(c.dropped);
        const QDate date = c.startDays.at(c.dropped);
        const std::optional<qsizetype> day = days.dayOf(c.dropped, date);
        ASSERT_TRUE(day.has_value());
        EXPECT_FALSE(days.dayOf(c.dropped, date.addDays(-7)).has_value());
        const qsizetype daysBefore = days.size();
        const bool dayGone = days.drop(c.dropped, *day, visible, shownAt);

        // What a fresh grouping of the entries left makes: the dropped one gone, the later ones a place up.
        QList<QDate> leftDays = c.startDays;
        leftDays.removeAt(c.dropped);
        QList<qsizetype> leftVisible;
        for (qsizetype entry : c.visible) {
            if (entry != c.dropped)
                leftVisible.push_back(entry > c.dropped ? entry - 1 : entry);
        }
        EXPECT_EQ(visible, leftVisible);
        const NotesLog::Days fresh = NotesLog::days(leftDays, leftVisible);
        EXPECT_EQ(groups(days), groups(fresh));
        EXPECT_EQ(dayGone, fresh.size() < daysBefore);
        EXPECT_EQ(days.allEntries().constData() == visible.constData(), c.sharesVisible);
    }
}

TEST(NotesLog, DayLabels)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime atNow = berlinTime(2026, 1, 1, 0, 30);
    struct Row {
        QDate date;
        const char* label;
    };
    const Row rows[] = {
        { QDate(2026, 1, 1), "Today" },
        { QDate(2025, 12, 31), "Yesterday" }, // across the year's end
        { QDate(2025, 12, 30), "Dec 30, 2025" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(NotesLog::dayLabel(row.date, atNow, notesZone, english), QString::fromUtf8(row.label));

    const QDateTime march = berlinTime(2026, 3, 4, 12);
    EXPECT_EQ(NotesLog::dayLabel(QDate(2026, 3, 2), march, notesZone, english), u"Mon, Mar 2"_s);
    EXPECT_EQ(NotesLog::dayLabel(QDate(2026, 3, 2), march, notesZone, QLocale(QLocale::German)), u"Mo., M\u00E4rz 2"_s);
    // Another year's day in Arabic-Indic digits: the Arabic comma before the year, not one like their thousands mark.
    EXPECT_EQ(NotesLog::dayLabel(QDate(2025, 12, 30), march, notesZone, QLocale(u"ar_EG"_s)),
        QString::fromUtf16(u"\u062F\u064A\u0633\u0645\u0628\u0631 \u0663\u0660\u060C \u0662\u0660\u0662\u0665"));
    // Today is the day in the zone given: at 00:30 in Berlin it is still yesterday in UTC.
    EXPECT_EQ(NotesLog::dayLabel(QDate(2025, 12, 31), atNow, QTimeZone::utc(), english), u"Today"_s);
}

TEST(NotesLog, ChipsFollowTheMostRecentNoteOfEachSkill)
{
    const QList<LogEntry> all = entriesOf(QList<Session> {
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 9), 60, u"a"_s),
        notedSession(secondSkill(), berlinTime(2026, 3, 2, 10), 60, u"b"_s),
        notedSession(firstSkill(), berlinTime(2026, 3, 2, 11), 60, u"c"_s),
    });
    const QList<Skill> skills = NotesLog::skillsWithNotes(all);
    ASSERT_EQ(skills.size(), 2);
    EXPECT_EQ(skills[0].id(), firstSkill());
    EXPECT_EQ(skills[1].id(), secondSkill());

    EXPECT_EQ(NotesLog::keptSkillFilter(all, secondSkill()), secondSkill());
    EXPECT_EQ(NotesLog::keptSkillFilter(all, u"gone"_s), std::nullopt);
    EXPECT_EQ(NotesLog::keptSkillFilter(all, std::nullopt), std::nullopt);
}

TEST(NotesLog, SummarySentences)
{
    const QList<LogEntry> all = entriesOf(QList<Session> {
        notedSession(u"zeta_skill"_s, berlinTime(2026, 3, 2, 9), 1800, u"one"_s),
        notedSession(u"alpha_skill"_s, berlinTime(2026, 3, 2, 10), 3600, u"two"_s),
        notedSession(u"zeta_skill"_s, berlinTime(2026, 3, 2, 11), 3600, u"three"_s),
        notedSession(u"alpha_skill"_s, berlinTime(2026, 3, 2, 12), 600, u"four"_s),
    });
    const QDateTime atNow = berlinTime(2026, 3, 2, 18);
    const QList<qsizetype> shown = NotesLog::visible(all, LogFilter {});
    EXPECT_EQ(NotesLog::subtitle(all, shown, false, DurationStyle::natural), u"Across 2 h 40 min of tracked work."_s);
    // Equal longest sessions: the newest wins. Equal counts: the name that sorts first.
    EXPECT_EQ(NotesLog::footer(all, shown, DurationStyle::natural),
        u"Longest noted session: 1 h. Most noted: Alpha Skill."_s);

    const QList<qsizetype> none = NotesLog::visible(all, LogFilter { u"nothing like this"_s, std::nullopt });
    EXPECT_EQ(
        NotesLog::subtitle(all, none, true, DurationStyle::natural), u"Across 0 sec of the work you filtered to."_s);
    EXPECT_EQ(NotesLog::footer(all, none, DurationStyle::natural), QString());

    const QList<qsizetype> one = NotesLog::visible(all, LogFilter { u"four"_s, std::nullopt });
    EXPECT_EQ(
        NotesLog::footer(all, one, DurationStyle::clock), u"Longest noted session: 10:00. Most noted: Alpha Skill."_s);
    EXPECT_EQ(NotesLog::countWord(1), u"note"_s);
    EXPECT_EQ(NotesLog::countWord(0), u"notes"_s);
    EXPECT_EQ(NotesLog::countWord(2), u"notes"_s);
}

// The tracked work the sentence counts is the dashboard's: a session dated further ahead of the clock than a start
// may be (an edited file, a clock set back) counts nowhere until the clock reaches it.
// The count, the hours and the longest session speak of the same notes, the cards shown, whenever a note is dated:
// one dated ahead of the clock (a clock set wrong when it was logged) is in all three or in none.
TEST(NotesLog, TheCountTheHoursAndTheLongestSessionCountTheSameNotes)
{
    const QDateTime atNow = berlinTime(2026, 3, 2, 18);
    for (const qint64 startAfterNow : { qint64(-3600), qint64(300), qint64(301), qint64(365 * 86400) }) {
        SCOPED_TRACE(startAfterNow);
        const QList<Session> sessions {
            notedSession(firstSkill(), atNow.addSecs(-7200), 3600, u"past"_s),
            notedSession(secondSkill(), atNow.addSecs(startAfterNow), 5400, u"ahead"_s),
        };
        const QList<LogEntry> all = entriesOf(sessions);
        const QList<qsizetype> shown = NotesLog::visible(all, LogFilter {});
        ASSERT_EQ(shown.size(), 2);
        const NotesLog::Summary said = NotesLog::summary(all, shown, false, DurationStyle::natural);
        EXPECT_EQ(said.subtitle, u"Across 2 h 30 min of tracked work."_s);
        EXPECT_TRUE(said.footer.startsWith(u"Longest noted session: 1 h 30 min."_s)) << said.footer.toStdString();
        // The first screen of a long history says the same of it.
        std::vector<Session> log(sessions.cbegin(), sessions.cend());
        std::sort(log.begin(), log.end(), [](const Session& a, const Session& b) { return a.endedAt() < b.endedAt(); });
        const NotesLog::Overview seen = NotesLog::overview(log, Skill::defaults(), DurationStyle::natural, 1);
        EXPECT_EQ(seen.count, 2);
        EXPECT_EQ(seen.said.subtitle, said.subtitle);
        EXPECT_EQ(seen.said.footer, said.footer);
    }
}

TEST(NotesLog, TiedNamesCompareByCodePointNotByLocale)
{
    // A dictionary puts "\u00C9mile" before "Zeta"; by code point the accented capital comes after every ASCII letter.
    const QList<LogEntry> all = entriesOf(QList<Session> {
        notedSession(u"\u00E9mile"_s, berlinTime(2026, 3, 2, 9), 60, u"one"_s),
        notedSession(u"zeta"_s, berlinTime(2026, 3, 2, 10), 60, u"two"_s),
    });
    ASSERT_EQ(all[1].skill().name(), u"\u00C9mile"_s);
    EXPECT_TRUE(NotesLog::footer(all, NotesLog::visible(all, LogFilter {}), DurationStyle::natural)
                    .endsWith(u"Most noted: Zeta."_s));
}

TEST(NotesLog, CommitWritesOnlyAChangedTrimmedNote)
{
    struct Row {
        QString draft;
        QString stored;
        std::optional<QString> written;
    };
    const Row rows[] = {
        { u"  same \n"_s, u"same"_s, std::nullopt }, { u"changed"_s, u"same"_s, u"changed"_s },
        { u"   "_s, u"same"_s, QString() }, // clears the note
    };
    for (const Row& row : rows)
        EXPECT_EQ(NotesLog::noteToWrite(row.draft, row.stored), row.written) << row.draft.toStdString();
}

// The start days are worked out per span between the zone's transitions; they must agree with a lookup per moment
// on both sides of every change, also in zones with half-hour and quarter-hour offsets.
TEST(NotesLog, StartDaysAgreeWithTheZoneAcrossItsTransitions)
{
    const QList<QByteArray> zones
        = { "Europe/Berlin", "Australia/Sydney", "Australia/Lord_Howe", "Asia/Kathmandu", "America/St_Johns", "UTC" };
    for (const QByteArray& name : zones) {
        SCOPED_TRACE(name.toStdString());
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        QList<Session> sessions;
        // Every 47 minutes over a year, so starts fall on each side of midnight and of every change.
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (qint64 minutes = 0; minutes < 366 * 24 * 60; minutes += 47)
            sessions.push_back(notedSession(firstSkill(), first.addSecs(minutes * 60), 60, u"n"_s));
        const QList<LogEntry> all = entriesOf(sessions);
        const QList<QDate> days = NotesLog::startDays(all, zone);
        ASSERT_EQ(days.size(), all.size());
        qsizetype wrong = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (days[i] != all[i].startedAt.toTimeZone(zone).date() && ++wrong < 4)
                ADD_FAILURE() << all[i].startedAt.toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(wrong, 0);
    }
}
