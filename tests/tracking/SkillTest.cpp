/*
 * Tests Skill's name and id rules, and SkillCatalogue's load, migration, edit and save behaviour,
 * against the real skills file in the data folder. Each test builds a SkillFixture, which clears
 * preferences and deletes the file. Helpers then write raw JSON with entry and fileOf, load it
 * through the tracker, and compare both the catalogue in memory and the bytes left on disk. The
 * taxonomy migration is steered through the migration version preference: loadCatalogue sets it to
 * 1 so the migration is skipped, while tests that call load directly let it run. Failure paths
 * come from a directory, a plain file or a dangling symbolic link placed where a file or folder
 * belongs.
 */
#include "tracking/Skill.h"
#include "tracking/SkillCatalogue.h"

#include "tracking/AppSettings.h"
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
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace forvale {
// GoogleTest finds this PrintTo by argument-dependent lookup in namespace forvale. A failed
// comparison of Skill values then shows id, name, colour in hex and the builtin flag, and std::dec
// restores decimal output for whatever is printed next.
void PrintTo(const Skill& skill, std::ostream* out)
{
    *out << '{' << skill.id().toStdString() << ", " << skill.name().toStdString() << ", " << std::hex << skill.hexRGB()
         << std::dec << (skill.builtin() ? ", builtin}" : "}");
}
} // namespace forvale

