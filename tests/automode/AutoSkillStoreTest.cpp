/*
 * Tests AutoSkillMonitor's on-disk store of application-to-skill rules, automatic-rule marks and
 * recently seen applications, all checked against the file the monitor writes. A StoreFixture
 * writes a skills file, loads it into a SkillCatalogue, and builds a monitor wired to a fake
 * clock, workspace and idle source. Each test prepares or removes the rules file, then calls
 * relaunch() so a fresh monitor reads it through loadIfNeeded. Writes run in the background, so
 * every test calls settle() before reading the file or trusting persistenceError().
 */
#include "automode/AutoSkillMonitor.h"

#include "automode/AutoSkillSeeds.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The monitor over a temporary data folder, with the catalogue the test chooses. `relaunch()` ends the process's
// monitor (its writes finish) and starts the next one.
struct StoreFixture {
    // Every fixture starts on the current default skills. Tests that want another catalogue call
    // useCatalogue again and then relaunch.
    StoreFixture() { useCatalogue(Skill::defaults()); }

    // Writes the skills in the array form the skills file holds and loads them back through the
    // tracker. The final check fails the test if the catalogue comes back different from the list
    // it was given.
    void useCatalogue(const QList<Skill>& skills)
    {
        QJsonArray entries;
        for (const Skill& skill : skills) {
            // The cast picks QJsonValue's qint64 constructor, whatever integer type hexRGB()
            // returns.
            entries.append(QJsonObject { { QStringLiteral("builtin"), skill.builtin() },
                { QStringLiteral("hexRGB"), static_cast<qint64>(skill.hexRGB()) }, { QStringLiteral("id"), skill.id() },
                { QStringLiteral("name"), skill.name() } });
        }
        // The migration version is stored before load. The equality check below expects the list
        // back exactly as written.
        settings.setSkillTaxonomyMigrationVersion(TrackerCore::currentSkillTaxonomyMigrationVersion);
        QFile file(AppPaths::skillsFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        file.close();
        // Only fills `catalogue`. The monitor reads it later, through the skillCatalogue closure
        // that launched() installs.
        catalogue.load(tracker);
        EXPECT_EQ(catalogue.skills(), skills);
    }

    void relaunch()
    {
        // The old monitor is destroyed first, so its pending writes land before the new one
        // exists. Otherwise a late write from the old monitor could overwrite what the next test
        // step prepared.
        monitor.reset();
        monitor = launched();
    }

    std::unique_ptr<AutoSkillMonitor> launched()
    {
        // Services takes the fixture's fakes and settings. They are declared above `monitor`, so
        // they are built before it and outlive it.
        auto made = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services { clock, settings, workspace, idle });
        // The catalogue is read on every call rather than captured once. A later useCatalogue is
        // therefore visible to the monitor, and the monitor must not outlive the fixture.
        made->skillCatalogue = [this] { return catalogue.skills(); };
        return made;
    }

    // Lets every queued write finish and report back.
    void settle()
    {
        // Blocks until the background writes have run. Their results only reach persistenceError()
        // once the queued events are processed on the next line.
        monitor->drainPendingIO();
        test::processEvents();
    }

    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    test::FakeWorkspace workspace;
    test::FakeIdleSource idle;
    // Declared last, so it is destroyed first, while the clock, settings, workspace and idle
    // source it refers to still exist.
    std::unique_ptr<AutoSkillMonitor> monitor = launched();
};

QString rulesPath()
{
    return AppPaths::autoRulesFile();
}

