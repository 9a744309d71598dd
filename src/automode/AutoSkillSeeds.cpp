/*
 * Seeds Auto mode's application-to-skill rules from fixed tables. tableFor picks the legacy or the
 * current table by checking the catalogue for skill ids that only the legacy table uses. rulesFor
 * then walks that table in order, skips pairs whose skill the catalogue lacks, and maps each
 * bundle id to the pair's skill, along with any Linux desktop ids listed for it in
 * linuxCounterparts. Every table is a function-local static built on its first call and handed out
 * by const reference. QMap::insert replaces an existing value, so an id filed under several skills
 * gets the pair latest in table order.
 */
#include "automode/AutoSkillSeeds.h"

namespace forvale::AutoSkillSeeds {

namespace {

// Called once for the legacy table and twice for the current one, each call building a new list
// returned by value, so all three design entries start with the same bundle ids.
QStringList designApplications()
{
    return {
        QStringLiteral("com.figma.Desktop"),
        QStringLiteral("com.bohemiancoding.sketch3"),
        QStringLiteral("com.adobe.Photoshop"),
        QStringLiteral("com.adobe.illustrator"),
        QStringLiteral("com.seriflabs.affinitydesigner2"),
        QStringLiteral("com.seriflabs.affinityphoto2"),
        QStringLiteral("com.framer.desktop"),
    };
}

} // namespace

// Files the "com.jetbrains.*" ids and "net.ankiweb.dtop", which the current table does not, so
// their Linux counterparts are seeded only for legacy catalogues.
const QList<Pair>& legacyTable()
{
    // No id here, bundle or Linux desktop id, is filed under two different skills, so for a legacy
    // catalogue the order of pairs does not change which skill an application gets.
    static const QList<Pair> table {
        { QStringLiteral("design"), designApplications() },
        { QStringLiteral("code"),
            {
                QStringLiteral("com.apple.dt.Xcode"),
                QStringLiteral("com.microsoft.VSCode"),
                QStringLiteral("com.todesktop.230313mzl4w4u92"),
                QStringLiteral("com.codeium.windsurf"),
                QStringLiteral("com.exafunction.windsurf"),
                QStringLiteral("dev.zed.Zed"),
                QStringLiteral("com.sublimetext.4"),
                QStringLiteral("com.googlecode.iterm2"),
                QStringLiteral("com.google.android.studio"),
                QStringLiteral("com.jetbrains.intellij"),
                QStringLiteral("com.jetbrains.intellij.ce"),
                QStringLiteral("com.jetbrains.WebStorm"),
                QStringLiteral("com.jetbrains.PyCharm"),
                QStringLiteral("com.jetbrains.pycharm.ce"),
                QStringLiteral("com.jetbrains.PhpStorm"),
                QStringLiteral("com.jetbrains.goland"),
                QStringLiteral("com.jetbrains.CLion"),
                QStringLiteral("com.jetbrains.rubymine"),
                QStringLiteral("com.jetbrains.rider"),
                QStringLiteral("com.anthropic.claudefordesktop"),
                QStringLiteral("com.openai.chat"),
                QStringLiteral("com.openai.codex"),
                QStringLiteral("ai.perplexity.mac"),
                QStringLiteral("com.apple.Terminal"),
                QStringLiteral("dev.warp.Warp-Stable"),
                QStringLiteral("com.mitchellh.ghostty"),
                QStringLiteral("com.github.GitHubClient"),
            } },
        { QStringLiteral("writing"),
            {
                QStringLiteral("com.ulyssesapp.mac"),
                QStringLiteral("pro.writer.mac"),
                QStringLiteral("net.shinyfrog.bear"),
                QStringLiteral("com.lukilabs.lukiapp"),
                QStringLiteral("com.microsoft.Word"),
                QStringLiteral("com.apple.iWork.Pages"),
            } },
        { QStringLiteral("study"),
            {
                QStringLiteral("net.ankiweb.dtop"),
                QStringLiteral("com.apple.iBooksX"),
            } },
        { QStringLiteral("business"),
            {
                QStringLiteral("com.tinyspeck.slackmacgap"),
                QStringLiteral("com.hnc.Discord"),
                QStringLiteral("com.apple.mail"),
                QStringLiteral("us.zoom.xos"),
                QStringLiteral("com.microsoft.teams2"),
                QStringLiteral("org.telegram.desktop"),
                QStringLiteral("ru.keepcoder.Telegram"),
                QStringLiteral("com.apple.iChat"),
                QStringLiteral("com.apple.MobileSMS"),
                QStringLiteral("notion.id"),
                QStringLiteral("com.linear"),
            } },
    };
    return table;
}

// Example: for catalogue {"building", "product_design"}, rulesFor first maps each design bundle id
// to "building" and then, at the next pair, overwrites it with "product_design"; for {"building"}
// alone the "product_design" pair is skipped and the design ids keep "building".
const QList<Pair>& currentTable()
{
    // Keep the design "building" pair ahead of the "product_design" one: swapped, "building" would
    // overwrite "product_design" for the design applications even when the catalogue holds both.
    static const QList<Pair> table {
        { QStringLiteral("building"),
            {
                QStringLiteral("com.apple.dt.Xcode"),
                QStringLiteral("com.microsoft.VSCode"),
                QStringLiteral("com.todesktop.230313mzl4w4u92"),
                QStringLiteral("com.codeium.windsurf"),
                QStringLiteral("com.exafunction.windsurf"),
                QStringLiteral("dev.zed.Zed"),
                QStringLiteral("com.sublimetext.4"),
                QStringLiteral("com.google.android.studio"),
                QStringLiteral("com.anthropic.claudefordesktop"),
                QStringLiteral("com.openai.chat"),
                QStringLiteral("com.openai.codex"),
                QStringLiteral("ai.perplexity.mac"),
                QStringLiteral("com.apple.Terminal"),
                QStringLiteral("com.googlecode.iterm2"),
                QStringLiteral("dev.warp.Warp-Stable"),
                QStringLiteral("com.mitchellh.ghostty"),
                QStringLiteral("com.github.GitHubClient"),
            } },
        { QStringLiteral("building"), designApplications() },
        { QStringLiteral("product_design"), designApplications() },
        { QStringLiteral("connections"),
            {
                QStringLiteral("com.tinyspeck.slackmacgap"),
                QStringLiteral("com.hnc.Discord"),
                QStringLiteral("com.apple.mail"),
                QStringLiteral("us.zoom.xos"),
                QStringLiteral("com.microsoft.teams2"),
                QStringLiteral("org.telegram.desktop"),
                QStringLiteral("ru.keepcoder.Telegram"),
                QStringLiteral("com.apple.iChat"),
                QStringLiteral("com.apple.MobileSMS"),
            } },
        { QStringLiteral("founder_ops"),
            {
                QStringLiteral("notion.id"),
                QStringLiteral("com.linear"),
                QStringLiteral("com.culturedcode.ThingsMac"),
                QStringLiteral("md.obsidian"),
            } },
    };
    return table;
}

// Keys are bundle ids from the two tables, and an entry is read only when the chosen table files
// its key under a skill the catalogue holds; "md.obsidian", for instance, matters only with the
// current table and "founder_ops". Some desktop ids equal their own key ("dev.zed.Zed",
// "org.telegram.desktop"), so rulesFor writes that same rule twice.
const QHash<QString, QStringList>& linuxCounterparts()
{
    static const QHash<QString, QStringList> table {
        { QStringLiteral("com.microsoft.VSCode"),
            { QStringLiteral("code"), QStringLiteral("com.visualstudio.code"), QStringLiteral("code_code") } },
        { QStringLiteral("com.todesktop.230313mzl4w4u92"), { QStringLiteral("cursor") } },
        { QStringLiteral("com.codeium.windsurf"), { QStringLiteral("windsurf") } },
        { QStringLiteral("dev.zed.Zed"), { QStringLiteral("dev.zed.Zed"), QStringLiteral("zed") } },
        { QStringLiteral("com.sublimetext.4"),
            { QStringLiteral("sublime_text"), QStringLiteral("com.sublimetext.three") } },
        { QStringLiteral("com.google.android.studio"),
            { QStringLiteral("android-studio"), QStringLiteral("jetbrains-studio") } },
        { QStringLiteral("com.jetbrains.intellij"),
            { QStringLiteral("jetbrains-idea"), QStringLiteral("com.jetbrains.IntelliJ-IDEA-Ultimate") } },
        { QStringLiteral("com.jetbrains.intellij.ce"),
            { QStringLiteral("jetbrains-idea-ce"), QStringLiteral("com.jetbrains.IntelliJ-IDEA-Community") } },
        { QStringLiteral("com.jetbrains.WebStorm"),
            { QStringLiteral("jetbrains-webstorm"), QStringLiteral("com.jetbrains.WebStorm") } },
        { QStringLiteral("com.jetbrains.PyCharm"),
            { QStringLiteral("jetbrains-pycharm"), QStringLiteral("com.jetbrains.PyCharm-Professional") } },
        { QStringLiteral("com.jetbrains.pycharm.ce"),
            { QStringLiteral("jetbrains-pycharm-ce"), QStringLiteral("com.jetbrains.PyCharm-Community") } },
        { QStringLiteral("com.jetbrains.PhpStorm"),
            { QStringLiteral("jetbrains-phpstorm"), QStringLiteral("com.jetbrains.PhpStorm") } },
        { QStringLiteral("com.jetbrains.goland"),
            { QStringLiteral("jetbrains-goland"), QStringLiteral("com.jetbrains.GoLand") } },
        { QStringLiteral("com.jetbrains.CLion"),
            { QStringLiteral("jetbrains-clion"), QStringLiteral("com.jetbrains.CLion") } },
        { QStringLiteral("com.jetbrains.rubymine"),
            { QStringLiteral("jetbrains-rubymine"), QStringLiteral("com.jetbrains.RubyMine") } },
        { QStringLiteral("com.jetbrains.rider"),
            { QStringLiteral("jetbrains-rider"), QStringLiteral("com.jetbrains.Rider") } },
        { QStringLiteral("com.apple.Terminal"),
            { QStringLiteral("org.gnome.Terminal"), QStringLiteral("org.gnome.Console"),
                QStringLiteral("org.kde.konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
                QStringLiteral("lxterminal"), QStringLiteral("debian-xterm") } },
        { QStringLiteral("dev.warp.Warp-Stable"), { QStringLiteral("dev.warp.Warp") } },
        { QStringLiteral("com.mitchellh.ghostty"), { QStringLiteral("com.mitchellh.ghostty") } },
        { QStringLiteral("com.github.GitHubClient"),
            { QStringLiteral("github-desktop"), QStringLiteral("io.github.shiftey.Desktop") } },
        { QStringLiteral("net.ankiweb.dtop"), { QStringLiteral("anki"), QStringLiteral("net.ankiweb.Anki") } },
        { QStringLiteral("com.tinyspeck.slackmacgap"),
            { QStringLiteral("slack"), QStringLiteral("com.slack.Slack"), QStringLiteral("slack_slack") } },
        { QStringLiteral("com.hnc.Discord"),
            { QStringLiteral("discord"), QStringLiteral("com.discordapp.Discord"),
                QStringLiteral("discord_discord") } },
        { QStringLiteral("com.apple.mail"),
            { QStringLiteral("org.gnome.Evolution"), QStringLiteral("org.gnome.Geary"), QStringLiteral("thunderbird"),
                QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("org.kde.kmail2") } },
        { QStringLiteral("us.zoom.xos"), { QStringLiteral("Zoom"), QStringLiteral("us.zoom.Zoom") } },
        { QStringLiteral("org.telegram.desktop"),
            { QStringLiteral("org.telegram.desktop"), QStringLiteral("telegramdesktop") } },
        { QStringLiteral("md.obsidian"),
            { QStringLiteral("obsidian"), QStringLiteral("md.obsidian.Obsidian"),
                QStringLiteral("obsidian_obsidian") } },
    };
    return table;
}

// Any catalogue without those three ids, an empty one included, gets the current table.
const QList<Pair>& tableFor(const QSet<QString>& catalogueIds)
{
    // Example: {"design", "building"} gets the legacy table, which has no "building" pair, so only
    // the design applications are seeded; {"writing", "study"} gets the current table, which has
    // neither skill, so rulesFor returns an empty map.
    const bool isLegacyCatalogue = catalogueIds.contains(QStringLiteral("design"))
        || catalogueIds.contains(QStringLiteral("code")) || catalogueIds.contains(QStringLiteral("business"));
    return isLegacyCatalogue ? legacyTable() : currentTable();
}

// Keys are bundle or desktop ids and values are skill ids; QMap keeps keys sorted, so the result's
// order reflects only the ids, not the table order that decided each winning skill.
QMap<QString, QString> rulesFor(const QSet<QString>& catalogueIds)
{
    QMap<QString, QString> rules;
    const QHash<QString, QStringList>& counterparts = linuxCounterparts();
    for (const Pair& pair : tableFor(catalogueIds)) {
        // Because pairs with a missing skill are skipped here, a seeded rule never names a skill
        // the catalogue lacks.
        if (!catalogueIds.contains(pair.skillId))
            continue;
        for (const QString& bundleId : pair.bundleIds) {
            // The bundle id goes in before its desktop ids, but both carry the same skill, so the
            // order within one pair does not affect the result.
            rules.insert(bundleId, pair.skillId);
            // QHash::value yields an empty list for a bundle id with no Linux entry, so such an
            // application seeds only its bundle id.
            for (const QString& desktopId : counterparts.value(bundleId))
                rules.insert(desktopId, pair.skillId);
        }
    }
    // Empty when the catalogue holds none of the chosen table's skill ids.
    return rules;
}

} // namespace forvale::AutoSkillSeeds
