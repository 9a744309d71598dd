/*
 * Tests the two static classification helpers of AutoSkillMonitor without building a monitor.
 * isBrowser matches plain substrings of the lower-cased bundle id and name, with no word
 * boundaries. suggestedSkillId turns an application into a skill id from a given catalogue. Going
 * by the cases, it gives nothing for a browser. Otherwise it tries the first matching group's
 * preferred skill, then its fallback, then the group's hint words in order, each compared against
 * skill names and against ids with spaces for underscores. Catalogue order breaks ties.
 */
#include "automode/AutoSkillMonitor.h"

#include "tracking/Skill.h"

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Every custom skill gets the same colour, since only the id and name feed the classification.
Skill custom(const char* id, const char* name)
{
    return Skill(QString::fromUtf8(id), QString::fromUtf8(name), 0x8E8E93);
}

// The list is taken by value, so the removal changes only a copy. It is used to drop the preferred
// skill from the legacy catalogue and reach the fallback.
QList<Skill> without(QList<Skill> skills, const QStringList& ids)
{
    skills.removeIf([&](const Skill& skill) { return ids.contains(skill.id()); });
    return skills;
}

// Marks an expected "no suggestion"; the loop below turns a null expectation into std::nullopt.
const char* none = nullptr;

} // namespace

TEST(AutoSkillMonitor, TellsBrowsersApartByPlainSubstrings)
{
    struct Case {
        const char* bundleId;
        const char* name;
        bool isBrowser;
    };
    // The empty id and name must come out false, so an empty pair matches no browser token.
    const Case cases[] = {
        { "com.apple.Safari", "Safari", true },
        { "com.google.Chrome", "Google Chrome", true },
        { "org.mozilla.firefox", "Firefox", true },
        { "com.microsoft.edgemac", "Edge", true },
        { "microsoft-edge", "Microsoft Edge", true },
        // Inside a longer word still counts: no word boundaries.
        { "org.coop.planner", "Cooperative Planner", true },
        { "", "BRAVE", true },
        // The Linux ids of the same browsers.
        { "google-chrome", "Google Chrome", true },
        { "org.gnome.Epiphany", "Web", true },
        { "code", "Visual Studio Code", false },
        { "org.gnome.Terminal", "Terminal", false },
        { "", "", false },
    };
    for (const Case& c : cases) {
        // The id and name are streamed so that a failing row can be told apart from the others.
        EXPECT_EQ(AutoSkillMonitor::isBrowser(QString::fromUtf8(c.bundleId), QString::fromUtf8(c.name)), c.isBrowser)
            << c.bundleId << " / " << c.name;
    }
}

TEST(AutoSkillMonitor, SuggestsTheFirstMatchingGroupsSkillForTheCatalogue)
{
    const QList<Skill> current = Skill::defaults();
    const QList<Skill> legacy = Skill::legacyDefaults();
    // This catalogue holds neither a connections nor a business skill. The Slack cases therefore
    // fall through to hint words: "founder_ops" is found through its id read as "founder ops",
    // even though its name is "Whatever".
    const QList<Skill> noConnectionsNoBusiness = {
        custom("deep_work", "Deep Work"),
        custom("founder_ops", "Whatever"),
    };
    struct Case {
        const char* what;
        const char* bundleId;
        const char* name;
        QList<Skill> catalogue;
        const char* expected;
    };
    // Xcode shows the chain in full: "building" in the current catalogue, the fallback "code" in
    // the legacy one, and none when the catalogue has only "reading". In the Figma tie, both
    // custom skills match the same hint, so the one listed first wins.
    const Case cases[] = {
        { "a browser never gets a skill", "com.apple.Safari", "Safari", current, none },
        { "a browser token inside a word", "org.coop.planner", "Cooperative Planner", current, none },
        { "preferred skill", "com.apple.dt.Xcode", "Xcode", current, "building" },
        { "fallback skill of the older catalogue", "com.apple.dt.Xcode", "Xcode", legacy, "code" },
        { "group 0 before group 1", "com.openai.codex", "Codex", current, "building" },
        { "rive inside drive is a design tool", "com.example.clouddrive", "Cloud Drive", current, "product_design" },
        { "Mailchimp is marketing, not mail", "com.intuit.mailchimp", "Mailchimp", current, "marketing" },
        { "Mailchimp falls back to business", "com.intuit.mailchimp", "Mailchimp", legacy, "business" },
        { "plain mail is a connection", "com.apple.mail", "Mail", current, "connections" },
        { "group 9 by its bundle id", "com.microsoft.Excel", "Spreadsheet", current, "founder_ops" },
        { "group 5 keeps study as its fallback", "net.ankiweb.dtop", "Anki", legacy, "study" },
        { "the name is lower-cased too", "x", "GHOSTTY", current, "building" },
        { "a Linux editor by its name", "code", "Visual Studio Code", current, "building" },
        { "a Linux terminal by its id", "org.gnome.Terminal", "Terminal", current, "building" },
        { "no keyword", "org.example.weather", "Weather", current, none },
        { "nothing at all", "", "", current, none },
        { "no skill fits and no hint matches", "com.apple.dt.Xcode", "Xcode", { custom("reading", "Reading") }, none },
        // Hint words, in the group's order, when neither the preferred nor the fallback skill exists.
        { "the hint research", "net.ankiweb.dtop", "Anki",
            { custom("deep_work", "Deep Work"), custom("research", "Research") }, "research" },
        { "learn comes before research", "net.ankiweb.dtop", "Anki",
            { custom("research", "Research"), custom("learning", "Learning") }, "learning" },
        { "engineer comes before product", "org.gnome.Terminal", "Terminal",
            { custom("product", "Product"), custom("engineering", "Engineering") }, "engineering" },
        { "engineer comes before product in either order", "org.gnome.Terminal", "Terminal",
            { custom("engineering", "Engineering"), custom("product", "Product") }, "engineering" },
        { "a hint matches the id with spaces for underscores", "slack", "Slack", noConnectionsNoBusiness,
            "founder_ops" },
        { "an earlier hint beats the id", "slack", "Slack",
            noConnectionsNoBusiness + QList<Skill> { custom("outreach", "Sales Calls") }, "outreach" },
        { "catalogue order breaks a tie within one hint", "com.figma.Desktop", "Figma",
            { custom("web_design", "Web"), custom("print_design", "Print") }, "web_design" },
        { "preferred skill missing, fallback present", "com.figma.Desktop", "Figma",
            without(legacy, { QStringLiteral("product_design") }), "design" },
    };
    for (const Case& c : cases) {
        const std::optional<QString> suggested
            = AutoSkillMonitor::suggestedSkillId(QString::fromUtf8(c.bundleId), QString::fromUtf8(c.name), c.catalogue);
        // Optionals are compared as a whole, so a value where none was wanted, or the reverse,
        // fails the test.
        const std::optional<QString> expected
            = c.expected ? std::optional(QString::fromUtf8(c.expected)) : std::nullopt;
        // value_or prints "none" for a missing suggestion, so the failure message always names
        // what came back.
        EXPECT_EQ(suggested, expected) << c.what << ": got "
                                       << suggested.value_or(QStringLiteral("none")).toStdString();
    }
}
