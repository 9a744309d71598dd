/*
 * Tests the offer to move a downloaded AppImage into the Applications folder under a test home.
 * Each test builds an AppInstaller from the fixture's fake alerts, fake launcher, settings and a
 * reveal callback that records paths. It queues the user's answers on the fake alerts, calls
 * offerMoveToApplicationsIfNeeded, and then checks three things: which alerts were shown, which
 * starts the launcher recorded, and which files were left on disk. The checks also pin down the
 * order of work: the copy is written, then started, and only then is the running image moved to
 * the trash.
 */
#include "shell/AppInstaller.h"

#include "tracking/AppSettings.h"
#include "support/FakeAlerts.h"
#include "support/ChildProcess.h"
#include "support/FakeApplicationLauncher.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Expected alert titles; comparing the shown texts against these tells which step of the move was
// reached before the installer stopped.
const QString moveQuestion = QStringLiteral("Move Forvale to Applications?");
const QString replaceQuestion = QStringLiteral("Forvale is already in Applications.");
const QString moveFailed = QStringLiteral("Couldn't move it automatically.");
const QString startFailed = QStringLiteral("Couldn't start the moved copy.");

// Creates parent folders, writes the bytes and sets mode 0755 so the file counts as executable.
// The && chain stops at the first failing step and returns false, which is why callers wrap it in
// ASSERT_TRUE.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

// A file that can't be opened yields a marker rather than an empty array, so a missing file never
// passes a comparison against empty expected contents.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A fresh home with a downloaded image in it, and the services the offer talks to.
class AppInstallerTest : public ::testing::Test {
protected:
    // Every test starts with the downloaded image in place; a failed write aborts the test before
    // any offer is made.
    void SetUp() override { ASSERT_TRUE(writeFile(downloaded, image)); }

    // Builds a new installer on each call, so state kept inside one installer does not carry
    // between offers in the same test.
    AppInstaller installer(const QString& appImagePath)
    {
        return AppInstaller(
            alerts, settings, launcher, { appImagePath, home }, [this](const QString& path) { revealed << path; });
    }
    bool offer(const QString& appImagePath) { return installer(appImagePath).offerMoveToApplicationsIfNeeded(); }
    // Files left in the Applications folder, hidden ones included.
    QStringList applicationsEntries() const
    {
        // Hidden entries are listed too, so a leftover temporary file from a failed copy would
        // make the one-entry comparisons fail.
        return QDir(applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    const QString home = test::testHome();
    const QString applications = home + QStringLiteral("/Applications");
    const QString downloaded = home + QStringLiteral("/Downloads/Forvale-x86_64.AppImage");
    const QString installed = applications + QStringLiteral("/Forvale-x86_64.AppImage");
    // "new image " is 10 bytes, so the image is 10,000 bytes, well past the 4096-byte file-size
    // limit used in the cut-short test.
    const QByteArray image = QByteArray("new image ").repeated(1000);
    test::FakeAlerts alerts;
    test::FakeApplicationLauncher launcher;
    AppSettings settings;
    QStringList revealed;
};

} // namespace

TEST_F(AppInstallerTest, OffersOnlyForAnImageOutsideTheApplicationsFolder)
{
    ASSERT_TRUE(writeFile(installed, "installed"));
    ASSERT_TRUE(writeFile(applications + QStringLiteral("/Tools/Forvale.AppImage"), "nested"));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Applications Old/Forvale.AppImage"), "look-alike"));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/ApplicationsX/Forvale.AppImage"), "look-alike"));
    // A symlink named Linked pointing at the Applications folder; the link case checks that paths
    // are resolved before deciding whether the image is already installed.
    ASSERT_TRUE(QFile::link(applications, home + QStringLiteral("/Linked")));

    const struct {
        const char* name;
        QString appImage;
        bool offered;
    } cases[] = {
        { "not started from an image", QString(), false },
        { "from Downloads", downloaded, true },
        { "from the Applications folder", installed, false },
        { "from a folder inside it", applications + QStringLiteral("/Tools/Forvale.AppImage"), false },
        { "the folder itself", applications, false },
        { "through a link to it", home + QStringLiteral("/Linked/Forvale-x86_64.AppImage"), false },
        { "through a path that leads back into it",
            home + QStringLiteral("/Downloads/../Applications/Forvale-x86_64.AppImage"), false },
        { "from a look-alike with a space", home + QStringLiteral("/Applications Old/Forvale.AppImage"), true },
        { "from a look-alike without one", home + QStringLiteral("/ApplicationsX/Forvale.AppImage"), true },
        { "a relative path", QStringLiteral("Downloads/Forvale-x86_64.AppImage"), false },
        { "an image that is not there", home + QStringLiteral("/Downloads/Gone.AppImage"), false },
    };
    // Each case uses a fresh FakeAlerts so texts don't accumulate. "Not Now" is queued only when
    // an offer is expected, and zero pending answers proves exactly the expected questions were
    // asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAlerts fresh;
        // An empty reveal callback, since none of these cases should reach the failure path.
        AppInstaller installer(fresh, settings, launcher, { c.appImage, home }, {});
        if (c.offered)
            fresh.answerNext(QStringLiteral("Not Now"));
        EXPECT_FALSE(installer.offerMoveToApplicationsIfNeeded());
        EXPECT_EQ(fresh.texts(), c.offered ? QStringList { moveQuestion } : QStringList {});
        EXPECT_EQ(fresh.pendingAnswers(), 0);
    }
    // Checked after all cases: no case started a copy and the pre-existing installed file kept its
    // contents.
    EXPECT_TRUE(launcher.starts().isEmpty());
    EXPECT_EQ(readFile(installed), QByteArray("installed"));
}

