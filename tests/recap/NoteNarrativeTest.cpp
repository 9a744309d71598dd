/*
 * Checks NoteNarrative::weekly, which asks a language model for one sentence summing up the notes
 * of a period and puts an hours lead in front of it. FakeLanguageModel records every instruction
 * text and prompt it receives and answers from its queued replies, where a nullopt reply stands
 * for a failed request. The tests cover the minimum note length before asking, the exact prompt,
 * how a reply is tidied and checked, a single retry for a long sentence, the lead for each period,
 * and models that are not available.
 */
#include "recap/NoteNarrative.h"

#include "platform/linux/UnavailableLanguageModel.h"
#include "support/FakeLanguageModel.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::test;

namespace {

const QStringList twoNotes { QStringLiteral("Shipped the webhook v2"), QStringLiteral("Fixed the notch layout") };
const QString sentence = QStringLiteral("You shipped the webhook and fixed the notch.");

// The result starts with "You" so it passes the reply check and holds exactly `count` words. For
// example, 3 gives "You a a.", which lets the word thresholds be hit exactly.
QString wordsOfLength(int count)
{
    QStringList words { QStringLiteral("You") };
    while (words.size() < count)
        words.append(QStringLiteral("a"));
    return words.join(u' ') + QLatin1Char('.');
}

// The hours are fixed at "6.5 h", so with the default week and no top skill every accepted
// sentence comes back prefixed with "6.5 h this week. ".
std::optional<QString> ask(FakeLanguageModel& model, const QStringList& notes = twoNotes,
    std::optional<QString> topSkill = std::nullopt, WrappedPeriod period = WrappedPeriod::week)
{
    return NoteNarrative::weekly(model, period, QStringLiteral("6.5 h"), topSkill, notes);
}

} // namespace

