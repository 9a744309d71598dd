#include "tracking/Skill.h"

#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "support/FakeClock.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace forvale;

namespace forvale {
void PrintTo(const Skill& skill, std::ostream* out)
{
    *out << '{' << skill.id().toStdString() << ", " << skill.name().toStdString() << ", " << std::hex << skill.hexRGB()
         << std::dec << (skill.builtin() ? ", builtin}" : "}");
}
} // namespace forvale

namespace {

// Fresh preferences and no skills file, also for each case of a table inside one test.
struct SkillFixture {
    SkillFixture()
    {
        preferences.removeAll();
        QFile::remove(AppPaths::skillsFile());
    }

    test::FakeClock clock;
    Preferences preferences;
    NotificationCenter notifications;
    TrackerCore tracker { clock, preferences, notifications };
};

QString skillsPath()
{
    return AppPaths::skillsFile();
}

void writeSkillsFile(const QByteArray& bytes)
{
    QFile file(skillsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readSkillsFile()
{
    QFile file(skillsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray entry(const char* id, const char* name, qint64 hexRGB = 0x30D158, bool builtin = false)
{
    return QJsonDocument(QJsonObject { { "builtin", builtin }, { "hexRGB", hexRGB }, { "id", QString::fromUtf8(id) },
                             { "name", QString::fromUtf8(name) } })
        .toJson(QJsonDocument::Compact);
}

QByteArray fileOf(std::initializer_list<QByteArray> entries)
{
    return '[' + QList<QByteArray>(entries).join(',') + ']';
}

QStringList ids(const QList<Skill>& skills)
{
    QStringList result;
    for (const Skill& skill : skills)
        result << skill.id();
    return result;
}

QStringList eightIds()
{
    return { "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8" };
}

// A catalogue of known skills, loaded from a file with the migration already done.
void loadCatalogue(SkillFixture& f, const QByteArray& file)
{
    f.preferences.setValue(TrackerCore::skillTaxonomyMigrationKey, 1);
    writeSkillsFile(file);
    Skill::loadAll(f.tracker);
}

unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

int migrationVersion(const Preferences& preferences)
{
    return preferences.value(TrackerCore::skillTaxonomyMigrationKey, 0).toInt();
}

} // namespace

TEST(Skill, FirstLaunchWritesTheDefaultsAndMarksTheMigrationDone)
{
    SkillFixture f;
    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all(), Skill::defaults());
    EXPECT_EQ(ids(Skill::all()),
        QStringList({ "building", "product_design", "marketing", "distribution", "founder_ops", "connections" }));
    const QByteArray file = readSkillsFile();
    EXPECT_TRUE(file.startsWith(R"([{"builtin":true,"hexRGB":8026367,"id":"building","name":"Build"},)"))
        << file.constData();
    EXPECT_EQ(modeOf(skillsPath()), 0600);
    EXPECT_EQ(migrationVersion(f.preferences), 1);

    // The file written reads back as the same catalogue.
    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all(), Skill::defaults());
}

TEST(Skill, LoadingKeepsOnlyValidEntries)
{
    struct Case {
        const char* what;
        QByteArray file;
        QList<Skill> expected; // empty: the defaults
    };
    QList<QByteArray> ten;
    for (int i = 1; i <= 10; ++i)
        ten << entry(QByteArray("s" + QByteArray::number(i)).constData(), "Name");
    const Case cases[] = {
        { "not JSON", "[{\"id\":", {} },
        { "not a list", R"({"id":"x"})", {} },
        { "an entry without builtin", R"([{"hexRGB":1,"id":"x","name":"X"}])", {} },
        { "a colour as text", R"([{"builtin":false,"hexRGB":"1","id":"x","name":"X"}])", {} },
        { "a negative colour", fileOf({ entry("x", "X", -1) }), {} },
        { "a colour beyond 32 bits", fileOf({ entry("x", "X", 0x100000000LL) }), {} },
        { "ten skills", '[' + ten.join(',') + ']',
            { Skill("s1", "Name", 0x30D158), Skill("s2", "Name", 0x30D158), Skill("s3", "Name", 0x30D158),
                Skill("s4", "Name", 0x30D158), Skill("s5", "Name", 0x30D158), Skill("s6", "Name", 0x30D158),
                Skill("s7", "Name", 0x30D158), Skill("s8", "Name", 0x30D158) } },
        { "bad and repeated ids",
            fileOf({ entry("Deep Work", "A"), entry("a/b", "B"), entry("deep-work", "Deep work"),
                entry("marketing", "Marketing", 0xFF375F), entry("marketing", "Again"), entry("", "Empty"),
                entry(QByteArray(65, 'x').constData(), "Long"), entry(QByteArray(64, 'y').constData(), "Longest"),
                entry("café_2", "Accented") }),
            { Skill("deep-work", "Deep work", 0x30D158), Skill("marketing", "Marketing", 0xFF375F, true),
                Skill(QString(64, 'y'), "Longest", 0x30D158), Skill("café_2", "Accented", 0x30D158) } },
        { "seed ids take the built-in flag and fill in an empty name",
            fileOf({ entry("product_design", " ", 0xBF5AF2, false), entry("code", "Code", 0x64D2FF, false),
                entry("marketing", "Growth", 0xFF375F, false),
                entry("distribution", "Twenty-one characters", 0xFF9F0A, true) }),
            { Skill("product_design", "Design", 0xBF5AF2, true), Skill("code", "Code", 0x64D2FF, true),
                Skill("marketing", "Growth", 0xFF375F, true), Skill("distribution", "Distribution", 0xFF9F0A, true) } },
        { "names are cleaned and checked, colours masked",
            fileOf({ entry("a", "  Deep \n work ", 0xFF7A78FF), entry("b", "Twenty-one characters"), entry("c", "   "),
                entry("d", "Exactly twenty chars") }),
            { Skill("a", "Deep work", 0x7A78FF), Skill("d", "Exactly twenty chars", 0x30D158) } },
        { "every entry invalid", fileOf({ entry("a b", "A"), entry("c", "") }),
            { Skill("building", "Build", 0x7A78FF, true) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillFixture f;
        loadCatalogue(f, c.file);
        EXPECT_EQ(Skill::all(), c.expected.isEmpty() ? Skill::defaults() : c.expected);
        EXPECT_EQ(readSkillsFile(), c.file); // loading never rewrites a file it could not use whole
        EXPECT_EQ(migrationVersion(f.preferences), 1);
    }
}

TEST(Skill, MigratesTheTaxonomyOnce)
{
    struct Case {
        const char* what;
        QByteArray file;
        QList<Skill> expected;
        bool rewritten;
    };
    const Case cases[] = {
        { "old Build name and colour", fileOf({ entry("building", "Building", 0x64D2FF, true) }),
            { Skill("building", "Build", 0x40C8E0, true) }, true },
        { "old Build name, own colour", fileOf({ entry("building", "Building", 0x123456, true) }),
            { Skill("building", "Build", 0x123456, true) }, true },
        { "current Build name", fileOf({ entry("building", "Build", 0x64D2FF, true) }),
            { Skill("building", "Build", 0x64D2FF, true) }, false },
        { "old spellings, compared exactly",
            fileOf({ entry("product_design", "Product design", 1), entry("founder_ops", "Founder ops", 2),
                entry("building", "building", 3) }),
            { Skill("product_design", "Product Design", 1, true), Skill("founder_ops", "Founder Ops", 2, true),
                Skill("building", "building", 3, true) },
            true },
        { "no Build at all", fileOf({ entry("reading", "Reading") }),
            { Skill("reading", "Reading", 0x30D158), Skill("building", "Build", 0x7A78FF, true) }, true },
        { "a Build under another id", fileOf({ entry("make", " BUILDING ") }), { Skill("make", "BUILDING", 0x30D158) },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillFixture f;
        writeSkillsFile(c.file);
        Skill::loadAll(f.tracker);
        EXPECT_EQ(Skill::all(), c.expected);
        EXPECT_EQ(readSkillsFile() != c.file, c.rewritten);
        EXPECT_EQ(migrationVersion(f.preferences), 1);
        if (c.rewritten) {
            Skill::loadAll(f.tracker);
            EXPECT_EQ(Skill::all(), c.expected); // what was written reads back
        }
    }

    // A full catalogue gets no Build.
    SkillFixture f;
    QList<QByteArray> eight;
    for (const QString& id : eightIds())
        eight << entry(id.toUtf8().constData(), ("Skill " + id).toUtf8().constData());
    const QByteArray full = '[' + eight.join(',') + ']';
    writeSkillsFile(full);
    Skill::loadAll(f.tracker);
    EXPECT_EQ(ids(Skill::all()), eightIds());
    EXPECT_EQ(readSkillsFile(), full);

    // Once done, never again.
    SkillFixture g;
    loadCatalogue(g, fileOf({ entry("building", "Building", 0x64D2FF, true) }));
    EXPECT_EQ(Skill::all(), QList<Skill>({ Skill("building", "Building", 0x64D2FF, true) }));
}

TEST(Skill, NamesAreCleanedComparedAndTurnedIntoIds)
{
    EXPECT_EQ(Skill::cleanedName(u"  Deep \n  work "), "Deep work");
    EXPECT_EQ(Skill::cleanedName(u"\t\u00A0Deep\u2028work\u3000"), "Deep work");

    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } pairs[] = {
        { u"Café", u"cafe", true },
        { u"Cafe\u0301", u"CAFÉ", true },
        { u"Build", u"BUILD", true },
        { u"Build", u" building ", true },
        { u"Straße", u"STRASSE", true },
        { u"Deep  Work", u"deep work", true },
        { u"Deep Work", u"Deep-Work", false },
        { u"Builds", u"Building", false },
        { u"Design", u"Designs", false },
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(QString::fromUtf16(pair.a).toStdString() + " / " + QString::fromUtf16(pair.b).toStdString());
        EXPECT_EQ(Skill::comparisonKey(pair.a) == Skill::comparisonKey(pair.b), pair.same);
    }

    const struct {
        const char16_t* name;
        const char16_t* stem;
    } stems[] = {
        { u"Deep Work", u"deep_work" },
        { u"R&D / Ops!", u"r_d_ops" },
        { u"!!!", u"skill" },
        { u"Café Ops", u"café_ops" },
        { u"Cafe\u0301 Ops", u"cafe\u0301_ops" },
        { u"3D Art", u"3d_art" },
        { u"日本語", u"日本語" },
        { u"Go 🚀", u"go" },
    };
    for (const auto& stem : stems) {
        SCOPED_TRACE(QString::fromUtf16(stem.name).toStdString());
        EXPECT_EQ(Skill::idStem(stem.name), QString::fromUtf16(stem.stem));
        EXPECT_TRUE(Skill::isValidId(Skill::idStem(stem.name)));
    }
}

TEST(Skill, AddingChecksTheNameAndMakesAUniqueId)
{
    SkillFixture f;
    Skill::loadAll(f.tracker);

    const auto deepWork = Skill::addCustom(f.tracker, u"  Deep   Work ", 0xFF30D158);
    ASSERT_TRUE(deepWork);
    EXPECT_EQ(*deepWork, Skill("deep_work", "Deep Work", 0x30D158, false));
    const auto dashed = Skill::addCustom(f.tracker, u"Deep-Work", 0x64D2FF);
    ASSERT_TRUE(dashed);
    EXPECT_EQ(dashed->id(), "deep_work_2");
    EXPECT_EQ(Skill::all().size(), 8);
    EXPECT_EQ(Skill::all().last(), *dashed);

    // Full: a ninth is refused whatever its name.
    EXPECT_FALSE(Skill::addCustom(f.tracker, u"Reading", 0));

    // The file holds what memory holds.
    const QList<Skill> inMemory = Skill::all();
    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all(), inMemory);

    ASSERT_TRUE(Skill::remove(f.tracker, u"deep_work_2"));
    ASSERT_TRUE(Skill::remove(f.tracker, u"deep_work"));
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F"
                                             "\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6"); // one character
    const struct {
        QString name;
        bool accepted;
    } names[] = {
        { "building", false }, // same as "Build"
        { "MARKETING", false },
        { "   ", false },
        { "Twenty-one characters", false },
        { family.repeated(21), false },
        { family.repeated(20), true },
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.name.toStdString());
        const QList<Skill> before = Skill::all();
        const auto added = Skill::addCustom(f.tracker, name.name, 0x7A78FF);
        EXPECT_EQ(added.has_value(), name.accepted);
        if (added) {
            EXPECT_EQ(added->id(), "skill"); // an id of nothing but symbols
        } else {
            EXPECT_EQ(Skill::all(), before);
        }
    }
    const auto symbols = Skill::addCustom(f.tracker, u"!!!", 0x7A78FF);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols->id(), "skill_2");
}