TEST_F(AppInstallerTest, TheDeveloperSwitchSilencesTheOffer)
{
    // The switch is read from the settings store on each offer, so setting it back to false below
    // brings the question back.
    settings.store().setValue(QStringLiteral("dev.skipInstallPrompt"), true);
    EXPECT_FALSE(offer(downloaded));
    EXPECT_TRUE(alerts.shown().isEmpty());

    settings.store().setValue(QStringLiteral("dev.skipInstallPrompt"), false);
    alerts.answerNext(QStringLiteral("Not Now"));
    EXPECT_FALSE(offer(downloaded));
    EXPECT_EQ(alerts.texts(), QStringList { moveQuestion });
}

TEST_F(AppInstallerTest, MovesTheImageThenStartsTheCopyBeforePuttingThisOneAway)
{
    alerts.answerNext(QStringLiteral("Move to Applications"));
    // onStart runs at the moment of the launch, so these checks see the disk between writing the
    // copy and putting the original away.
    launcher.onStart = [this](const test::FakeApplicationLauncher::Start&) {
        // The copy is whole and in place, and the running image is still there in case the start fails.
        EXPECT_EQ(readFile(installed), image);
        EXPECT_TRUE(QFileInfo(installed).isExecutable());
        EXPECT_TRUE(QFile::exists(downloaded));
        EXPECT_EQ(applicationsEntries(), QStringList { u"Forvale-x86_64.AppImage"_s });
    };

    EXPECT_TRUE(offer(downloaded));

    ASSERT_EQ(alerts.shown().size(), 1);
    const Alert& question = alerts.shown().front();
    EXPECT_EQ(question.text, moveQuestion);
    EXPECT_EQ(question.informativeText,
        QStringLiteral("Forvale runs best from your Applications folder \u2014 it keeps it out of Downloads and "
                       "lets it update cleanly. Move it there now?"));
    EXPECT_EQ(question.buttons, QStringList({ u"Move to Applications"_s, u"Not Now"_s }));
    EXPECT_EQ(question.style, Alert::Style::informational);

    ASSERT_EQ(launcher.starts().size(), 1);
    EXPECT_EQ(launcher.starts().front().program, installed);
    EXPECT_TRUE(launcher.starts().front().arguments.isEmpty());
    EXPECT_EQ(readFile(installed), image);
    EXPECT_FALSE(QFile::exists(downloaded));
    // The running image is moved into the trash under the test data home rather than deleted.
    EXPECT_EQ(readFile(test::testDataHome() + QStringLiteral("/Trash/files/Forvale-x86_64.AppImage")), image);
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(AppInstallerTest, AnOlderCopyIsReplacedOnlyWhenTheUserSaysSo)
{
    const struct {
        const char* name;
        QStringList answers;
        bool moved;
    } cases[] = {
        { "not now", { u"Not Now"_s }, false },
        { "cancel", { u"Move to Applications"_s, u"Cancel"_s }, false },
        { "replace", { u"Move to Applications"_s, u"Replace"_s }, true },
    };
    // The older copy is rewritten and fresh fakes are made per case, so one case's outcome cannot
    // leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAlerts fresh;
        test::FakeApplicationLauncher freshLauncher;
        ASSERT_TRUE(writeFile(installed, "older version"));
        for (const QString& answer : c.answers)
            fresh.answerNext(answer);
        AppInstaller installer(fresh, settings, freshLauncher, { downloaded, home }, {});

        EXPECT_EQ(installer.offerMoveToApplicationsIfNeeded(), c.moved);
        EXPECT_EQ(fresh.pendingAnswers(), 0);
        EXPECT_EQ(readFile(installed), c.moved ? image : QByteArray("older version"));
        EXPECT_EQ(freshLauncher.starts().size(), c.moved ? 1 : 0);
        // One entry in every case: neither a cancelled nor a completed replace leaves a temporary
        // file beside the copy.
        EXPECT_EQ(applicationsEntries(), QStringList { u"Forvale-x86_64.AppImage"_s });
        // The replace question appears only after "Move to Applications"; the "not now" case shows
        // just one alert and skips these checks.
        if (fresh.shown().size() == 2) {
            const Alert& replace = fresh.shown().at(1);
            EXPECT_EQ(replace.text, replaceQuestion);
            EXPECT_EQ(replace.informativeText, QStringLiteral("Replace it with this version?"));
            EXPECT_EQ(replace.buttons, QStringList({ u"Replace"_s, u"Cancel"_s }));
            EXPECT_EQ(replace.style, Alert::Style::warning);
        }
    }
}