void writeRulesFile(const QByteArray& bytes)
{
    QFile file(rulesPath());
    // ASSERT_TRUE in a helper returns only from the helper. The calling test goes on and fails at
    // its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readRulesFile()
{
    QFile file(rulesPath());
    // A missing or unopenable file reads as empty bytes. rulesFileObject() then yields an empty
    // object rather than failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject rulesFileObject()
{
    return QJsonDocument::fromJson(readRulesFile()).object();
}

// Builds one seenApps entry by hand. The date is rendered with Qt::ISODate, which has whole
// seconds.
QString seenAppJson(const char* bundleId, const char* name, const QDateTime& at)
{
    return QStringLiteral(R"({"bundleId":"%1","lastSeenAt":"%2","name":"%3"})")
        .arg(QString::fromUtf8(bundleId), at.toString(Qt::ISODate), QString::fromUtf8(name));
}

QStringList bundleIds(const QList<SeenApp>& apps)
{
    QStringList ids;
    for (const SeenApp& app : apps)
        ids.append(app.bundleId);
    return ids;
}

// Turns the rule keys into a set, to compare with automaticRuleBundleIds().
QSet<QString> keys(const QMap<QString, QString>& rules)
{
    const QList<QString> list = rules.keys();
    return QSet<QString>(list.cbegin(), list.cend());
}

Skill customSkill(const char* id, const char* name)
{
    // A skill whose id appears in neither seed table, so seeding finds nothing to map to it.
    return Skill(QString::fromUtf8(id), QString::fromUtf8(name), 0x8E8E93);
}

} // namespace

// ---- Seeding

TEST(AutoSkillMonitor, SeedsAMissingFileFromTheTableForTheCatalogue)
{
    // Two legacy-table skills only, to show that pairs whose skill is missing are left out.
    const QList<Skill> legacyWithBuild = { *Skill::seedDefinition(u"design"), *Skill::seedDefinition(u"building") };
    struct Case {
        const char* what;
        QList<Skill> catalogue;
        QList<std::pair<const char*, const char*>> expected; // bundle id, skill id ("": no rule)
    };
    // Each case names the catalogue, then the expected rule for each listed bundle id. Ids not
    // listed are only checked through the marks-equal-keys rule below.
    const Case cases[] = {
        { "current defaults: design tools go to product_design", Skill::defaults(),
            { { "com.figma.Desktop", "product_design" }, { "com.microsoft.VSCode", "building" }, { "code", "building" },
                { "org.gnome.Terminal", "building" }, { "slack", "connections" }, { "com.apple.mail", "connections" },
                { "md.obsidian", "founder_ops" }, { "md.obsidian.Obsidian", "founder_ops" },
                { "com.jetbrains.PyCharm", "" } } },
        { "without product_design the design tools go to building",
            QList<Skill> { *Skill::seedDefinition(u"building"), *Skill::seedDefinition(u"connections") },
            { { "com.figma.Desktop", "building" }, { "com.apple.Terminal", "building" }, { "slack", "connections" },
                { "notion.id", "" } } },
        { "an older catalogue gets the legacy table", Skill::legacyDefaults(),
            { { "com.figma.Desktop", "design" }, { "com.jetbrains.PyCharm", "code" }, { "jetbrains-pycharm", "code" },
                { "com.microsoft.Word", "writing" }, { "anki", "study" }, { "notion.id", "business" },
                { "com.culturedcode.ThingsMac", "" } } },
        { "legacy table, only the pairs whose skill exists", legacyWithBuild,
            { { "com.figma.Desktop", "design" }, { "com.microsoft.VSCode", "" }, { "code", "" }, { "slack", "" } } },
        { "no seeded skill at all", QList<Skill> { customSkill("deep_work", "Deep Work") }, {} },
    };
    // The file is removed and a fresh fixture built per case, so every case starts as a first
    // launch with no rules file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(rulesPath());
        StoreFixture f;
        // Installing the case's catalogue and relaunching gives a monitor that has not loaded
        // anything yet. Its seeding then sees only this catalogue.
        f.useCatalogue(c.catalogue);
        f.relaunch();
        f.monitor->loadIfNeeded();
        for (const auto& [bundleId, skillId] : c.expected)
            EXPECT_EQ(f.monitor->rules().value(QString::fromUtf8(bundleId)), QString::fromUtf8(skillId)) << bundleId;
        // Every seeded rule is marked automatic, so the marks equal the rule keys exactly.
        EXPECT_EQ(f.monitor->automaticRuleBundleIds(), keys(f.monitor->rules()));
        // Seeding creates rules only and never records any seen applications.
        EXPECT_TRUE(f.monitor->seenApps().isEmpty());
        f.settle();
        // Compact, keys sorted, the version and the (maybe empty) set always written.
        const QByteArray file = readRulesFile();
        // The file must begin with the marks array. That is the first key in sorted order, and it
        // is present even when the array is empty.
        EXPECT_TRUE(file.startsWith(R"({"automaticRuleBundleIds":[)")) << file.constData();
        EXPECT_TRUE(file.endsWith(R"(,"seenApps":[],"taxonomySeedVersion":1})")) << file.constData();
        // Compact output: no spaces or line breaks anywhere in the file.
        EXPECT_FALSE(file.contains(' ') || file.contains('\n'));
        if (c.expected.isEmpty()) {
            EXPECT_EQ(file, R"({"automaticRuleBundleIds":[],"rules":{},"seenApps":[],"taxonomySeedVersion":1})");
        }
        // The rules file must be readable and writable by its owner only: mode bits 0600.
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(rulesPath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

// Each id in the Linux counterpart map must be a bundle id that some seed pair already covers.
TEST(AutoSkillMonitor, EveryLinuxCounterpartStandsForASeededApplication)
{
    QSet<QString> seeded;
    // Collects every bundle id from both seed tables, legacy and current, into one set.
    for (const auto* table : { &AutoSkillSeeds::legacyTable(), &AutoSkillSeeds::currentTable() }) {
        for (const AutoSkillSeeds::Pair& pair : *table)
            seeded.unite(QSet<QString>(pair.bundleIds.cbegin(), pair.bundleIds.cend()));
    }
    const QHash<QString, QStringList>& counterparts = AutoSkillSeeds::linuxCounterparts();
    for (auto counterpart = counterparts.cbegin(); counterpart != counterparts.cend(); ++counterpart)
        EXPECT_TRUE(seeded.contains(counterpart.key())) << counterpart.key().toStdString();
    // Each table holds five skill pairs.
    EXPECT_EQ(AutoSkillSeeds::legacyTable().size(), 5);
    EXPECT_EQ(AutoSkillSeeds::currentTable().size(), 5);
}

// ---- Loading a file

TEST(AutoSkillMonitor, LoadKeepsEveryStoredRuleAndOnlyMarksThatHaveARule)
{
    // The stored file has a rule to an unknown skill, a mark for an id with no rule, and a key the
    // monitor does not know.
    StoreFixture f;
    writeRulesFile(R"({"rules":{"org.gnome.Weather":"ignore","com.old.tool":"deleted_skill","slack":"connections"},)"
                   R"("automaticRuleBundleIds":["com.old.tool","slack","com.without.rule"],)"
                   R"("seenApps":[],"taxonomySeedVersion":1,"unknownKey":[1,2]})");
    f.monitor->loadIfNeeded();

    // A rule to a skill that is not in the catalogue stays stored (a catalogue that failed to load must not cost
    // the rules) but counts as no rule.
    EXPECT_EQ(f.monitor->rules(),
        (QMap<QString, QString> { { u"org.gnome.Weather"_s, u"ignore"_s }, { u"com.old.tool"_s, u"deleted_skill"_s },
            { u"slack"_s, u"connections"_s } }));
    // The mark for com.without.rule is dropped because that id has no rule, while marks for ids
    // with rules stay.
    EXPECT_EQ(f.monitor->automaticRuleBundleIds(), (QSet<QString> { u"com.old.tool"_s, u"slack"_s }));
    // "ignore" is a ruling of its own, returned even though no skill has that id.
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("org.gnome.Weather")), QStringLiteral("ignore"));
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("com.old.tool")), std::nullopt);
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("slack")), QStringLiteral("connections"));
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("unknown")), std::nullopt);
    // Loading alone triggers a save. The normalised form (unknown key dropped, marks trimmed, keys
    // sorted) replaces the stored file.
    f.settle();
    EXPECT_EQ(readRulesFile(),
        R"({"automaticRuleBundleIds":["com.old.tool","slack"],"rules":{"com.old.tool":"deleted_skill",)"
        R"("org.gnome.Weather":"ignore","slack":"connections"},"seenApps":[],"taxonomySeedVersion":1})");
}