namespace {

// Fresh preferences and no skills file, also for each case of a table inside one test.
struct SkillFixture {
    // Removing every preference also drops the migration version, so a plain load runs the
    // migration. Deleting the file makes that load a first launch.
    SkillFixture()
    {
        settings.store().removeAll();
        QFile::remove(AppPaths::skillsFile());
    }

    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

QString skillsPath()
{
    return AppPaths::skillsFile();
}

void writeSkillsFile(const QByteArray& bytes)
{
    QFile file(skillsPath());
    // Truncate, so a shorter file does not keep the tail of an earlier, longer one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readSkillsFile()
{
    QFile file(skillsPath());
    // An empty array stands for a missing file as well as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray entry(const char* id, const char* name, qint64 hexRGB = 0x30D158, bool builtin = false)
{
    // QJsonObject keeps its keys sorted, so each entry comes out compact as builtin, hexRGB, id,
    // name. Those are the same bytes the catalogue writes, which lets tests compare files byte for
    // byte.
    return QJsonDocument(QJsonObject { { u"builtin"_s, builtin }, { u"hexRGB"_s, hexRGB },
                             { u"id"_s, QString::fromUtf8(id) }, { u"name"_s, QString::fromUtf8(name) } })
        .toJson(QJsonDocument::Compact);
}

QByteArray fileOf(std::initializer_list<QByteArray> entries)
{
    // Joins the entries with bare commas inside brackets, with no whitespace, matching the
    // catalogue's own compact output.
    return '[' + QList<QByteArray>(entries).join(',') + ']';
}

QStringList ids(const QList<Skill>& skills)
{
    QStringList result;
    for (const Skill& skill : skills)
        result << skill.id();
    return result;
}

// Eight ids, the catalogue's limit, used to build a file with no room left for the migration to
// append Build.
QStringList eightIds()
{
    return { u"a1"_s, u"a2"_s, u"a3"_s, u"a4"_s, u"a5"_s, u"a6"_s, u"a7"_s, u"a8"_s };
}

// A catalogue of known skills, loaded from a file with the migration already done.
void loadCatalogue(SkillFixture& f, const QByteArray& file)
{
    // Version 1 marks the migration as done, so load keeps the file's entries as they are instead
    // of renaming them or adding Build.
    f.settings.setSkillTaxonomyMigrationVersion(1);
    writeSkillsFile(file);
    f.catalogue.load(f.tracker);
}

unsigned catalogueModeOf(const QString& path)
{
    struct stat info { };
    // Only the permission and special bits are kept, so 0600 means owner read-write. The result is
    // 0 when stat fails, which no expected mode equals.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

int migrationVersion(const AppSettings& settings)
{
    return settings.skillTaxonomyMigrationVersion();
}

} // namespace

TEST(Skill, FirstLaunchWritesTheDefaultsAndMarksTheMigrationDone)
{
    SkillFixture f;
    // With no file and no migration preference, load writes the defaults and sets the version to
    // 1.
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
    EXPECT_EQ(ids(f.catalogue.skills()),
        QStringList({ u"building"_s, u"product_design"_s, u"marketing"_s, u"distribution"_s, u"founder_ops"_s,
            u"connections"_s }));
    const QByteArray file = readSkillsFile();
    // The file stores colours in decimal: 8026367 is 0x7A78FF, the colour Build has elsewhere in
    // these tests.
    EXPECT_TRUE(file.startsWith(R"([{"builtin":true,"hexRGB":8026367,"id":"building","name":"Build"},)"))
        << file.constData();
    // The catalogue file is created readable and writable by its owner only.
    EXPECT_EQ(catalogueModeOf(skillsPath()), 0600);
    EXPECT_EQ(migrationVersion(f.settings), 1);

    // The file written reads back as the same catalogue.
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
}

TEST(Skill, LoadingKeepsOnlyValidEntries)
{
    struct Case {
        const char* what;
        QByteArray file;
        QList<Skill> expected; // empty: the defaults
    };
    // Ten valid entries, of which only the first eight survive, since the catalogue holds at most
    // eight skills.
    QList<QByteArray> ten;
    for (int i = 1; i <= 10; ++i)
        ten << entry(QByteArray("s" + QByteArray::number(i)).constData(), "Name");
    // The cases show these rules. An entry needs all four fields with the right types. A colour
    // must be a non-negative number that fits in 32 bits, and only its low 24 bits are kept:
    // 0xFF7A78FF becomes 0x7A78FF. An id may hold letters (accented ones included), digits, dashes
    // and underscores, up to 64 characters. A repeated id keeps only its first entry. A file that
    // cannot be read as a list gives the defaults, while a list whose entries are all invalid
    // gives Build alone.
    const Case cases[] = {
        { "not JSON", "[{\"id\":", {} },
        { "not a list", R"({"id":"x"})", {} },
        { "an entry without builtin", R"([{"hexRGB":1,"id":"x","name":"X"}])", {} },
        { "a colour as text", R"([{"builtin":false,"hexRGB":"1","id":"x","name":"X"}])", {} },
        { "a negative colour", fileOf({ entry("x", "X", -1) }), {} },
        { "a colour beyond 32 bits", fileOf({ entry("x", "X", 0x100000000LL) }), {} },
        { "ten skills", '[' + ten.join(',') + ']',
            { Skill(u"s1"_s, u"Name"_s, 0x30D158), Skill(u"s2"_s, u"Name"_s, 0x30D158),
                Skill(u"s3"_s, u"Name"_s, 0x30D158), Skill(u"s4"_s, u"Name"_s, 0x30D158),
                Skill(u"s5"_s, u"Name"_s, 0x30D158), Skill(u"s6"_s, u"Name"_s, 0x30D158),
                Skill(u"s7"_s, u"Name"_s, 0x30D158), Skill(u"s8"_s, u"Name"_s, 0x30D158) } },
        { "bad and repeated ids",
            fileOf({ entry("Deep Work", "A"), entry("a/b", "B"), entry("deep-work", "Deep work"),
                entry("marketing", "Marketing", 0xFF375F), entry("marketing", "Again"), entry("", "Empty"),
                entry(QByteArray(65, 'x').constData(), "Long"), entry(QByteArray(64, 'y').constData(), "Longest"),
                entry("café_2", "Accented") }),
            { Skill(u"deep-work"_s, u"Deep work"_s, 0x30D158), Skill(u"marketing"_s, u"Marketing"_s, 0xFF375F, true),
                Skill(QString(64, u'y'), u"Longest"_s, 0x30D158), Skill(u"café_2"_s, u"Accented"_s, 0x30D158) } },
        { "seed ids take the built-in flag and fill in an empty name",
            fileOf({ entry("product_design", " ", 0xBF5AF2, false), entry("code", "Code", 0x64D2FF, false),
                entry("marketing", "Growth", 0xFF375F, false),
                entry("distribution", "Twenty-one characters", 0xFF9F0A, true) }),
            { Skill(u"product_design"_s, u"Design"_s, 0xBF5AF2, true), Skill(u"code"_s, u"Code"_s, 0x64D2FF, true),
                Skill(u"marketing"_s, u"Growth"_s, 0xFF375F, true),
                Skill(u"distribution"_s, u"Distribution"_s, 0xFF9F0A, true) } },
        { "names are cleaned and checked, colours masked",
            fileOf({ entry("a", "  Deep \n work ", 0xFF7A78FF), entry("b", "Twenty-one characters"), entry("c", "   "),
                entry("d", "Exactly twenty chars") }),
            { Skill(u"a"_s, u"Deep work"_s, 0x7A78FF), Skill(u"d"_s, u"Exactly twenty chars"_s, 0x30D158) } },
        { "every entry invalid", fileOf({ entry("a b", "A"), entry("c", "") }),
            { Skill(u"building"_s, u"Build"_s, 0x7A78FF, true) } },
    };
    // Seed ids such as product_design, code and distribution are always marked built-in, and a
    // blank or over-long name on one is replaced by the seed's name. A custom entry with such a
    // name is dropped instead. Names are trimmed and their inner whitespace runs collapsed, and
    // twenty characters is the longest name kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillFixture f;
        // loadCatalogue presets the migration as done, so each case shows validation alone, with
        // no renaming and no added Build.
        loadCatalogue(f, c.file);
        EXPECT_EQ(f.catalogue.skills(), c.expected.isEmpty() ? Skill::defaults() : c.expected);
        EXPECT_EQ(readSkillsFile(), c.file); // loading never rewrites a file it could not use whole
        EXPECT_EQ(migrationVersion(f.settings), 1);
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
    // The fixture leaves the version unset, so load migrates. A built-in Building becomes Build,
    // and its old colour 0x64D2FF becomes 0x40C8E0 while any other colour stays. Only the exact
    // old spellings Product design and Founder ops are recapitalised, so a lowercase building is
    // left alone. Build is appended when missing, but not when a custom skill's name compares
    // equal to Build.
    const Case cases[] = {
        { "old Build name and colour", fileOf({ entry("building", "Building", 0x64D2FF, true) }),
            { Skill(u"building"_s, u"Build"_s, 0x40C8E0, true) }, true },
        { "old Build name, own colour", fileOf({ entry("building", "Building", 0x123456, true) }),
            { Skill(u"building"_s, u"Build"_s, 0x123456, true) }, true },
        { "current Build name", fileOf({ entry("building", "Build", 0x64D2FF, true) }),
            { Skill(u"building"_s, u"Build"_s, 0x64D2FF, true) }, false },
        { "old spellings, compared exactly",
            fileOf({ entry("product_design", "Product design", 1), entry("founder_ops", "Founder ops", 2),
                entry("building", "building", 3) }),
            { Skill(u"product_design"_s, u"Product Design"_s, 1, true),
                Skill(u"founder_ops"_s, u"Founder Ops"_s, 2, true), Skill(u"building"_s, u"building"_s, 3, true) },
            true },
        { "no Build at all", fileOf({ entry("reading", "Reading") }),
            { Skill(u"reading"_s, u"Reading"_s, 0x30D158), Skill(u"building"_s, u"Build"_s, 0x7A78FF, true) }, true },
        { "a Build under another id", fileOf({ entry("make", " BUILDING ") }),
            { Skill(u"make"_s, u"BUILDING"_s, 0x30D158) }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillFixture f;
        writeSkillsFile(c.file);
        f.catalogue.load(f.tracker);
        EXPECT_EQ(f.catalogue.skills(), c.expected);
        // The file is rewritten only when the migration changed something; otherwise its bytes
        // stay as written even though the version becomes 1.
        EXPECT_EQ(readSkillsFile() != c.file, c.rewritten);
        EXPECT_EQ(migrationVersion(f.settings), 1);
        if (c.rewritten) {
            f.catalogue.load(f.tracker);
            EXPECT_EQ(f.catalogue.skills(), c.expected); // what was written reads back
        }
    }

    // A full catalogue gets no Build.
    SkillFixture f;
    QList<QByteArray> eight;
    for (const QString& id : eightIds())
        eight << entry(id.toUtf8().constData(), (u"Skill "_s + id).toUtf8().constData());
    const QByteArray full = '[' + eight.join(',') + ']';
    writeSkillsFile(full);
    f.catalogue.load(f.tracker);
    EXPECT_EQ(ids(f.catalogue.skills()), eightIds());
    EXPECT_EQ(readSkillsFile(), full);

    // Once done, never again.
    SkillFixture g;
    // With version 1 preset, the same entry the first case turned into Build with 0x40C8E0 now
    // loads unchanged as Building with 0x64D2FF.
    loadCatalogue(g, fileOf({ entry("building", "Building", 0x64D2FF, true) }));
    EXPECT_EQ(g.catalogue.skills(), QList<Skill>({ Skill(u"building"_s, u"Building"_s, 0x64D2FF, true) }));
}

TEST(Skill, NamesAreCleanedComparedAndTurnedIntoIds)
{
    // Leading and trailing whitespace goes, and each inner run of whitespace becomes one plain
    // space.
    EXPECT_EQ(Skill::cleanedName(u"  Deep \n  work "), u"Deep work"_s);
    // Tab, no-break space, line separator and ideographic space all count as whitespace here.
    EXPECT_EQ(Skill::cleanedName(u"\t\u00A0Deep\u2028work\u3000"), u"Deep work"_s);

    // Comparison keys ignore case, accents (precomposed or combining) and spacing, and they fold ß
    // to ss. They also treat Build and building as equal, yet keep Builds, Designs and hyphenated
    // forms distinct.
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

    // An id stem is lowercased, and each run of other characters becomes one underscore, with none
    // at either end. A name with no letters or digits gives skill. Accented letters keep the form
    // they came in, non-Latin letters stay, and an emoji is dropped like punctuation.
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
        // Every stem must itself pass the id check, so it can serve as an id directly.
        EXPECT_TRUE(Skill::isValidId(Skill::idStem(stem.name)));
    }
}

TEST(Skill, AddingChecksTheNameAndMakesAUniqueId)
{
    SkillFixture f;
    f.catalogue.load(f.tracker);

    // The name is cleaned before it is stored and the id stem is taken from it. The colour loses
    // its top byte, so 0xFF30D158 is stored as 0x30D158.
    const auto deepWork = f.catalogue.addCustom(f.tracker, u"  Deep   Work ", 0xFF30D158);
    ASSERT_TRUE(deepWork);
    EXPECT_EQ(*deepWork, Skill(u"deep_work"_s, u"Deep Work"_s, 0x30D158, false));
    // Deep-Work compares unequal to Deep Work, so the name is allowed, but its stem deep_work is
    // taken, so _2 is appended.
    const auto dashed = f.catalogue.addCustom(f.tracker, u"Deep-Work", 0x64D2FF);
    ASSERT_TRUE(dashed);
    EXPECT_EQ(dashed->id(), u"deep_work_2"_s);
    // Six defaults plus two custom skills reach the limit of eight.
    EXPECT_EQ(f.catalogue.skills().size(), 8);
    EXPECT_EQ(f.catalogue.skills().last(), *dashed);

    // Full: a ninth is refused whatever its name.
    EXPECT_FALSE(f.catalogue.addCustom(f.tracker, u"Reading", 0));

    // The file holds what memory holds.
    const QList<Skill> inMemory = f.catalogue.skills();
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), inMemory);

    // Removing both custom skills leaves six, making room again for the name table below.
    ASSERT_TRUE(f.catalogue.remove(f.tracker, u"deep_work_2"));
    ASSERT_TRUE(f.catalogue.remove(f.tracker, u"deep_work"));
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F"
                                             "\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6"); // one character
    // building is refused as equal to Build by comparison key, and MARKETING as equal to
    // Marketing. Twenty characters is the longest name, and each repeat of family counts as one
    // character, so 20 repeats fit and 21 do not.
    const struct {
        QString name;
        bool accepted;
    } names[] = {
        { u"building"_s, false }, // same as "Build"
        { u"MARKETING"_s, false },
        { u"   "_s, false },
        { u"Twenty-one characters"_s, false },
        { family.repeated(21), false },
        { family.repeated(20), true },
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.name.toStdString());
        const QList<Skill> before = f.catalogue.skills();
        const auto added = f.catalogue.addCustom(f.tracker, name.name, 0x7A78FF);
        EXPECT_EQ(added.has_value(), name.accepted);
        if (added) {
            EXPECT_EQ(added->id(), u"skill"_s); // an id of nothing but symbols
        } else {
            EXPECT_EQ(f.catalogue.skills(), before);
        }
    }
    // skill is now taken by the accepted family name, so the next name made only of symbols gets
    // skill_2.
    const auto symbols = f.catalogue.addCustom(f.tracker, u"!!!", 0x7A78FF);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols->id(), u"skill_2"_s);
}

