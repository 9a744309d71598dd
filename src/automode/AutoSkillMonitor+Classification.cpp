/*
 * Guesses which skill an application counts toward from its identifier and display name, and
 * recognises browsers. Identifier and name are joined, lowercased and tested for plain substrings.
 * Any browser token ends the search with no suggestion; otherwise the first keyword group in list
 * order that matches supplies the skill. That group's preferred id wins if the catalogue holds it,
 * then its fallback id, then the first catalogue skill whose label contains one of the group's
 * hint words.
 */
#include "automode/AutoSkillMonitor.h"

#include "tracking/Skill.h"

#include <algorithm>
#include <array>

namespace forvale {

namespace {

// True when any needle is a substring of the text, and false for an empty list. The test is
// case-sensitive, so it relies on the lowercased search text and lowercase needles.
bool containsAny(const QString& text, const auto& needles)
{
    return std::any_of(
        std::cbegin(needles), std::cend(needles), [&](const QString& needle) { return text.contains(needle); });
}

// Matched anywhere in the searched text, as plain substrings.
const std::array<QString, 10>& browserTokens()
{
    // A token that holds a space can only match across words of the display name, or across the
    // space that joins identifier and name in searchText.
    static const std::array<QString, 10> tokens {
        QStringLiteral("safari"),
        QStringLiteral("google.chrome"),
        QStringLiteral("chromium"),
        QStringLiteral("firefox"),
        QStringLiteral("brave"),
        QStringLiteral("company.thebrowser"),
        QStringLiteral("vivaldi"),
        QStringLiteral("opera"),
        QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("microsoft edge"),
    };
    return tokens;
}

// The same browsers, and the desktops' own, under the desktop-file ids they have on Linux where the tokens above
// miss them ("google-chrome google chrome" holds no "google.chrome").
const std::array<QString, 4>& linuxBrowserTokens()
{
    static const std::array<QString, 4> tokens {
        QStringLiteral("google-chrome"),
        QStringLiteral("org.gnome.epiphany"),
        QStringLiteral("org.kde.falkon"),
        QStringLiteral("org.kde.konqueror"),
    };
    return tokens;
}

bool namesBrowser(const QString& text)
{
    // A match in either list is enough; both lists are searched in the same lowercased text.
    return containsAny(text, browserTokens()) || containsAny(text, linuxBrowserTokens());
}

// One category of applications, with three ways to find its skill in whatever catalogue is
// current.
struct KeywordGroup {
    // Lowercase substrings; any one of them found in the search text selects the group.
    QStringList keywords;
    QString preferredSkillId; // a skill of the current built-in catalogue
    QString fallbackSkillId; // a skill of the older built-in catalogue
    QStringList hintWords; // for catalogues of the user's own skills, tried in this order
};

// In the order they are tested: the marketing tools come before the messaging apps, so "mailchimp" is not
// taken for "mail".
const QList<KeywordGroup>& keywordGroups()
{
    // Built once on first use. Several groups share the same preferred and fallback ids and differ
    // only in keywords and hint words. Since keywords match as substrings, a short one also hits
    // inside longer words, and the first group with a hit wins.
    static const QList<KeywordGroup> groups {
        { { QStringLiteral("chatgpt"), QStringLiteral("openai"), QStringLiteral("claude"), QStringLiteral("anthropic"),
              QStringLiteral("codex"), QStringLiteral("perplexity"), QStringLiteral("gemini"),
              QStringLiteral("copilot") },
            QStringLiteral("building"), QStringLiteral("code"),
            { QStringLiteral("build"), QStringLiteral("code"), QStringLiteral("develop"), QStringLiteral("engineer"),
                QStringLiteral("product") } },
        { { QStringLiteral("xcode"), QStringLiteral("visual studio code"), QStringLiteral("vscode"),
              QStringLiteral("cursor"), QStringLiteral("windsurf"), QStringLiteral("zed"), QStringLiteral("sublime"),
              QStringLiteral("jetbrains"), QStringLiteral("terminal"), QStringLiteral("iterm"), QStringLiteral("warp"),
              QStringLiteral("ghostty"), QStringLiteral("github"), QStringLiteral("tower"),
              QStringLiteral("sourcetree"), QStringLiteral("gitkraken"), QStringLiteral("postman"),
              QStringLiteral("docker"), QStringLiteral("android studio"), QStringLiteral("replit") },
            QStringLiteral("building"), QStringLiteral("code"),
            { QStringLiteral("build"), QStringLiteral("code"), QStringLiteral("develop"), QStringLiteral("engineer"),
                QStringLiteral("software"), QStringLiteral("product") } },
        { { QStringLiteral("figma"), QStringLiteral("sketch"), QStringLiteral("photoshop"),
              QStringLiteral("illustrator"), QStringLiteral("affinity"), QStringLiteral("framer"),
              QStringLiteral("canva"), QStringLiteral("pixelmator"), QStringLiteral("blender"),
              QStringLiteral("spline"), QStringLiteral("rive") },
            QStringLiteral("product_design"), QStringLiteral("design"),
            { QStringLiteral("design"), QStringLiteral("product"), QStringLiteral("build") } },
        { { QStringLiteral("final cut"), QStringLiteral("premiere"), QStringLiteral("davinci"),
              QStringLiteral("capcut"), QStringLiteral("screenflow"), QStringLiteral("screen studio"),
              QStringLiteral("descript"), QStringLiteral("imovie"), QStringLiteral("loom") },
            QStringLiteral("marketing"), QStringLiteral("design"),
            { QStringLiteral("video"), QStringLiteral("content"), QStringLiteral("film"), QStringLiteral("edit"),
                QStringLiteral("marketing"), QStringLiteral("design") } },
        { { QStringLiteral("ulysses"), QStringLiteral("ia writer"), QStringLiteral("shinyfrog.bear"),
              QStringLiteral("lukilabs"), QStringLiteral("scrivener"), QStringLiteral("typora"),
              QStringLiteral("com.microsoft.word"), QStringLiteral("iwork.pages"), QStringLiteral("iwork.keynote"),
              QStringLiteral("powerpoint") },
            QStringLiteral("marketing"), QStringLiteral("writing"),
            { QStringLiteral("writing"), QStringLiteral("write"), QStringLiteral("content"), QStringLiteral("blog"),
                QStringLiteral("book") } },
        { { QStringLiteral("anki"), QStringLiteral("quizlet"), QStringLiteral("goodnotes"),
              QStringLiteral("notability"), QStringLiteral("kindle"), QStringLiteral("ibooks"),
              QStringLiteral("pdf expert") },
            QStringLiteral("study"), QStringLiteral("study"),
            { QStringLiteral("study"), QStringLiteral("learn"), QStringLiteral("research"), QStringLiteral("read"),
                QStringLiteral("school") } },
        { { QStringLiteral("mailchimp"), QStringLiteral("hubspot"), QStringLiteral("buffer"),
              QStringLiteral("hootsuite"), QStringLiteral("later"), QStringLiteral("social"),
              QStringLiteral("youtube studio") },
            QStringLiteral("marketing"), QStringLiteral("business"),
            { QStringLiteral("marketing"), QStringLiteral("content"), QStringLiteral("growth"),
                QStringLiteral("distribution") } },
        { { QStringLiteral("slack"), QStringLiteral("discord"), QStringLiteral("zoom"), QStringLiteral("teams"),
              QStringLiteral("telegram"), QStringLiteral("messages"), QStringLiteral("facetime"),
              QStringLiteral("mail"), QStringLiteral("superhuman"), QStringLiteral("whatsapp") },
            QStringLiteral("connections"), QStringLiteral("business"),
            { QStringLiteral("connection"), QStringLiteral("community"), QStringLiteral("sales"),
                QStringLiteral("network"), QStringLiteral("founder") } },
        { { QStringLiteral("app store connect"), QStringLiteral("testflight"), QStringLiteral("shopify"),
              QStringLiteral("gumroad"), QStringLiteral("stripe") },
            QStringLiteral("distribution"), QStringLiteral("business"),
            { QStringLiteral("distribution"), QStringLiteral("launch"), QStringLiteral("growth"),
                QStringLiteral("marketing"), QStringLiteral("founder") } },
        { { QStringLiteral("notion"), QStringLiteral("linear"), QStringLiteral("things"), QStringLiteral("obsidian"),
              QStringLiteral("asana"), QStringLiteral("trello"), QStringLiteral("todoist"), QStringLiteral("calendar"),
              QStringLiteral("reminders"), QStringLiteral("airtable"), QStringLiteral("fantastical"),
              QStringLiteral("com.microsoft.excel"), QStringLiteral("iwork.numbers") },
            QStringLiteral("founder_ops"), QStringLiteral("business"),
            { QStringLiteral("founder"), QStringLiteral("ops"), QStringLiteral("operation"),
                QStringLiteral("productivity"), QStringLiteral("admin") } },
    };
    return groups;
}

QString searchText(const QString& bundleId, const QString& appName)
{
    // Joined by one space and lowercased, so a keyword can match either part: identifier
    // "org.example.Notes" with name "Notes" gives "org.example.notes notes".
    return (bundleId + QLatin1Char(' ') + appName).toLower();
}

const KeywordGroup* matchingGroup(const QString& text)
{
    // The first match in list order wins, and later groups are never tested; the result is nullptr
    // when no keyword of any group occurs.
    for (const KeywordGroup& group : keywordGroups()) {
        if (containsAny(text, group.keywords))
            return &group;
    }
    return nullptr;
}

bool holds(const QList<Skill>& catalogue, const QString& id)
{
    // Compares ids only; skill names play no part here.
    return std::any_of(catalogue.cbegin(), catalogue.cend(), [&](const Skill& skill) { return skill.id() == id; });
}

} // namespace

// Uses the same text and token lists as suggestedSkillId, so an application counted as a browser
// here never gets a suggestion there.
bool AutoSkillMonitor::isBrowser(const QString& bundleId, const QString& appName)
{
    return namesBrowser(searchText(bundleId, appName));
}

// Returns nothing for a browser or for an application that no group names. Otherwise it returns
// the first id the catalogue holds among preferred, fallback and hint matches, so any result is an
// id present in the catalogue.
std::optional<QString> AutoSkillMonitor::suggestedSkillId(
    const QString& bundleId, const QString& appName, const QList<Skill>& catalogue)
{
    // A browser serves every kind of work.
    const QString text = searchText(bundleId, appName);
    if (namesBrowser(text))
        return std::nullopt;
    const KeywordGroup* group = matchingGroup(text);
    if (!group)
        return std::nullopt;
    // The built-in ids are tried first: the current catalogue matches the preferred id and the
    // older one the fallback. Only a catalogue holding neither reaches the hint search.
    if (holds(catalogue, group->preferredSkillId))
        return group->preferredSkillId;
    if (holds(catalogue, group->fallbackSkillId))
        return group->fallbackSkillId;

    // The hint order decides between skills; catalogue order only within one hint word.
    QStringList labels;
    // Each label is the id with underscores turned to spaces, then the name, all lowercased: id
    // "my_video_work" named "Clips" gives "my video work clips", which the hint "video" matches.
    for (const Skill& skill : catalogue)
        labels.append(
            (QString(skill.id()).replace(QLatin1Char('_'), QLatin1Char(' ')) + QLatin1Char(' ') + skill.name())
                .toLower());
    // With hints video, content and skills A labelled "content plan" then B labelled "video log",
    // B is returned, because "video" is tried against every skill before "content" is.
    for (const QString& hint : group->hintWords) {
        for (qsizetype i = 0; i < catalogue.size(); ++i) {
            // This is a substring test, so a hint also matches inside a longer word of the label,
            // as "read" does inside "already".
            if (labels.at(i).contains(hint))
                return catalogue.at(i).id();
        }
    }
    // A group matched, but no label holds any of its hints, so there is no suggestion.
    return std::nullopt;
}

} // namespace forvale