// Builds 48 entries: one without a name, two for the same id, one with milliseconds, and 45
// numbered apps aged 1000 to 1044 seconds.
TEST(AutoSkillMonitor, LoadKeepsTheFortyMostRecentCompleteSeenApps)
{
    StoreFixture f;
    const QDateTime now = f.clock.now();
    QStringList apps;
    apps << seenAppJson("nameless", "", now.addSecs(-5));
    apps << seenAppJson("twice", "Twice older", now.addSecs(-50));
    apps << seenAppJson("twice", "Twice newer", now.addSecs(-40));
    // A fraction of a second, as another writer may leave it.
    apps << QStringLiteral(R"({"bundleId":"fraction","lastSeenAt":"2026-03-02T08:59:00.250Z","name":"Fraction"})");
    for (int i = 0; i < 45; ++i)
        apps << seenAppJson(QStringLiteral("app.%1").arg(i).toUtf8().constData(), "App", now.addSecs(-1000 - i));
    writeRulesFile(QStringLiteral(R"({"rules":{},"seenApps":[%1]})").arg(apps.join(u',')).toUtf8());
    // The nameless entry and the older duplicate are dropped, which leaves 47 complete apps.
    // Keeping 40 keeps the duplicate's newer entry, the fractional one and app.0 through app.37,
    // losing app.38 to app.44.
    f.monitor->loadIfNeeded();

    const QList<SeenApp>& seen = f.monitor->seenApps();
    ASSERT_EQ(seen.size(), 40);
    EXPECT_EQ(seen.at(0), (SeenApp { u"twice"_s, u"Twice newer"_s, now.addSecs(-40) }));
    // The fractional-second date is read with its milliseconds kept.
    EXPECT_EQ(seen.at(1), (SeenApp { u"fraction"_s, u"Fraction"_s, now.addSecs(-60).addMSecs(250) }));
    EXPECT_EQ(seen.at(2).bundleId, QStringLiteral("app.0"));
    EXPECT_EQ(seen.at(39).bundleId, QStringLiteral("app.37"));
    EXPECT_FALSE(bundleIds(seen).contains(QStringLiteral("nameless")));
    f.settle();
    // Written back with whole seconds.
    EXPECT_TRUE(readRulesFile().contains(R"({"bundleId":"fraction","lastSeenAt":"2026-03-02T08:59:00Z",)"))
        << readRulesFile().constData();
}