TEST(Skill, UpdatingRenamesAndRecoloursInPlace)
{
    SkillFixture f;
    f.catalogue.load(f.tracker);

    // A skill may take its own name in another case. It stays built-in, its colour loses the top
    // byte (0xAB123456 becomes 0x123456), and it keeps its place at index 2.
    const auto renamed = f.catalogue.update(f.tracker, u"marketing", u"  MARKETING ", 0xAB123456);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, Skill(u"marketing"_s, u"MARKETING"_s, 0x123456, true));
    EXPECT_EQ(f.catalogue.skills().at(2), *renamed);

    const QList<Skill> before = f.catalogue.skills();
    EXPECT_FALSE(f.catalogue.update(f.tracker, u"marketing", u"design", 0)); // another skill's name
    EXPECT_FALSE(f.catalogue.update(f.tracker, u"marketing", u"", 0));
    EXPECT_FALSE(f.catalogue.update(f.tracker, u"marketing", u"Twenty-one characters", 0));
    EXPECT_FALSE(f.catalogue.update(f.tracker, u"nowhere", u"Nowhere", 0));
    EXPECT_EQ(f.catalogue.skills(), before);

    // Reloading shows the accepted rename was saved and the refused updates were not.
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), before);
}

TEST(Skill, DeletingNeverLeavesTheCatalogueEmpty)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("a", "A"), entry("b", "B") }));
    EXPECT_FALSE(f.catalogue.remove(f.tracker, u"unknown"));
    EXPECT_TRUE(f.catalogue.remove(f.tracker, u"a"));
    EXPECT_EQ(ids(f.catalogue.skills()), QStringList({ u"b"_s }));
    EXPECT_FALSE(f.catalogue.remove(f.tracker, u"b"));
    // The refused removal wrote nothing, so the file is still the one saved after removing a,
    // byte-identical to a one-entry fileOf.
    EXPECT_EQ(readSkillsFile(), fileOf({ entry("b", "B") }));
}