TEST(Skill, UpdatingRenamesAndRecoloursInPlace)
{
    SkillFixture f;
    Skill::loadAll(f.tracker);

    const auto renamed = Skill::update(f.tracker, u"marketing", u"  MARKETING ", 0xAB123456);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, Skill("marketing", "MARKETING", 0x123456, true));
    EXPECT_EQ(Skill::all().at(2), *renamed);

    const QList<Skill> before = Skill::all();
    EXPECT_FALSE(Skill::update(f.tracker, u"marketing", u"design", 0)); // another skill's name
    EXPECT_FALSE(Skill::update(f.tracker, u"marketing", u"", 0));
    EXPECT_FALSE(Skill::update(f.tracker, u"marketing", u"Twenty-one characters", 0));
    EXPECT_FALSE(Skill::update(f.tracker, u"nowhere", u"Nowhere", 0));
    EXPECT_EQ(Skill::all(), before);

    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all(), before);
}

TEST(Skill, DeletingNeverLeavesTheCatalogueEmpty)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("a", "A"), entry("b", "B") }));
    EXPECT_FALSE(Skill::remove(f.tracker, u"unknown"));
    EXPECT_TRUE(Skill::remove(f.tracker, u"a"));
    EXPECT_EQ(ids(Skill::all()), QStringList({ "b" }));
    EXPECT_FALSE(Skill::remove(f.tracker, u"b"));
    EXPECT_EQ(readSkillsFile(), fileOf({ entry("b", "B") }));
}

