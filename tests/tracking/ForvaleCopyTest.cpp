/*
 * Tables the display copy built from a skill name. modeName trims and collapses whitespace and
 * appends mode unless a name of several words already ends in that word, in any case. activeStatus
 * and ceremonyTitle place its result in a sentence.
 */
#include "tracking/ForvaleCopy.h"

#include <gtest/gtest.h>

using namespace forvale;

TEST(ForvaleCopy, ModeNameWrapsTheCleanedSkillName)
{
    struct Case {
        QString name;
        QString expected;
    };
    // Empty input, blank input and every spelling of Build tried here fall back to Forvale: other
    // case, a trailing -ing, an umlaut and a fullwidth first letter. Builder does not fall back.
    const Case cases[] = {
        { QString(), QStringLiteral("Forvale") },
        { QStringLiteral(""), QStringLiteral("Forvale") },
        { QStringLiteral("  \n\t "), QStringLiteral("Forvale") },
        { QStringLiteral("Build"), QStringLiteral("Forvale") },
        { QStringLiteral("  building \n"), QStringLiteral("Forvale") },
        { QStringLiteral("BUILD"), QStringLiteral("Forvale") },
        { QStringLiteral("B\u00FCild"), QStringLiteral("Forvale") },
        { QStringLiteral("\uFF22uild"), QStringLiteral("Forvale") },
        { QStringLiteral("Builder"), QStringLiteral("Builder mode") },
        { QStringLiteral("Design"), QStringLiteral("Design mode") },
        { QStringLiteral("Deep Mode"), QStringLiteral("Deep Mode") },
        { QStringLiteral("  deep  MODE "), QStringLiteral("deep MODE") },
        { QStringLiteral("  Deep \n  work "), QStringLiteral("Deep work mode") },
        { QStringLiteral("Mode"), QStringLiteral("Mode mode") },
        { QStringLiteral("Caf\u00E9"), QStringLiteral("Caf\u00E9 mode") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForvaleCopy::modeName(c.name), c.expected) << c.name.toStdString();
}

TEST(ForvaleCopy, CeremonyTitleAndActiveStatusPutTheModeNameInASentence)
{
    EXPECT_EQ(ForvaleCopy::activeStatus(QStringLiteral("Design")), QStringLiteral("In Design mode"));
    EXPECT_EQ(ForvaleCopy::activeStatus(QString()), QStringLiteral("In Forvale"));
    EXPECT_EQ(ForvaleCopy::ceremonyTitle(QStringLiteral("Build")), QStringLiteral("You are in Forvale"));
    // Extra spaces inside the name collapse before it is placed in the sentence.
    EXPECT_EQ(ForvaleCopy::ceremonyTitle(QStringLiteral(" Deep   Mode")), QStringLiteral("You are in Deep Mode"));
}
