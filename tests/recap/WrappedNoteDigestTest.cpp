/*
 * Checks WrappedNoteDigest::compute, which turns the notes on sessions into an optional digest and
 * gives nothing when no note has text. The digest holds the tidied notes newest first with their
 * count, up to three themes drawn from words that appear in at least two notes, and up to four
 * highlights with session id, end time and skill. storyLine reads only the themes and the count.
 * The helper gives each note its own day, so list order is age order.
 */
#include "recap/WrappedNoteDigest.h"

#include "RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

// Notes written one a day from 2 March 2026, so the last one given is the newest.
QList<Session> notes(std::initializer_list<const char16_t*> texts)
{
    // Each session starts at 09:00 on the next day from 2 March and lasts 1800 s with skill
    // "deep", so a later text always ends later.
    QList<Session> sessions;
    int day = 2;
    for (const char16_t* text : texts)
        sessions.append(sessionFrom(at(2026, 3, day++, 9), 1800, QStringLiteral("deep"), -1, QString::fromUtf16(text)));
    return sessions;
}

// A missing digest becomes a visible placeholder, so it cannot pass as an empty theme list.
QStringList themesOf(std::initializer_list<const char16_t*> texts)
{
    const auto digest = WrappedNoteDigest::compute(notes(texts));
    return digest ? digest->themes : QStringList { QStringLiteral("(no digest)") };
}

} // namespace

TEST(WrappedNoteDigest, NothingToSayWithoutANote)
{
    EXPECT_EQ(WrappedNoteDigest::compute({}), std::nullopt);
    // Notes made only of whitespace, including a paragraph separator, count as no note.
    EXPECT_EQ(WrappedNoteDigest::compute(notes({ u"", u"   ", u"\n\t \u2029" })), std::nullopt);
}

TEST(WrappedNoteDigest, NotesAreTidiedAndListedNewestFirst)
{
    // Tidying trims each note and turns every run of spaces or line breaks into one space. The
    // empty note is left out of both the count and the list.
    const auto digest = WrappedNoteDigest::compute(notes({ u"  fixed   the\nflaky\r\ntests  ", u"", u"wrote docs" }));
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->noteCount, 2);
    EXPECT_EQ(
        digest->allNotes, (QStringList { QStringLiteral("wrote docs"), QStringLiteral("fixed the flaky tests") }));
}