TEST(Skill, AFailedSaveLeavesTheCatalogueAsItWas)
{
    SkillFixture f;
    Skill::loadAll(f.tracker);
    const QList<Skill> before = Skill::all();
    // A folder in the file's place makes every save fail, even for root.
    ASSERT_TRUE(QFile::remove(skillsPath()));
    ASSERT_TRUE(QDir().mkpath(skillsPath() + "/blocker"));

    EXPECT_FALSE(Skill::addCustom(f.tracker, u"Reading", 0x30D158));
    EXPECT_EQ(Skill::all(), before);
    EXPECT_FALSE(Skill::update(f.tracker, u"marketing", u"Growth", 0x30D158));
    EXPECT_EQ(Skill::all(), before);
    EXPECT_FALSE(Skill::remove(f.tracker, u"marketing"));
    EXPECT_EQ(Skill::all(), before);
    EXPECT_FALSE(f.tracker.saveSkills(before));

    ASSERT_TRUE(QDir(skillsPath()).removeRecursively());
    EXPECT_TRUE(Skill::addCustom(f.tracker, u"Reading", 0x30D158));
}

TEST(Skill, AFailedSaveSaysWhyAndLeavesTheStorageErrorToTheHours)
{
    SkillFixture f;
    Skill::loadAll(f.tracker);
    ASSERT_TRUE(QFile::remove(skillsPath()));
    ASSERT_TRUE(QDir().mkpath(skillsPath() + "/blocker"));

    ASSERT_FALSE(Skill::addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(f.tracker.skillsSaveError());
    EXPECT_EQ(f.tracker.skillsSaveError()->description, QStringLiteral("skills.json: Is a directory"));
    EXPECT_FALSE(f.tracker.storageError());

    // The next save that works clears it.
    ASSERT_TRUE(QDir(skillsPath()).removeRecursively());
    ASSERT_TRUE(Skill::addCustom(f.tracker, u"Reading", 0x30D158));
    EXPECT_FALSE(f.tracker.skillsSaveError());
}

TEST(Skill, LooksUpAndDisplaysAnyId)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("marketing", "Growth", 0x123456), entry("deep_work", "Focus") }));

    EXPECT_EQ(Skill::by(u"deep_work").name(), "Focus");
    EXPECT_EQ(Skill::by(u"gone").id(), "marketing"); // the first skill

    EXPECT_EQ(Skill::display(u"marketing"), Skill("marketing", "Growth", 0x123456, true));
    EXPECT_EQ(Skill::display(u"writing"), Skill("writing", "Writing", 0xFF9F0A, true));
    EXPECT_EQ(Skill::display(u"product_design"), Skill("product_design", "Design", 0xBF5AF2, true));
    EXPECT_EQ(Skill::display(u"deep_focus_WORK"), Skill("deep_focus_WORK", "Deep Focus Work", 0x8E8E93, false));
    EXPECT_EQ(Skill::display(u"solo"), Skill("solo", "Solo", 0x8E8E93, false));
    // An id from a hand-edited log may hold spaces; every word is capitalised all the same.
    EXPECT_EQ(Skill::display(u"old client_CALLS"), Skill("old client_CALLS", "Old Client Calls", 0x8E8E93, false));

    EXPECT_EQ(Skill::seedDefinition(u"product_design")->name(), "Design");
    EXPECT_EQ(Skill::seedDefinition(u"study")->hexRGB(), 0x30D158u);
    EXPECT_FALSE(Skill::seedDefinition(u"Building"));
}

