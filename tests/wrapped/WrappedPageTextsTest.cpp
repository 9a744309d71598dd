/*
 * Pins the words the recap pages show by calling each text helper with chosen inputs and comparing
 * the whole string it returns. It covers shares and their rounding, progress counts capped at a
 * goal, headings for each period, leftover note counts, milestone headlines and days in the
 * default locale. No widget is built, and only the day test changes the default locale, which it
 * sets back before it ends.
 */
#include "recap/WrappedStats.h"
#include "wrapped/WrappedPageTexts.h"

#include "recap/RecapFixtures.h"

#include <gtest/gtest.h>

using namespace forvale;
using namespace forvale::WrappedPageTexts;

TEST(WrappedPageTexts, SkillShareRoundsButNeverHidesASmallShare)
{
    struct Case {
        double top;
        double total;
        const char* expected;
    };
    // 0.4 % of a total is marked as under 1 %, but 0.5 % prints as printf rounds it, down to the
    // even 0 %; 99.6 % rounds up to 100 %, and a zero total gives 0 % instead of dividing by zero.
    const Case cases[] = {
        { 0.004, 1, "<1%" },
        { 0.005, 1, "0%" },
        { 0.625, 1, "62%" }, // a tie goes to the even number, as printf rounds
        { 0, 0, "0%" },
        { 0.996, 1, "100%" },
        { 1, 3, "33%" },
        { 2, 2, "100%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(skillShare(c.top, c.total), QString::fromUtf8(c.expected)) << c.top << "/" << c.total;
    EXPECT_EQ(
        skillShareCaption(WrappedPeriod::week, 3, DurationStyle::natural), QStringLiteral("of this week \u00B7 3 h"));
    EXPECT_EQ(moreSkills(0), std::nullopt);
    EXPECT_EQ(moreSkills(2), QStringLiteral("+2 more"));
}

TEST(WrappedPageTexts, LockedPersonaProgressStopsAtTheGoal)
{
    // The count stops at the goal: 9 sessions against a goal of 5 read 5 / 5, and 3 days against 2
    // read 2 / 2.
    EXPECT_EQ(lockedSessions(9), QStringLiteral("5 / 5 sessions"));
    EXPECT_EQ(lockedSessions(4), QStringLiteral("4 / 5 sessions"));
    EXPECT_EQ(lockedDays(1), QStringLiteral("1 / 2 days"));
    EXPECT_EQ(lockedDays(3), QStringLiteral("2 / 2 days"));
    EXPECT_EQ(personaScope(QStringLiteral("last week")), QStringLiteral("From last week"));
}

TEST(WrappedPageTexts, HighPointsSubtitleAndTheBestWeekBurst)
{
    EXPECT_EQ(highPointsSubtitle(WrappedPeriod::week), QStringLiteral("The numbers worth saying out loud this week."));
    EXPECT_EQ(
        highPointsSubtitle(WrappedPeriod::allTime), QStringLiteral("The numbers worth saying out loud all time."));

    // Builds stats whose only content is the given superlative lines, each with the same icon,
    // colour and last field, so hasBestWeek is judged on their text alone.
    const auto withLines = [](const QStringList& texts) {
        WrappedStats stats;
        for (const QString& text : texts)
            stats.superlatives.append(SuperlativeLine { QStringLiteral("trophy.fill"), 0xFFD60A, text, 1 });
        return stats;
    };
    EXPECT_TRUE(hasBestWeek(withLines({ QStringLiteral("3 goal days"), QStringLiteral("Your best week yet.") })));
    EXPECT_FALSE(hasBestWeek(withLines({ QStringLiteral("Your 2nd best week.") })));
    EXPECT_FALSE(hasBestWeek(withLines({ QStringLiteral("Not your best week yet") })));
    EXPECT_FALSE(hasBestWeek(withLines({})));
}

TEST(WrappedPageTexts, WordsAndNotes)
{
    EXPECT_EQ(narrativeKicker(WrappedPeriod::week), QStringLiteral("THIS WEEK, IN WORDS"));
    EXPECT_EQ(narrativeKicker(WrappedPeriod::lastWeek), QStringLiteral("LAST WEEK, IN WORDS"));
    EXPECT_EQ(narrativeFootnote(), QStringLiteral("Written on this computer. Nothing was sent anywhere."));
    EXPECT_EQ(notesPrivacy(), QStringLiteral("Made only from notes saved on this computer"));

    // Notes left are the total less those shown: 9 − 4 = 5 takes the plural, 5 − 4 = 1 the
    // singular, and none left gives no text at all.
    EXPECT_EQ(notesLeftOver(9, 4), QStringLiteral("5 more notes are in your log"));
    EXPECT_EQ(notesLeftOver(5, 4), QStringLiteral("1 more note is in your log"));
    EXPECT_EQ(notesLeftOver(4, 4), std::nullopt);
    EXPECT_EQ(quoted(QStringLiteral("Shipped it")), QStringLiteral("\u201CShipped it\u201D"));
}

TEST(WrappedPageTexts, MilestonesHeadlineAndDays)
{
    EXPECT_EQ(milestonesHeadline(1, WrappedPeriod::week), QStringLiteral("You crossed a milestone this week."));
    EXPECT_EQ(milestonesHeadline(3, WrappedPeriod::month), QStringLiteral("You crossed 3 milestones this month."));
    EXPECT_EQ(milestonesHeadline(0, WrappedPeriod::today), QStringLiteral("You crossed 0 milestones today."));

    // Days are formatted in the default locale, so a fixed one is set first; the shorter period
    // leaves out the year, which all time adds in place of the weekday.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate day(2026, 3, 9);
    EXPECT_EQ(pageDay(day, WrappedPeriod::week), QStringLiteral("Mar 9"));
    EXPECT_EQ(pageDay(day, WrappedPeriod::allTime), QStringLiteral("Mar 9, 2026"));
    EXPECT_EQ(weekdayPageDay(day, WrappedPeriod::week), QStringLiteral("Mon, Mar 9"));
    EXPECT_EQ(weekdayPageDay(day, WrappedPeriod::allTime), QStringLiteral("Mar 9, 2026"));
    // In Arabic-Indic digits the year is set off by the Arabic comma.
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    EXPECT_EQ(pageDay(day, WrappedPeriod::allTime),
        QString::fromUtf16(u"\u0645\u0627\u0631\u0633 \u0669\u060C \u0662\u0660\u0662\u0666"));
    // Puts the system locale back so the tests that follow are not formatted in Arabic.
    QLocale::setDefault(QLocale::system());
}