TEST(Skill, AFailedSaveLeavesTheCatalogueAsItWas)
{
    SkillFixture f;
    f.catalogue.load(f.tracker);
    const QList<Skill> before = f.catalogue.skills();
    // A folder in the file's place makes every save fail, even for root.
    ASSERT_TRUE(QFile::remove(skillsPath()));
    ASSERT_TRUE(QDir().mkpath(skillsPath() + u"/blocker"_s));

    EXPECT_FALSE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    EXPECT_EQ(f.catalogue.skills(), before);
    EXPECT_FALSE(f.catalogue.update(f.tracker, u"marketing", u"Growth", 0x30D158));
    EXPECT_EQ(f.catalogue.skills(), before);
    EXPECT_FALSE(f.catalogue.remove(f.tracker, u"marketing"));
    EXPECT_EQ(f.catalogue.skills(), before);
    // Calling saveSkills directly with the unchanged list fails the same way.
    EXPECT_FALSE(f.tracker.saveSkills(before));

    ASSERT_TRUE(QDir(skillsPath()).removeRecursively());
    // Once the directory is gone, the same add succeeds, so the refusals above came from the save
    // alone.
    EXPECT_TRUE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
}

TEST(Skill, AFailedSaveSaysWhyAndLeavesTheStorageErrorToTheHours)
{
    SkillFixture f;
    f.catalogue.load(f.tracker);
    ASSERT_TRUE(QFile::remove(skillsPath()));
    ASSERT_TRUE(QDir().mkpath(skillsPath() + u"/blocker"_s));

    ASSERT_FALSE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(f.tracker.skillsSaveError());
    // The description is the file name followed by the system's error text for opening a directory
    // as a file.
    EXPECT_EQ(f.tracker.skillsSaveError()->description, QStringLiteral("skills.json: Is a directory"));
    // A failed skills save is recorded apart from storageError, which stays empty.
    EXPECT_FALSE(f.tracker.storageError());

    // The next save that works clears it.
    ASSERT_TRUE(QDir(skillsPath()).removeRecursively());
    ASSERT_TRUE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    EXPECT_FALSE(f.tracker.skillsSaveError());
}

