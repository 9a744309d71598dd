/*
 * Tests SkillCatalogue against a TrackerCore that runs on fake clocks. It checks two things: two
 * instances hold separate skill lists, and the changed signal fires exactly once for each edit
 * that took effect. It must not fire for an edit that was refused or whose save failed. Each case
 * builds its own CatalogueFixture, so preferences and the skills file start empty, and the
 * catalogue has been loaded through the tracker before the edit runs.
 */
#include "tracking/SkillCatalogue.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "tracking/AppPaths.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order, so clock and settings exist before tracker is
// constructed from them. The constructor clears all preferences and deletes the skills file before
// loading, so every fixture starts as a first launch.
struct CatalogueFixture {
    CatalogueFixture()
    {
        settings.store().removeAll();
        QFile::remove(AppPaths::skillsFile());
        catalogue.load(tracker);
    }

    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
};

// A folder in the file's place makes every save fail, even for root.
void blockSaves()
{
    // The file that load wrote must go first, or mkpath could not create a directory at the same
    // path.
    ASSERT_TRUE(QFile::remove(AppPaths::skillsFile()));
    ASSERT_TRUE(QDir().mkpath(AppPaths::skillsFile() + u"/blocker"_s));
}

} // namespace

TEST(SkillCatalogue, TwoCataloguesShareNothing)
{
    CatalogueFixture f;
    // other is never loaded, yet it already holds the defaults, and the edits made to f.catalogue
    // must not reach it.
    SkillCatalogue other;
    ASSERT_TRUE(f.catalogue.addCustom(f.tracker, u"Reading", 0x30D158));
    ASSERT_TRUE(f.catalogue.remove(f.tracker, u"marketing"));

    EXPECT_EQ(other.skills(), Skill::defaults());
    // One custom skill added and one built-in removed leaves the count equal to the defaults'
    // count.
    EXPECT_EQ(f.catalogue.skills().size(), Skill::defaults().size());
    EXPECT_EQ(f.catalogue.skills().constLast().name(), u"Reading"_s);
    EXPECT_EQ(f.catalogue.by(u"marketing").id(), u"building"_s); // gone, so the first
    EXPECT_EQ(other.by(u"marketing").id(), u"marketing"_s);
}

TEST(SkillCatalogue, AnnouncesEveryChangeThatTookAndNoOther)
{
    struct Case {
        const char* name;
        std::function<bool(CatalogueFixture&)> change;
        bool blocked;
        int announcements;
    };
    const Case cases[] = {
        { "add", [](CatalogueFixture& f) { return f.catalogue.addCustom(f.tracker, u"Reading", 0).has_value(); }, false,
            1 },
        { "add a taken name",
            [](CatalogueFixture& f) { return f.catalogue.addCustom(f.tracker, u"design", 0).has_value(); }, false, 0 },
        { "add, save fails",
            [](CatalogueFixture& f) { return f.catalogue.addCustom(f.tracker, u"Reading", 0).has_value(); }, true, 0 },
        { "update",
            [](CatalogueFixture& f) { return f.catalogue.update(f.tracker, u"marketing", u"Growth", 0).has_value(); },
            false, 1 },
        { "update an unknown id",
            [](CatalogueFixture& f) { return f.catalogue.update(f.tracker, u"nowhere", u"Growth", 0).has_value(); },
            false, 0 },
        { "update, save fails",
            [](CatalogueFixture& f) { return f.catalogue.update(f.tracker, u"marketing", u"Growth", 0).has_value(); },
            true, 0 },
        { "remove", [](CatalogueFixture& f) { return f.catalogue.remove(f.tracker, u"marketing"); }, false, 1 },
        { "remove an unknown id", [](CatalogueFixture& f) { return f.catalogue.remove(f.tracker, u"nowhere"); }, false,
            0 },
        { "remove, save fails", [](CatalogueFixture& f) { return f.catalogue.remove(f.tracker, u"marketing"); }, true,
            0 },
        { "reset after erase",
            [](CatalogueFixture& f) {
                f.catalogue.resetAfterErase();
                return true;
            },
            false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        if (c.blocked)
            blockSaves();
        // Taken before the spy and the change, so a refused change can be checked to leave the
        // list untouched.
        const QList<Skill> before = f.catalogue.skills();
        QSignalSpy changed(&f.catalogue, &SkillCatalogue::changed);
        const bool took = c.change(f);
        EXPECT_EQ(changed.size(), c.announcements);
        // Success is reported exactly when one announcement was made: a refused or unsaved edit
        // returns false and emits nothing.
        EXPECT_EQ(took, c.announcements == 1);
        if (changed.isEmpty()) {
            EXPECT_EQ(f.catalogue.skills(), before);
        }
        if (c.blocked) {
            // The blocking directory must go, so the next case's fixture can delete and rewrite
            // the skills file.
            ASSERT_TRUE(QDir(AppPaths::skillsFile()).removeRecursively());
        }
    }
}