TEST_F(AppInstallerTest, ACopyThatCannotBeMadeShowsTheImageAndSaysSo)
{
    const struct {
        const char* name;
        std::function<bool()> arrange;
        QStringList answers;
    } cases[] = {
        // A file where the Applications folder should be.
        { "no folder", [this] { return writeFile(applications, "a file"); }, { u"Move to Applications"_s, u"OK"_s } },
        // A folder with files in it where the copy should go: the rename cannot replace it.
        { "folder in the way", [this] { return writeFile(installed + QStringLiteral("/keep.txt"), "kept"); },
            { u"Move to Applications"_s, u"Replace"_s, u"OK"_s } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case leaves either a file or a folder at the Applications path, so both are
        // cleared before arranging the next case.
        QDir(applications).removeRecursively();
        QFile::remove(applications);
        revealed.clear();
        ASSERT_TRUE(c.arrange());
        test::FakeAlerts fresh;
        for (const QString& answer : c.answers)
            fresh.answerNext(answer);
        AppInstaller installer(
            fresh, settings, launcher, { downloaded, home }, [this](const QString& path) { revealed << path; });

        EXPECT_FALSE(installer.offerMoveToApplicationsIfNeeded());
        // On failure the downloaded image is revealed in the file manager, and the image itself is
        // untouched.
        EXPECT_EQ(revealed, QStringList { downloaded });
        ASSERT_FALSE(fresh.shown().isEmpty());
        const Alert& failure = fresh.shown().back();
        EXPECT_EQ(failure.text, moveFailed);
        EXPECT_EQ(failure.informativeText,
            QStringLiteral("Drag Forvale into Applications yourself \u2014 it's selected in the file manager now."));
        EXPECT_EQ(failure.buttons, QStringList { u"OK"_s });
        EXPECT_EQ(failure.style, Alert::Style::warning);
        EXPECT_EQ(readFile(downloaded), image);
    }
    // The loop ends on the "folder in the way" case, so its blocking folder and file are what
    // remain here.
    EXPECT_EQ(readFile(installed + QStringLiteral("/keep.txt")), QByteArray("kept"));
    EXPECT_EQ(applicationsEntries(), QStringList { u"Forvale-x86_64.AppImage"_s }); // no temporary file left behind
    EXPECT_TRUE(launcher.starts().isEmpty());
}

TEST_F(AppInstallerTest, ACopyCutShortLeavesTheOlderCopyWhole)
{
    ASSERT_TRUE(writeFile(installed, "older version"));
    // The file-size limit stands in for a full disk: writing past it fails part-way through the copy. It is set
    // in a child process so the rest of the tests are not limited.
    const auto moveWithLittleSpace = [this] {
        // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of a signal
        // that kills the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes lets the copy start but fail part way, since the image is 10,000 bytes.
        const rlimit limit { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &limit);
        alerts.answerNext(QStringLiteral("Move to Applications"));
        alerts.answerNext(QStringLiteral("Replace"));
        alerts.answerNext(QStringLiteral("OK"));
        const bool moved = offer(downloaded);
        const bool toldTheUser = alerts.texts() == QStringList({ moveQuestion, replaceQuestion, moveFailed });
        // The child can only report back through its exit code, so all three conditions fold into
        // 0 for pass and 1 for fail.
        return !moved && toldTheUser && launcher.starts().isEmpty() ? 0 : 1;
    };
    EXPECT_EQ(test::runInChild(moveWithLittleSpace), 0);
    // The parent checks the disk after the child exits. The interrupted replace must leave the
    // older copy whole and the download in place.
    EXPECT_EQ(readFile(installed), QByteArray("older version"));
    EXPECT_EQ(readFile(downloaded), image);
    EXPECT_EQ(applicationsEntries(), QStringList { u"Forvale-x86_64.AppImage"_s });
}

TEST_F(AppInstallerTest, ACopyThatDoesNotStartLeavesThisOneRunning)
{
    // The copy is written but the launch reports failure, so the running image must not be put
    // away.
    launcher.succeeds = false;
    alerts.answerNext(QStringLiteral("Move to Applications"));
    alerts.answerNext(QStringLiteral("OK"));

    EXPECT_FALSE(offer(downloaded));

    EXPECT_EQ(alerts.texts(), QStringList({ moveQuestion, startFailed }));
    const Alert& failure = alerts.shown().back();
    EXPECT_EQ(failure.informativeText,
        QStringLiteral("Forvale is in Applications now, but it didn't start from there. This copy keeps running."));
    EXPECT_EQ(failure.buttons, QStringList { u"OK"_s });
    EXPECT_EQ(launcher.starts().size(), 1);
    EXPECT_EQ(readFile(downloaded), image);
    // Both files remain: the new copy stays in Applications and the running image stays in
    // Downloads.
    EXPECT_EQ(readFile(installed), image);
}