TEST(Skill, LooksUpAndDisplaysAnyId)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("marketing", "Growth", 0x123456), entry("deep_work", "Focus") }));

    EXPECT_EQ(f.catalogue.by(u"deep_work").name(), u"Focus"_s);
    EXPECT_EQ(f.catalogue.by(u"gone").id(), u"marketing"_s); // the first skill

    // Loading marked marketing built-in because it is a seed id. display returns the catalogue's
    // copy, with the name and colour from the file.
    EXPECT_EQ(f.catalogue.display(u"marketing"), Skill(u"marketing"_s, u"Growth"_s, 0x123456, true));
    // An id missing from the catalogue but known as a seed, such as writing, is shown with the
    // seed's definition.
    EXPECT_EQ(f.catalogue.display(u"writing"), Skill(u"writing"_s, u"Writing"_s, 0xFF9F0A, true));
    EXPECT_EQ(f.catalogue.display(u"product_design"), Skill(u"product_design"_s, u"Design"_s, 0xBF5AF2, true));
    // Any other id is split at underscores into words, each capitalised with the rest lowercased.
    // It gets the fallback colour 0x8E8E93 and no built-in flag.
    EXPECT_EQ(
        f.catalogue.display(u"deep_focus_WORK"), Skill(u"deep_focus_WORK"_s, u"Deep Focus Work"_s, 0x8E8E93, false));
    EXPECT_EQ(f.catalogue.display(u"solo"), Skill(u"solo"_s, u"Solo"_s, 0x8E8E93, false));
    // An id from a hand-edited log may hold spaces; every word is capitalised all the same.
    EXPECT_EQ(
        f.catalogue.display(u"old client_CALLS"), Skill(u"old client_CALLS"_s, u"Old Client Calls"_s, 0x8E8E93, false));

    // Seed lookup matches ids exactly, so Building finds nothing. Seeds also include ids such as
    // study and writing that are not among the six defaults.
    EXPECT_EQ(Skill::seedDefinition(u"product_design")->name(), u"Design"_s);
    EXPECT_EQ(Skill::seedDefinition(u"study")->hexRGB(), 0x30D158u);
    EXPECT_FALSE(Skill::seedDefinition(u"Building"));
}