TEST(Skill, ResetAfterEraseRestoresTheDefaultsInMemoryOnly)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("a", "A") }));
    ASSERT_TRUE(QFile::remove(skillsPath()));
    f.preferences.removeAll();

    Skill::resetAfterErase(f.preferences);
    EXPECT_EQ(Skill::all(), Skill::defaults());
    EXPECT_EQ(migrationVersion(f.preferences), 1);
    EXPECT_FALSE(QFileInfo::exists(skillsPath()));
}

TEST(Skill, AnUnreadableFileIsSetAsideBeforeTheFirstSave)
{
    SkillFixture f;
    const QByteArray damaged = R"([{"builtin":true,"hexRGB":8026367,"id":"building","name":"Build"},{"id":"mine")";
    writeSkillsFile(damaged);
    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all(), Skill::defaults());
    EXPECT_EQ(readSkillsFile(), damaged);

    ASSERT_TRUE(Skill::addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(Skill::update(f.tracker, u"reading", u"Books", 0x30D158));

    const QString aside = skillsPath() + ".unreadable-20260302T090000Z";
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(modeOf(aside), 0600);
    // Only the unreadable file is set aside, once.
    EXPECT_EQ(QDir(AppPaths::supportDir()).entryList({ "skills.json.*" }, QDir::Files | QDir::Hidden),
        QStringList({ "skills.json.unreadable-20260302T090000Z" }));

    Skill::loadAll(f.tracker);
    EXPECT_EQ(Skill::all().size(), 7);
    EXPECT_EQ(Skill::all().last(), Skill("reading", "Books", 0x30D158));
}

TEST(Skill, SetAsideNeverOverwritesAnEarlierCopy)
{
    SkillFixture f;
    for (const QByteArray& damaged : { QByteArray("first"), QByteArray("second") }) {
        writeSkillsFile(damaged);
        Skill::loadAll(f.tracker);
        ASSERT_TRUE(f.tracker.saveSkills(Skill::all()));
    }
    QFile first(skillsPath() + ".unreadable-20260302T090000Z");
    QFile second(skillsPath() + ".unreadable-20260302T090000Z-2");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "first");
    EXPECT_EQ(second.readAll(), "second");
}