// Checks the retention boundary. An entry exactly seenAppRetentionSeconds old is kept, and one a
// second older is dropped.
TEST(AutoSkillMonitor, LoadForgetsSeenAppsOlderThanNinetyDays)
{
    StoreFixture f;
    const QDateTime now = f.clock.now();
    const qint64 retention = AutoSkillMonitor::seenAppRetentionSeconds;
    writeRulesFile(QStringLiteral(R"({"rules":{},"seenApps":[%1,%2]})")
                       .arg(seenAppJson("too.old", "Old", now.addSecs(-retention - 1)),
                           seenAppJson("on.the.edge", "Edge", now.addSecs(-retention)))
                       .toUtf8());
    f.monitor->loadIfNeeded();
    EXPECT_EQ(bundleIds(f.monitor->seenApps()), QStringList { u"on.the.edge"_s });
}

// The stored rules hold a user rule (no mark), a marked rule the test expects to move to building,
// a marked rule to design that is expected to stay, and a marked "ignore".
TEST(AutoSkillMonitor, MovesAutomaticRulesToBuildOnceWhereClassificationNowSaysSo)
{
    // The user's own rule, an automatic rule classification now files under "building", one it files elsewhere,
    // and an automatic "ignore".
    const QByteArray stored = R"("rules":{"com.apple.dt.Xcode":"code","com.openai.chat":"code",)"
                              R"("com.figma.Desktop":"design","org.example.ignored":"ignore"},"seenApps":[])";
    const QByteArray marks
        = R"("automaticRuleBundleIds":["com.openai.chat","com.figma.Desktop","org.example.ignored"])";
    const QList<Skill> withBuild
        = { *Skill::seedDefinition(u"building"), *Skill::seedDefinition(u"code"), *Skill::seedDefinition(u"design") };
    const QList<Skill> withoutBuild = { *Skill::seedDefinition(u"code"), *Skill::seedDefinition(u"design") };
    struct Case {
        const char* what;
        QByteArray file;
        QList<Skill> catalogue;
        bool isMigrated;
    };
    // A move happens only when the file has no taxonomySeedVersion or version 0, the catalogue has
    // "building", and the file carries marks. Each other case drops one of these conditions.
    const Case cases[] = {
        { "no version", "{" + stored + "," + marks + "}", withBuild, true },
        { "version 0", "{" + stored + "," + marks + R"(,"taxonomySeedVersion":0})", withBuild, true },
        { "version 1", "{" + stored + "," + marks + R"(,"taxonomySeedVersion":1})", withBuild, false },
        { "no building skill", "{" + stored + "," + marks + "}", withoutBuild, false },
        { "no automatic marks", "{" + stored + "}", withBuild, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        f.useCatalogue(c.catalogue);
        writeRulesFile(c.file);
        f.relaunch();
        f.monitor->loadIfNeeded();
        const QMap<QString, QString>& rules = f.monitor->rules();
        EXPECT_EQ(rules.value(u"com.openai.chat"_s), c.isMigrated ? u"building"_s : u"code"_s);
        // Rules without a mark stay as the user set them, even when they point at "code".
        EXPECT_EQ(rules.value(u"com.apple.dt.Xcode"_s), u"code"_s);
        EXPECT_EQ(rules.value(u"com.figma.Desktop"_s), u"design"_s);
        EXPECT_EQ(rules.value(u"org.example.ignored"_s), u"ignore"_s);
        // A migrated rule stays automatic.
        EXPECT_EQ(
            f.monitor->isAutomaticallyCategorized(u"com.openai.chat"_s), c.file.contains("automaticRuleBundleIds"));
        f.settle();
        // Once saved, the file always records version 1, whether or not anything moved.
        EXPECT_EQ(rulesFileObject().value(u"taxonomySeedVersion").toInt(), 1);
    }
}

TEST(AutoSkillMonitor, KeepsAnUnreadableFileAsideAndSeedsAFreshOne)
{
    struct Case {
        const char* what;
        // An empty byte string means the case puts a folder where the file should be.
        QByteArray bytes; // empty: a folder in the file's place
        const char* problem;
    };
    const Case cases[] = {
        { "not JSON", "{\"rules\":{", "auto-rules.json: The file is damaged" },
        { "a required key missing", R"({"rules":{}})", "auto-rules.json: The file is damaged" },
        { "a rule of another type", R"({"rules":{"slack":1},"seenApps":[]})", "auto-rules.json: The file is damaged" },
        { "a date in another form",
            R"({"rules":{"slack":"connections"},"seenApps":[{"bundleId":"a","lastSeenAt":"yesterday","name":"A"}]})",
            "auto-rules.json: The file is damaged" },
        { "a folder in its place", "", "auto-rules.json: Not a regular file" },
    };
    QSet<QString> ids;
    for (const Skill& skill : Skill::defaults())
        ids.insert(skill.id());
    // The rules a first launch with the default catalogue would seed. A reseeded store is expected
    // to equal them.
    const QMap<QString, QString> seeded = AutoSkillSeeds::rulesFor(ids);
    ASSERT_FALSE(seeded.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case clears the whole support folder. Aside files and folders from earlier cases
        // cannot then be mistaken for this case's.
        QDir(AppPaths::supportDir()).removeRecursively();
        StoreFixture f;
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QDir().mkpath(rulesPath()));
        else
            writeRulesFile(c.bytes);
        f.relaunch();
        f.monitor->loadIfNeeded();
        f.settle();

        // The aside name adds ".unreadable-" and a timestamp from the fake clock to the file name.
        const QString aside = rulesPath() + QStringLiteral(".unreadable-20260302T090000Z");
        const QString notice = QStringLiteral("Couldn\u2019t read Auto mode choices: ") + QString::fromUtf8(c.problem)
            + QStringLiteral(" (kept as auto-rules.json.unreadable-20260302T090000Z)");
        // The fresh file starts as at a first launch: the built-in mappings, all of them automatic.
        EXPECT_EQ(f.monitor->rules(), seeded);
        // Every reseeded rule is marked automatic, the same as at a first launch.
        EXPECT_EQ(f.monitor->automaticRuleBundleIds().size(), seeded.size());
        QJsonObject written;
        for (auto rule = seeded.cbegin(); rule != seeded.cend(); ++rule)
            written.insert(rule.key(), rule.value());
        EXPECT_EQ(rulesFileObject().value(u"rules").toObject(), written);
        EXPECT_EQ(f.monitor->persistenceError(), notice);
        // The unreadable bytes are kept unchanged under the aside name. In the folder case, the
        // folder itself is moved there.
        if (!c.bytes.isEmpty()) {
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.bytes);
        } else {
            EXPECT_TRUE(QFileInfo(aside).isDir());
        }

        // The saves that follow (the application in front is recorded at once) keep the notice until it is seen.
        f.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
        f.settle();
        EXPECT_EQ(f.monitor->persistenceError(), notice);
        // Marking the notice as shown does not clear it at once.
        f.monitor->persistenceErrorShown();
        EXPECT_EQ(f.monitor->persistenceError(), notice) << "still on screen where it was shown";
        // The first successful save after the notice was shown is what clears it.
        f.monitor->setRule(QStringLiteral("slack"), QStringLiteral("ignore"));
        f.settle();
        EXPECT_EQ(f.monitor->persistenceError(), std::nullopt);
        EXPECT_EQ(rulesFileObject().value(u"rules").toObject().value(u"slack"), u"ignore"_s);
        // The aside copy survives the save that clears the notice.
        EXPECT_TRUE(QFileInfo::exists(aside));
    }
}