// The erase leaves no preference behind; the first save after it marks the migration done, so a Build the user
// deleted then is not brought back by the next launch's migration.
TEST(Skill, ResetAfterEraseRestoresTheDefaultsInMemoryOnly)
{
    SkillFixture f;
    loadCatalogue(f, fileOf({ entry("a", "A") }));
    ASSERT_TRUE(QFile::remove(skillsPath()));
    f.settings.store().removeAll();

    // Only memory is reset: no file is written and no preference is set.
    f.catalogue.resetAfterErase();
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
    EXPECT_FALSE(f.settings.store().contains(u"skills.taxonomyMigrationVersion"_s));
    EXPECT_FALSE(QFileInfo::exists(skillsPath()));

    ASSERT_TRUE(f.catalogue.remove(f.tracker, u"building"));
    EXPECT_EQ(migrationVersion(f.settings), 1);
    f.catalogue.load(f.tracker);
    EXPECT_FALSE(ids(f.catalogue.skills()).contains(u"building"_s));
    // The five remaining defaults, with Build kept out by the migration being marked done.
    EXPECT_EQ(f.catalogue.skills().size(), Skill::defaults().size() - 1);
}

TEST(Skill, AnUnreadableFileIsSetAsideBeforeTheFirstSave)
{
    SkillFixture f;
    const QByteArray damaged = R"([{"builtin":true,"hexRGB":8026367,"id":"building","name":"Build"},{"id":"mine")";
    writeSkillsFile(damaged);
    // A truncated file loads as the defaults and is left untouched on disk.
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
    EXPECT_EQ(readSkillsFile(), damaged);

    // The add's save copies the unreadable file aside before writing. The update's save then finds
    // a readable file and sets nothing aside.
    ASSERT_TRUE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(f.catalogue.update(f.tracker, u"reading", u"Books", 0x30D158));

    const QString aside = skillsPath() + u".unreadable-20260302T090000Z"_s;
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    // The copy keeps the damaged bytes and is owner-only like the catalogue file.
    EXPECT_EQ(catalogueModeOf(aside), 0600);
    // Only the unreadable file is set aside, once.
    EXPECT_EQ(QDir(AppPaths::supportDir()).entryList({ u"skills.json.*"_s }, QDir::Files | QDir::Hidden),
        QStringList({ u"skills.json.unreadable-20260302T090000Z"_s }));

    f.catalogue.load(f.tracker);
    // Six defaults plus Reading, renamed to Books in place.
    EXPECT_EQ(f.catalogue.skills().size(), 7);
    EXPECT_EQ(f.catalogue.skills().last(), Skill(u"reading"_s, u"Books"_s, 0x30D158));
}

