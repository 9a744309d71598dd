/*
 * Checks WelcomeText's pure text rules against fixed tables. characterCount counts what a reader
 * sees as one character, even when it spans several code points. trimmed and isCommittable strip
 * only spaces and tabs, and need at least two characters left. limited cuts text to a character
 * count without ever splitting such a character.
 */
#include "onboarding/WelcomeText.h"

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// In UTF-16 this is 8 units: three surrogate pairs and two joiners. A count by QString::size would
// therefore give 8, not 1.
const QString familyEmoji
    = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, five code points
// Two regional indicators, each a surrogate pair, so 4 UTF-16 units make one character.
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, two code points
const QString eAcute = QStringLiteral("e\u0301"); // e and a combining accent: one character

struct CountCase {
    QString text;
    qsizetype characters;
};

TEST(WelcomeText, CountsUserPerceivedCharacters)
{
    // Traced: familyEmoji + familyEmoji is 16 units but counts 2, and eAcute + "t" + eAcute is 5
    // units but counts 3.
    const CountCase cases[] = {
        { QString(), 0 },
        { QStringLiteral("ab"), 2 },
        { familyEmoji + familyEmoji, 2 },
        { flag, 1 },
        { eAcute + QStringLiteral("t") + eAcute, 3 },
        { QStringLiteral("\U0001F3B8"), 1 },
    };
    // Each row is checked on its own and prints its input on failure, so one bad row does not hide
    // the others.
    for (const CountCase& c : cases)
        EXPECT_EQ(WelcomeText::characterCount(c.text), c.characters) << c.text.toStdString();
}

struct TrimCase {
    QString text;
    QString trimmed;
    bool committable;
};

TEST(WelcomeText, TrimsSpacesAndTabsOnlyAndNeedsTwoCharacters)
{
    // A newline is not trimmed, so "\na" keeps two characters and commits. The spaced family is
    // many code units but one character, so it does not.
    const TrimCase cases[] = {
        { QStringLiteral("  ab \t"), QStringLiteral("ab"), true },
        { QStringLiteral("  a  "), QStringLiteral("a"), false },
        { QStringLiteral(" \t "), QString(), false },
        { familyEmoji + familyEmoji, familyEmoji + familyEmoji, true },
        { QStringLiteral(" ") + familyEmoji + QStringLiteral(" "), familyEmoji, false },
        // A line break is part of what was typed.
        { QStringLiteral("\na"), QStringLiteral("\na"), true },
        { eAcute + QStringLiteral(" "), eAcute, false },
    };
    for (const TrimCase& c : cases) {
        EXPECT_EQ(WelcomeText::trimmed(c.text), c.trimmed) << c.text.toStdString();
        EXPECT_EQ(WelcomeText::isCommittable(c.text), c.committable) << c.text.toStdString();
    }
}

struct LimitCase {
    QString text;
    qsizetype limit;
    QString kept;
};

TEST(WelcomeText, CutsOverLongTextWithoutSplittingACharacter)
{
    const QString forty = QString(40, QLatin1Char('x'));
    // limited only cuts and never trims. For example, 38 'y' plus 5 spaces, limited to 40, keeps 2
    // of the spaces. 19 'z' plus two families, limited to 20, keeps one whole family. Three flags
    // limited to 2 keep two flags, which is 8 units.
    const LimitCase cases[] = {
        { QString(60, QLatin1Char('x')), 40, forty },
        { forty, 40, forty },
        { QString(38, QLatin1Char('y')) + QStringLiteral("     "), 40,
            QString(38, QLatin1Char('y')) + QStringLiteral("  ") },
        { QString(19, QLatin1Char('z')) + familyEmoji + familyEmoji, 20, QString(19, QLatin1Char('z')) + familyEmoji },
        { QString(19, QLatin1Char('z')) + eAcute + QStringLiteral("q"), 20, QString(19, QLatin1Char('z')) + eAcute },
        { flag + flag + flag, 2, flag + flag },
        { QString(), 20, QString() },
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(WelcomeText::limited(c.text, c.limit), c.kept) << c.text.toStdString();
}

} // namespace