TEST(AutoSkillMonitor, AFailedSaveAfterAnUnreadableFileShowsAndTheReadNoticeReturns)
{
    StoreFixture f;
    writeRulesFile("not JSON");
    f.relaunch();
    f.monitor->loadIfNeeded();
    f.settle();
    const std::optional<QString> notice = f.monitor->persistenceError();
    ASSERT_TRUE(notice);

    // A save that fails says so; the unseen read notice comes back with the next save that works.
    ASSERT_TRUE(QFile::remove(rulesPath()));
    ASSERT_TRUE(QDir().mkpath(rulesPath() + QStringLiteral("/blocker")));
    f.monitor->setRule(QStringLiteral("a"), QStringLiteral("ignore"));
    f.settle();
    // A failed save replaces the unseen read notice with its own message.
    EXPECT_EQ(f.monitor->persistenceError(),
        QStringLiteral("Couldn\u2019t save Auto mode choices: auto-rules.json: Is a directory"));
    // Only the save error is marked as shown here. The read notice was never shown.
    f.monitor->persistenceErrorShown();
    ASSERT_TRUE(QDir(rulesPath()).removeRecursively());
    f.monitor->setRule(QStringLiteral("b"), QStringLiteral("ignore"));
    f.settle();
    // After a save that works, the read notice that was never shown comes back.
    EXPECT_EQ(f.monitor->persistenceError(), notice);
}