// The rows show the theme rules. A word counts once per note, and themes are ordered by the number
// of notes that hold them; ties go to the more recent note, then to alphabetical order. Stop
// words, words under three letters and bare numbers are skipped. An all-capital word of up to
// three letters keeps the spelling of its newest note, while seven capitals fold to lower case.
// Case folding and accent forms work beyond ASCII.
TEST(WrappedNoteDigest, ThemesAreWordsOfSeveralNotes)
{
    const struct {
        const char* what;
        std::initializer_list<const char16_t*> notes;
        QStringList themes;
    } rows[] = {
        { "one note repeating a word is no theme", { u"Parser parser PARSER", u"wrote docs" }, {} },
        { "a word counts once per note", { u"docs docs docs", u"docs", u"parser parser", u"parser" },
            { QStringLiteral("parser"), QStringLiteral("docs") } },
        { "stop words, short words and numbers never count",
            { u"the work on UI build 2024 today", u"the work on UI build 2024 today" }, {} },
        { "letters with digits count", { u"mp3 export", u"mp3 import" }, { QStringLiteral("mp3") } },
        { "words split at every non-word character", { u"launch🚀review", u"launch/review" },
            { QStringLiteral("launch"), QStringLiteral("review") } },
        { "most notes first", { u"alpha beta", u"beta gamma", u"beta alpha" },
            { QStringLiteral("beta"), QStringLiteral("alpha") } },
        { "equal counts: the more recent first", { u"zeta", u"alpha", u"zeta", u"alpha" },
            { QStringLiteral("alpha"), QStringLiteral("zeta") } },
        { "equal counts in the same notes: alphabetical", { u"zeta alpha", u"alpha zeta" },
            { QStringLiteral("alpha"), QStringLiteral("zeta") } },
        { "at most three", { u"aaa bbb ccc ddd", u"aaa bbb ccc ddd" },
            { QStringLiteral("aaa"), QStringLiteral("bbb"), QStringLiteral("ccc") } },
        { "an acronym keeps the capitals of its newest note", { u"api docs", u"fixed the API" },
            { QStringLiteral("API") } },
        { "written in lower case by the newest note", { u"fixed the API", u"api docs" }, { QStringLiteral("api") } },
        { "seven capitals are no acronym", { u"GRAPHQL schema", u"GRAPHQL resolvers" }, { QStringLiteral("graphql") } },
        { "case folds beyond ASCII", { u"ÉCOLE visit", u"école notes" }, { QStringLiteral("école") } },
        // "café" with a precomposed é and with e and a combining accent are one word; "ne\u0301" is two characters.
        { "accents however encoded", { u"café ne\u0301", u"cafe\u0301 ne\u0301" }, { QStringLiteral("café") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(themesOf(row.notes), row.themes);
    }
}

// Five notes give four highlights newest first, so the oldest, "one", is dropped.
TEST(WrappedNoteDigest, HighlightsAreTheNewestDistinctNotes)
{
    const QList<Session> five = notes({ u"one", u"two", u"three", u"four", u"five" });
    const auto digest = WrappedNoteDigest::compute(five);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(digest->allNotes.size(), 5);
    ASSERT_EQ(digest->highlights.size(), 4);
    EXPECT_EQ(digest->highlights[0].text, QStringLiteral("five"));
    EXPECT_EQ(digest->highlights[0].sessionId, five.last().id());
    EXPECT_EQ(digest->highlights[0].endedAt, five.last().endedAt());
    EXPECT_EQ(digest->highlights[0].skill, Skill::display(u"deep", Skill::defaults()));
    EXPECT_EQ(digest->highlights[3].text, QStringLiteral("two"));

    // Notes that differ only in case or spacing make one highlight, written as the newest note's
    // tidied text, while allNotes keeps every copy.
    const auto alike = WrappedNoteDigest::compute(notes({ u"Shipped it", u"SHIPPED IT", u"shipped  it" }));
    ASSERT_TRUE(alike.has_value());
    ASSERT_EQ(alike->highlights.size(), 1);
    EXPECT_EQ(alike->highlights[0].text, QStringLiteral("shipped it"));
    EXPECT_EQ(alike->allNotes.size(), 3);
}

// Both sessions end at the same instant, so the lower session id comes first whatever the list
// order.
TEST(WrappedNoteDigest, NotesEndingTogetherGoByTheirSessionId)
{
    const QDateTime end = at(2026, 3, 2, 10);
    const QUuid low = QUuid::fromString(u"{0A000000-0000-4000-8000-000000000000}");
    const QUuid high = QUuid::fromString(u"{B0000000-0000-4000-8000-000000000000}");
    const QList<Session> sessions {
        Session(high, QStringLiteral("deep"), end.addSecs(-600), end, 600, QStringLiteral("second"), {}),
        Session(low, QStringLiteral("deep"), end.addSecs(-600), end, 600, QStringLiteral("first"), {}),
    };
    EXPECT_EQ(WrappedNoteDigest::compute(sessions)->allNotes,
        (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
}

TEST(WrappedNoteDigest, StoryLineNamesTheThemesOrCountsTheMoments)
{
    // storyLine depends only on themes and noteCount, so the digest is filled in directly without
    // compute.
    const auto lineOf = [](const QStringList& themes, qsizetype count) {
        WrappedNoteDigest digest;
        digest.themes = themes;
        digest.noteCount = count;
        return digest.storyLine();
    };
    EXPECT_EQ(lineOf({ QStringLiteral("parser") }, 4), QStringLiteral("Your notes kept returning to parser."));
    EXPECT_EQ(lineOf({ QStringLiteral("parser"), QStringLiteral("API") }, 4),
        QStringLiteral("Your notes kept returning to parser and API."));
    // Three themes are joined with commas and a final ", and"; two themes use a bare "and".
    EXPECT_EQ(lineOf({ QStringLiteral("parser"), QStringLiteral("API"), QStringLiteral("docs") }, 4),
        QStringLiteral("Your notes kept returning to parser, API, and docs."));
    // Without themes the line counts the notes instead, with its own wording for exactly one.
    EXPECT_EQ(lineOf({}, 1), QStringLiteral("You captured one concrete moment that moved the work forward."));
    EXPECT_EQ(lineOf({}, 7), QStringLiteral("You left a trail of 7 moments that moved the work forward."));
}