// Lengths count the trimmed notes joined with one separator: 15 + 1 + 15 = 31 is too short and 20
// + 1 + 20 = 41 is enough. Once trimmed, the fourth row gives 19 + 1 + 19 = 39. In the fifth row
// the emoji count as one character each, giving 18 + 2 + 1 + 18 = 39, even though they take two
// UTF-16 code units each.
TEST(NoteNarrative, AsksOnlyWithEnoughNotes)
{
    const struct {
        const char* what;
        QStringList notes;
        bool asked;
    } rows[] = {
        { "one note and one of blanks",
            { QStringLiteral("Shipped the licensing webhook today"), QStringLiteral(" \n ") }, false },
        { "31 characters joined", { QString(15, u'a'), QString(15, u'b') }, false },
        { "41 characters joined", { QString(20, u'a'), QString(20, u'b') }, true },
        { "trimmed before measuring", { QStringLiteral("  ") + QString(19, u'a'), QString(19, u'b') + u'\n' }, false },
        { "characters, not code units", { QString(18, u'a') + QStringLiteral("🚀🚀"), QString(18, u'b') }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeLanguageModel model;
        model.replies = { sentence };
        const auto result = ask(model, row.notes);
        // When the notes are too short the model receives no prompt at all, not merely an ignored
        // one.
        EXPECT_EQ(model.promptsSeen.size(), row.asked ? 1 : 0);
        EXPECT_EQ(result.has_value(), row.asked);
    }
}

TEST(NoteNarrative, PromptAndInstructionsAreSentAsWritten)
{
    FakeLanguageModel model;
    model.replies = { sentence };
    QStringList notes;
    for (int i = 1; i <= 55; ++i)
        notes.append(QStringLiteral("  note number %1 about the parser  ").arg(i));
    // The notes carry padding on both sides, so the expected prompt below shows that each one is
    // trimmed.
    ASSERT_TRUE(ask(model, notes).has_value());

    ASSERT_EQ(model.instructionsSeen.size(), 1);
    EXPECT_EQ(model.instructionsSeen[0], NoteNarrative::instructions);
    // The exact lengths of the instructions and the retry prompt mean any edit to either text
    // fails here.
    EXPECT_EQ(NoteNarrative::instructions.size(), 659);
    EXPECT_TRUE(NoteNarrative::instructions.startsWith(u"You compress a person's own work notes into ONE sentence of "
                                                       u"plain prose.\n\nThe sentence starts with \"You\""));
    EXPECT_TRUE(NoteNarrative::instructions.endsWith(u"no bullet points, no headings, no em dashes."));
    EXPECT_EQ(NoteNarrative::retryPrompt.size(), 129);

    // Only the first 40 of the 55 notes are expected, in the order given, each trimmed and turned
    // into a "- " line.
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines.append(QStringLiteral("- note number %1 about the parser").arg(i));
    ASSERT_EQ(model.promptsSeen.size(), 1);
    EXPECT_EQ(model.promptsSeen[0],
        QStringLiteral("Here are the notes they wrote after their work sessions.\n\n") + lines.join(u'\n')
            + QStringLiteral("\n\nWrite the one sentence now."));
}

// Tidying drops lines ending in a label colon, "Label: x" lines, headings and list items. It then
// joins the remaining lines, collapsing runs of whitespace into one space. The result must start
// with a capital "You" and be 20 to 260 characters long: "You " plus 256 letters is 260 and
// passes, while one more letter fails.
TEST(NoteNarrative, ReplyIsTidiedIntoOneSentence)
{
    const struct {
        const char* what;
        QString reply;
        std::optional<QString> sentence;
    } rows[] = {
        { "a label line is dropped", QStringLiteral("HERE ARE the highlights:\n  ") + sentence + QStringLiteral("\t"),
            sentence },
        { "labels, bullets and headings", QStringLiteral("# Recap\nSentence: x\n* one\n\n") + sentence, sentence },
        { "lines are joined, blanks collapsed", QStringLiteral("You shipped   the webhook\r\nand fixed the notch."),
            QStringLiteral("You shipped the webhook and fixed the notch.") },
        { "only list items", QStringLiteral("- shipped the webhook\n- fixed the notch"), std::nullopt },
        { "a lower-case you", QStringLiteral("you shipped the webhook and the notch."), std::nullopt },
        { "19 characters", QStringLiteral("You shipped it all."), std::nullopt },
        { "20 characters", QStringLiteral("You shipped it all!!"), QStringLiteral("You shipped it all!!") },
        { "260 characters", QStringLiteral("You ") + QString(256, u'a'), QStringLiteral("You ") + QString(256, u'a') },
        { "261 characters", QStringLiteral("You ") + QString(257, u'a'), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeLanguageModel model;
        model.replies = { row.reply };
        const auto result = ask(model);
        // Every accepted sentence gets the week lead; every rejected one gives nothing, not the
        // raw reply.
        EXPECT_EQ(
            result, row.sentence ? std::optional(QStringLiteral("6.5 h this week. ") + *row.sentence) : std::nullopt);
    }
}

// A first sentence of more than 32 words triggers one retry in the same conversation, and the
// shorter acceptable sentence of the two is kept. The kept sentence may have up to 40 words, since
// the 40-word first reply survives a rejected retry while 45 words give nothing. A retry whose
// request fails gives nothing even when the first reply was usable.
TEST(NoteNarrative, LongSentenceIsAskedToShortenOnce)
{
    const struct {
        const char* what;
        QList<std::optional<QString>> replies;
        int requests;
        std::optional<QString> sentence;
    } rows[] = {
        { "32 words need no retry", { wordsOfLength(32) }, 1, wordsOfLength(32) },
        { "a shorter retry wins", { wordsOfLength(33), wordsOfLength(20) }, 2, wordsOfLength(20) },
        { "a longer retry keeps the first", { wordsOfLength(33), wordsOfLength(35) }, 2, wordsOfLength(33) },
        { "a rejected retry keeps the first", { wordsOfLength(40), QStringLiteral("- nope") }, 2, wordsOfLength(40) },
        { "both over 40 words", { wordsOfLength(45), wordsOfLength(45) }, 2, std::nullopt },
        { "a failed retry gives nothing", { wordsOfLength(33), std::nullopt }, 2, std::nullopt },
        { "a failed first request", { std::nullopt }, 1, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeLanguageModel model;
        model.replies = row.replies;
        const auto result = ask(model);
        EXPECT_EQ(model.promptsSeen.size(), row.requests);
        EXPECT_EQ(model.instructionsSeen.size(), 1); // the retry continues the same conversation
        if (row.requests == 2) {
            // The second prompt is the fixed retry text and does not repeat the notes.
            EXPECT_EQ(model.promptsSeen.value(1), NoteNarrative::retryPrompt);
        }
        EXPECT_EQ(
            result, row.sentence ? std::optional(QStringLiteral("6.5 h this week. ") + *row.sentence) : std::nullopt);
    }
}

// The lead names the period as "today", "this week", "this month" or "last week", and adds ",
// mostly <skill>" only when a top skill is given.
TEST(NoteNarrative, LeadsWithTheHoursOfThePeriodItDescribes)
{
    const struct {
        WrappedPeriod period;
        std::optional<QString> topSkill;
        QString lead;
    } rows[] = {
        { WrappedPeriod::week, std::nullopt, QStringLiteral("6.5 h this week. ") },
        { WrappedPeriod::week, QStringLiteral("Design"), QStringLiteral("6.5 h this week, mostly Design. ") },
        { WrappedPeriod::today, QStringLiteral("Design"), QStringLiteral("6.5 h today, mostly Design. ") },
        { WrappedPeriod::month, std::nullopt, QStringLiteral("6.5 h this month. ") },
        { WrappedPeriod::lastWeek, QStringLiteral("Code"), QStringLiteral("6.5 h last week, mostly Code. ") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lead.toStdString());
        FakeLanguageModel model;
        model.replies = { sentence };
        EXPECT_EQ(ask(model, twoNotes, row.topSkill, row.period), row.lead + sentence);
    }
}

// Replies are queued on purpose, so an empty prompt list proves the unavailable model was never
// asked.
TEST(NoteNarrative, WithoutAModelThereIsNoSentence)
{
    FakeLanguageModel missing;
    missing.available = false;
    missing.replies = { sentence };
    EXPECT_FALSE(NoteNarrative::isAvailable(missing));
    EXPECT_EQ(ask(missing), std::nullopt);
    EXPECT_TRUE(missing.promptsSeen.isEmpty());

    // Linux has no on-device model.
    UnavailableLanguageModel onLinux;
    // UnavailableLanguageModel reports itself unavailable, so weekly returns nothing even with
    // enough notes.
    EXPECT_FALSE(NoteNarrative::isAvailable(onLinux));
    EXPECT_EQ(NoteNarrative::weekly(onLinux, WrappedPeriod::week, QStringLiteral("1 h"), std::nullopt, twoNotes),
        std::nullopt);
}