// loadIfNeeded reads the file once per monitor. A later change on disk is ignored until the next
// launch.
TEST(AutoSkillMonitor, ReadsTheFileOnlyOnce)
{
    StoreFixture f;
    writeRulesFile(R"({"rules":{"slack":"connections"},"seenApps":[]})");
    f.monitor->loadIfNeeded();
    f.settle();
    writeRulesFile(R"({"rules":{"slack":"ignore"},"seenApps":[]})");
    f.monitor->loadIfNeeded();
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("slack")), QStringLiteral("connections"));
}

// ---- Saving

TEST(AutoSkillMonitor, OnlyTheNewestWriteDecidesThePersistenceError)
{
    StoreFixture f;
    f.monitor->loadIfNeeded();
    f.settle();
    // A folder where the file goes makes the rename of a write fail.
    QFile::remove(rulesPath());
    ASSERT_TRUE(QDir().mkpath(rulesPath() + QStringLiteral("/blocker")));

    // With the folder still blocking, this save fails and reports "Is a directory".
    f.monitor->setRule(QStringLiteral("a"), QStringLiteral("ignore"));
    f.settle();
    EXPECT_EQ(f.monitor->persistenceError(),
        QStringLiteral("Couldn\u2019t save Auto mode choices: auto-rules.json: Is a directory"));

    // The first write fails, the second succeeds, and only then do their reports reach the main thread.
    f.monitor->setRule(QStringLiteral("b"), QStringLiteral("ignore"));
    f.monitor->drainPendingIO();
    ASSERT_TRUE(QDir(rulesPath()).removeRecursively());
    f.monitor->setRule(QStringLiteral("c"), QStringLiteral("ignore"));
    f.monitor->drainPendingIO();
    // Once the newer write has succeeded, the error is already empty. Delivering the older failing
    // report afterwards does not bring it back.
    EXPECT_EQ(f.monitor->persistenceError(), std::nullopt);
    test::processEvents();
    EXPECT_EQ(f.monitor->persistenceError(), std::nullopt);
    EXPECT_TRUE(rulesFileObject().value(u"rules").toObject().contains(u"c"));
}

