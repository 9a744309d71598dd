#include "closing/NotesEdit.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone editZone("Europe/Berlin");

Session logLine(const QUuid& id, int hour, const QString& note, int skill = 0)
{
    const QDateTime start(QDate(2026, 3, 4), QTime(hour, 0), editZone);
    return Session(id, Skill::defaults().at(skill).id(), start, start.addSecs(600), 600, note, Session::sourceMacApp);
}

// Which line of the log a write would change, as the tracker finds it: the copy-th of the lines that read so.
std::optional<size_t> lineChanged(const std::vector<Session>& log, const SessionRef& which)
{
    qsizetype copies = 0;
    for (size_t i = 0; which.asRead && i < log.size(); ++i) {
        if (log[i] == *which.asRead && copies++ == which.copy)
            return i;
    }
    return std::nullopt;
}

} // namespace

// A write names its line by what its card showed, and the tracker looks it up in the history as it is when the write
// runs: at the card's place where it still reads so, else wherever it went (another program's lines taken in before
// it), each copy of a copied line its own; where another program changed or removed it, nothing reads so, and the
// write finds it changed elsewhere or gone instead of changing another line.
TEST(NotesEdit, TheTrackerFindsTheLineACardShowed)
{
    const QUuid id = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const std::vector<Session> read { logLine(other, 8, u"other"_s), logLine(id, 9, u"  mine "_s),
        logLine(id, 9, u"  mine "_s), logLine(id, 10, u"later"_s) };
    const QList<LogEntry> entries = NotesLog::entries(read, Skill::defaults());
    ASSERT_EQ(entries.size(), 4);
    // Newest first: "later", then the two copies in the log's order.
    const NotesEdit::Shown firstCopy = NotesEdit::shownOf(entries, 1);
    const NotesEdit::Shown secondCopy = NotesEdit::shownOf(entries, 2);
    EXPECT_EQ(firstCopy.note, "mine");
    EXPECT_EQ(firstCopy.alikeBefore, 0);
    EXPECT_EQ(secondCopy.alikeBefore, 1);

    const Session before = logLine(QUuid::createUuid(), 7, QString());
    const struct {
        const char* what;
        std::function<std::vector<Session>()> history; // the history when the write runs
        NotesEdit::Shown shown;
        std::optional<size_t> changes;
    } cases[] = {
        { "where it was", [&] { return read; }, secondCopy, 2 },
        { "the first copy where it was", [&] { return read; }, firstCopy, 1 },
        { "a line taken in before it",
            [&] {
                std::vector<Session> after = read;
                after.insert(after.begin(), before);
                return after;
            },
            secondCopy, 3 },
        { "the first copy, a line taken in before it",
            [&] {
                std::vector<Session> after = read;
                after.insert(after.begin(), before);
                return after;
            },
            firstCopy, 2 },
        { "its note changed elsewhere",
            [&] {
                std::vector<Session> after = read;
                after[2] = after[2].withNote(u"theirs"_s);
                return after;
            },
            secondCopy, std::nullopt },
        { "its session gone", [&] { return std::vector<Session> { read[0] }; }, firstCopy, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Session> history = c.history();
        const SessionRef which = NotesEdit::nameLine(SessionHistory::of(history), c.shown);
        EXPECT_EQ(which.id, id);
        ASSERT_TRUE(which.asRead);
        EXPECT_EQ(lineChanged(history, which), c.changes);
    }
}

// Lines another program wrote alike (same id, start and skill) are told apart by their place among them, also when
// their notes differ: a draft goes back to its own card when the entries are made afresh.
TEST(NotesEdit, ACardIsFoundAgainAmongLinesOfItsId)
{
    const QUuid id = QUuid::createUuid();
    const std::vector<Session> read { logLine(id, 9, u"a"_s), logLine(id, 9, u"b"_s), logLine(id, 9, u"c"_s, 1),
        logLine(QUuid::createUuid(), 10, u"d"_s) };
    const QList<LogEntry> entries = NotesLog::entries(read, Skill::defaults());
    for (qsizetype entry = 0; entry < entries.size(); ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(NotesEdit::find(entries, NotesEdit::cardOf(entries, entry)), entry);
    }
    // Another program changed the second one's note: still the second of its id, start and skill.
    std::vector<Session> changed = read;
    changed[1] = changed[1].withNote(u"theirs"_s);
    const QList<LogEntry> after = NotesLog::entries(changed, Skill::defaults());
    const std::optional<qsizetype> found = NotesEdit::find(after, NotesEdit::cardOf(entries, 2));
    ASSERT_TRUE(found);
    EXPECT_EQ(after.at(*found).note(), u"theirs"_s);
}