TEST(Skill, SetAsideNeverOverwritesAnEarlierCopy)
{
    SkillFixture f;
    // Each damaged file is set aside by the save that follows its load. Both copies would take the
    // same name, so the second gets a -2 suffix instead of replacing the first.
    for (const QByteArray& damaged : { QByteArray("first"), QByteArray("second") }) {
        writeSkillsFile(damaged);
        f.catalogue.load(f.tracker);
        ASSERT_TRUE(f.tracker.saveSkills(f.catalogue.skills()));
    }
    QFile first(skillsPath() + u".unreadable-20260302T090000Z"_s);
    QFile second(skillsPath() + u".unreadable-20260302T090000Z-2"_s);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "first");
    EXPECT_EQ(second.readAll(), "second");
}

TEST(Skill, ACatalogueNotReadFromDiskIsNeverWrittenOverTheFile)
{
    SkillFixture f;
    const QByteArray mine = fileOf({ entry("writing", "Writing"), entry("building", "Build", 0x7A78FF, true) });
    // Two skills that differ from the defaults, so a save of the defaults over them would show.
    loadCatalogue(f, mine);
    const QString folder = AppPaths::supportDir();
    const QString away = folder + u".away"_s;
    // The data folder unusable at launch: a plain file in its place.
    ASSERT_TRUE(QDir().rename(folder, away));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
    EXPECT_TRUE(f.tracker.skillsAreStandIn());

    // An edit is refused with the read's error, not saved over the skills it could not read.
    EXPECT_FALSE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(f.tracker.skillsSaveError());
    EXPECT_EQ(f.tracker.skillsSaveError()->description, u"skills.json: Not a directory"_s);
    // Removal is refused as well, and the defaults in memory stay as they were.
    EXPECT_FALSE(f.catalogue.remove(f.tracker, u"marketing"));
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());

    // The folder is back: the next edit reads the user's skills first and applies to them.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    const std::optional<Skill> added = f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158);
    ASSERT_TRUE(added);
    EXPECT_FALSE(f.tracker.skillsAreStandIn());
    EXPECT_EQ(ids(f.catalogue.skills()), (QStringList { u"writing"_s, u"building"_s, u"reading"_s }));
    f.catalogue.load(f.tracker);
    EXPECT_EQ(ids(f.catalogue.skills()), (QStringList { u"writing"_s, u"building"_s, u"reading"_s }));
}

TEST(Skill, AFirstLaunchThatCouldNotWriteTheDefaultsReadsAgainBeforeAnEdit)
{
    SkillFixture f;
    const QString folder = AppPaths::supportDir();
    const QString away = folder + u".away"_s;
    ASSERT_TRUE(QDir().rename(folder, away));
    // The data folder is a link to a drive not mounted yet: no file there, and none can be written.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(folder + u".unmounted"_s).constData(), QFile::encodeName(folder).constData()), 0);
    f.catalogue.load(f.tracker);
    EXPECT_EQ(f.catalogue.skills(), Skill::defaults());
    EXPECT_TRUE(f.tracker.skillsAreStandIn());
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    // A file appears after the load, holding writing, which the defaults lack.
    writeSkillsFile(fileOf({ entry("writing", "Writing"), entry("building", "Build", 0x7A78FF, true) }));

    // Updating writing can succeed only because the edit rereads the file before applying the
    // change.
    ASSERT_TRUE(f.catalogue.update(f.tracker, u"writing", u"Essays", 0x30D158));
    EXPECT_EQ(ids(f.catalogue.skills()), (QStringList { u"writing"_s, u"building"_s }));
    // The change is saved into the skills that were reread, not written over them with the
    // defaults.
    EXPECT_TRUE(readSkillsFile().contains("Essays"));
}