TEST(AutoSkillMonitor, EraseDeletesTheFileAndNeverSeedsAgainInThisProcess)
{
    StoreFixture f;
    f.monitor->loadIfNeeded();
    // Recording a seen app makes sure the file has both rules and seen apps before the erase.
    f.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    ASSERT_FALSE(f.monitor->rules().isEmpty());
    f.settle();

    QList<QString> changes;
    // Records the order of change signals. Erase must emit the rules signal before the seen-apps
    // signal.
    QObject::connect(f.monitor.get(), &AutoSkillMonitor::rulesChanged, [&] { changes << u"rules"_s; });
    QObject::connect(f.monitor.get(), &AutoSkillMonitor::seenAppsChanged, [&] { changes << u"seen"_s; });
    // Erasing deletes the file at once and clears any error, marks, rules and seen apps.
    f.monitor->eraseAllData();
    EXPECT_EQ(changes, (QList<QString> { u"rules"_s, u"seen"_s }));
    EXPECT_FALSE(QFileInfo::exists(rulesPath()));
    EXPECT_TRUE(f.monitor->rules().isEmpty());
    EXPECT_TRUE(f.monitor->seenApps().isEmpty());
    EXPECT_TRUE(f.monitor->automaticRuleBundleIds().isEmpty());
    EXPECT_EQ(f.monitor->persistenceError(), std::nullopt);

    // After an erase, loading in the same process neither reads nor seeds, so no file appears.
    f.monitor->loadIfNeeded();
    EXPECT_FALSE(QFileInfo::exists(rulesPath()));
    // This save writes a file with empty rules and just this one seen app.
    f.monitor->recordSeenApp(QStringLiteral("code"), QStringLiteral("Code"));
    f.settle();
    EXPECT_EQ(rulesFileObject().value(u"rules").toObject(), QJsonObject());

    // The next launch loads that file instead of seeding.
    f.relaunch();
    // No loadIfNeeded call is made after relaunch, yet the rulings and seen apps reflect the file.
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("slack")), std::nullopt);
    EXPECT_EQ(bundleIds(f.monitor->seenApps()), QStringList { u"code"_s });
}

// ---- Seen applications

TEST(AutoSkillMonitor, TheFortyFirstSeenAppRemovesTheLeastRecentlySeen)
{
    StoreFixture f;
    // A catalogue with no seeded skills, so no rules are created and only seen apps change.
    f.useCatalogue({ customSkill("deep_work", "Deep Work") });
    f.relaunch();
    // Two entries share the oldest date: the one recorded first goes.
    f.monitor->recordSeenApp(QStringLiteral("first"), QStringLiteral("First"));
    f.monitor->recordSeenApp(QStringLiteral("second"), QStringLiteral("Second"));
    for (int i = 0; i < 38; ++i) {
        f.clock.advance(1);
        f.monitor->recordSeenApp(QStringLiteral("app.%1").arg(i), QStringLiteral("App"));
    }
    ASSERT_EQ(f.monitor->seenApps().size(), 40);
    f.clock.advance(1);
    // The 41st app evicts "first": it is tied for oldest and was recorded before "second".
    f.monitor->recordSeenApp(QStringLiteral("newcomer"), QStringLiteral("Newcomer"));
    const QStringList ids = bundleIds(f.monitor->seenApps());
    EXPECT_EQ(ids.size(), 40);
    EXPECT_FALSE(ids.contains(QStringLiteral("first")));
    EXPECT_TRUE(ids.contains(QStringLiteral("second")));
    // seenApps() keeps recording order with the newest last, while seenAppsByRecency() puts it
    // first.
    EXPECT_EQ(ids.last(), QStringLiteral("newcomer"));
    EXPECT_EQ(bundleIds(f.monitor->seenAppsByRecency()).first(), QStringLiteral("newcomer"));
    f.settle();
    EXPECT_EQ(rulesFileObject().value(u"seenApps").toArray().size(), 40);
}

TEST(AutoSkillMonitor, SavesATimestampOnlyChangeAtMostOncePerMinute)
{
    StoreFixture f;
    const QDateTime start = f.clock.now();
    // Settles, then returns how many seconds after the start the first stored entry's lastSeenAt
    // lies.
    auto storedSecondsAfterStart = [&] {
        f.settle();
        const QString text
            = rulesFileObject().value(u"seenApps").toArray().at(0).toObject().value(u"lastSeenAt").toString();
        return start.secsTo(QDateTime::fromString(text, Qt::ISODate));
    };
    struct Step {
        const char* what;
        qint64 advance;
        const char* name;
        qint64 stored; // seconds after the start the file holds afterwards
    };
    // A trace of when the file is written. At 0 s a new app is written. At 10 s the first
    // timestamp change is written. At 69 s it is only 59 s since the last write, so the file keeps
    // 10. At 70 s a minute has passed, so it is written. At 75 s a new name is written at once.
    const Step steps[] = {
        { "a new application is written", 0, "Slack", 0 },
        { "the first timestamp change is written", 10, "Slack", 10 },
        { "59 s later it is not", 59, "Slack", 10 },
        { "a minute later it is", 1, "Slack", 70 },
        { "a new name is written at once", 5, "Slack Beta", 75 },
    };
    for (const Step& step : steps) {
        f.clock.advance(step.advance);
        f.monitor->recordSeenApp(QStringLiteral("slack"), QString::fromUtf8(step.name));
        // The in-memory entry always takes the new name and time, even when the file keeps the
        // older one.
        EXPECT_EQ(f.monitor->seenApps().at(0), (SeenApp { u"slack"_s, QString::fromUtf8(step.name), f.clock.now() }))
            << step.what;
        EXPECT_EQ(storedSecondsAfterStart(), step.stored) << step.what;
    }
}

// ---- Rule operations

TEST(AutoSkillMonitor, RuleOperationsKeepMarksAndWriteOnlyOnChange)
{
    StoreFixture f;
    f.monitor->loadIfNeeded();
    // At a first launch with the default catalogue, this id is seeded as an automatic rule.
    ASSERT_TRUE(f.monitor->isAutomaticallyCategorized(QStringLiteral("slack")));
    f.settle();
    auto fileWritten = [&] {
        f.settle();
        return QFile::exists(rulesPath());
    };

    // Confirming an automatic rule with its own value changes nothing, not even the mark, and writes nothing.
    QFile::remove(rulesPath());
    f.monitor->setRule(QStringLiteral("slack"), QStringLiteral("connections"));
    EXPECT_TRUE(f.monitor->isAutomaticallyCategorized(QStringLiteral("slack")));
    // Clearing a rule that does not exist, and removing rules for a skill with no rules, both
    // leave nothing to save.
    f.monitor->setRule(QStringLiteral("never.ruled"), std::nullopt);
    f.monitor->removeRules(QStringLiteral("marketing"));
    EXPECT_FALSE(fileWritten());

    // Another value makes it the user's rule.
    f.monitor->setRule(QStringLiteral("slack"), QStringLiteral("founder_ops"));
    EXPECT_EQ(f.monitor->ruling(QStringLiteral("slack")), QStringLiteral("founder_ops"));
    EXPECT_FALSE(f.monitor->isAutomaticallyCategorized(QStringLiteral("slack")));
    EXPECT_TRUE(fileWritten());

    // Removing a rule takes its mark with it.
    f.monitor->setRule(QStringLiteral("discord"), std::nullopt);
    EXPECT_FALSE(f.monitor->rules().contains(QStringLiteral("discord")));
    EXPECT_FALSE(f.monitor->isAutomaticallyCategorized(QStringLiteral("discord")));

    // A deleted skill takes its rules and their marks.
    f.monitor->removeRules(QStringLiteral("connections"));
    EXPECT_FALSE(f.monitor->rules().values().contains(QStringLiteral("connections")));
    EXPECT_FALSE(f.monitor->isAutomaticallyCategorized(QStringLiteral("com.apple.mail")));
    EXPECT_EQ(f.monitor->automaticRuleBundleIds() - keys(f.monitor->rules()), QSet<QString>());
    EXPECT_EQ(f.monitor->rules().value(QStringLiteral("slack")), QStringLiteral("founder_ops"));

    // Forgetting writes even when nothing was there.
    f.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    // Forgetting removes both the rule and the seen-app entry.
    f.monitor->forgetApp(QStringLiteral("slack"));
    EXPECT_FALSE(f.monitor->rules().contains(QStringLiteral("slack")));
    EXPECT_TRUE(f.monitor->seenApps().isEmpty());
    f.settle();
    QFile::remove(rulesPath());
    // Forgetting an id with neither a rule nor a seen entry still saves, so the file reappears.
    f.monitor->forgetApp(QStringLiteral("nothing.here"));
    EXPECT_TRUE(fileWritten());
}
