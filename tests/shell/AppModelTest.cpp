/*
 * Tests of AppModel on AppModelRig, one fresh rig per test or case: the rig's constructor wipes
 * the support folder and the preferences, and `launch` builds the model, lets the tracker finish
 * its first read, processes events and clears the shared call log. Each test then drives public
 * operations and checks the tracker's state, the sessions written (through `logged`, which drains
 * pending writes first), the last action note, the preferences and the ordered log of the fake
 * controllers and the Shortcut runner. Failures are caused by putting a folder where a data file
 * belongs or by making the fake clock return an invalid time. Time moves only through `work`, in
 * ten-second steps with user input and an idle poll each.
 */
#include "AppModelRig.h"

#include "platform/Vocabulary.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace forvale;
using Rig = test::AppModelRig;
using Kind = AppModel::NoteKind;
using Origin = AppModel::SkillSelectionOrigin;

namespace {

// Ids of default skills used across the tests; the expected notes and logs show "building" under
// the name "Build" and "product_design" under "Design".
const QString building = QStringLiteral("building");
const QString design = QStringLiteral("product_design");
const QString marketing = QStringLiteral("marketing");

// The clock gives no valid time from the moment the tracker next goes idle, so the start that follows cannot make
// a session: the one failure of a start that a test can cause.
void breakClockAfterNextStop(Rig& rig)
{
    // Held by a shared pointer so that the lambda can carry the handle of its own connection; the
    // connection is assigned only after `connect` returns, so capturing the value would copy an
    // empty handle.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&rig.tracker(), &TrackerCore::stateChanged, &rig.tracker(), [&rig, connection] {
        // stateChanged fires on entering running too; only a move to idle, such as the stop half
        // of a switch, may break the clock.
        if (rig.tracker().state() != TrackerCore::State::idle)
            return;
        // One shot: disconnecting first keeps later stops from resetting the clock, once a test
        // has set a valid time again.
        QObject::disconnect(*connection);
        // From here `clock.now()` is an invalid QDateTime, so the start that follows the stop has
        // no time to begin a session at.
        rig.clock.set(QDateTime());
    });
}

// One row of the outcome table; each row runs on a freshly launched rig, so no row sees another's
// data.
struct OutcomeCase {
    const char* what;
    // Gets the launched rig and must end with exactly the operation whose note the row describes.
    std::function<void(Rig&)> act;
    // The expected text; empty: the tracker's storage error, which the act must have caused.
    QString text;
    // Checked for every row, including the storage-error rows whose text is not written out.
    Kind kind;
};

} // namespace

// Each public operation that ends with a note is listed once with the text and kind it must
// report, success, partial, refusal or failure.
TEST(AppModel, EveryOperationReportsItsOutcome)
{
    // The platform's word for the computer, taken from Vocabulary so the expected texts follow it
    // instead of fixing one spelling.
    const QString thisComputer = Vocabulary::thisComputer();
    const std::vector<OutcomeCase> cases {
        { "start without a valid time",
            [](Rig& rig) {
                // An invalid time before the toggle: the start from idle cannot make a session and
                // reports a failure.
                rig.clock.set(QDateTime());
                rig.model->toggleForvale();
            },
            QStringLiteral("Couldn\u2019t start forvale"), Kind::failure },
        { "stop that cannot be logged",
            [](Rig& rig) {
                // Start first, so that the second toggle is a stop whose session must be written.
                rig.model->toggleForvale();
                // The folder in place of sessions.jsonl makes the stop's write fail; the note is
                // then the tracker's storage error.
                Rig::blockFile(AppPaths::sessionsFile());
                rig.model->toggleForvale();
            },
            {}, Kind::failure },
        { "switch whose stop cannot be logged",
            [](Rig& rig) {
                // A switch while running first stops and logs the session, and that write fails on
                // the blocked file.
                rig.model->toggleForvale();
                Rig::blockFile(AppPaths::sessionsFile());
                rig.model->selectSkill(design, Origin::human);
            },
            {}, Kind::failure },
        { "switch whose restart fails",
            [](Rig& rig) {
                // Here the stop succeeds and only the restart fails, since the clock breaks the
                // moment the tracker goes idle.
                rig.model->toggleForvale();
                breakClockAfterNextStop(rig);
                rig.model->selectSkill(design, Origin::human);
            },
            QStringLiteral("Saved the previous session but couldn\u2019t start the new one"), Kind::failure },
        { "add a name that exists", [](Rig& rig) { rig.model->addSkill(QStringLiteral("  DESIGN "), 0x123456); },
            QStringLiteral("Design already exists"), Kind::refusal },
        { "add a ninth mode",
            [](Rig& rig) {
                // With the six default skills (the logs show skills=6) three adds make nine; the
                // third is refused, and its note is the one checked.
                rig.model->addSkill(QStringLiteral("Reading"), 0x123456);
                rig.model->addSkill(QStringLiteral("Writing"), 0x123456);
                rig.model->addSkill(QStringLiteral("Music"), 0x123456);
            },
            QStringLiteral("Couldn\u2019t add mode \u00b7 8 modes max, 20 characters"), Kind::refusal },
        { "add a name too long", [](Rig& rig) { rig.model->addSkill(QString(21, QLatin1Char('x')), 0x123456); },
            QStringLiteral("Couldn\u2019t add mode \u00b7 8 modes max, 20 characters"), Kind::refusal },
        { "add a blank name", [](Rig& rig) { rig.model->addSkill(QStringLiteral("   "), 0x123456); },
            QStringLiteral("Couldn\u2019t add mode \u00b7 8 modes max, 20 characters"), Kind::refusal },
        { "add", [](Rig& rig) { rig.model->addSkill(QStringLiteral("  Deep   Reading "), 0x123456); },
            QStringLiteral("Added Deep Reading"), Kind::success },
        { "rename to another mode's name",
            [](Rig& rig) { rig.model->updateSkill(design, QStringLiteral("marketing"), 0x123456); },
            QStringLiteral("That mode already exists"), Kind::refusal },
        { "rename to nothing", [](Rig& rig) { rig.model->updateSkill(design, QString(), 0x123456); },
            QStringLiteral("Couldn\u2019t save mode \u00b7 names are 1 to 20 characters"), Kind::refusal },
        { "rename an unknown mode",
            [](Rig& rig) { rig.model->updateSkill(QStringLiteral("nope"), QStringLiteral("Nope"), 1); },
            QStringLiteral("Couldn\u2019t save mode \u00b7 names are 1 to 20 characters"), Kind::refusal },
        { "rename", [](Rig& rig) { rig.model->updateSkill(design, QStringLiteral("Craft"), 0x123456); },
            QStringLiteral("Saved Craft"), Kind::success },
        { "delete an unknown mode", [](Rig& rig) { rig.model->deleteSkill(QStringLiteral("nope")); },
            QStringLiteral("Keep at least one skill"), Kind::refusal },
        { "delete", [](Rig& rig) { rig.model->deleteSkill(design); }, QStringLiteral("Deleted Design"), Kind::success },
        { "backdate a running session without confirmed activity",
            [](Rig& rig) {
                // Backfill right after a start: no input has been recorded yet, so the move back
                // cannot be confirmed and the start stays where it was.
                rig.model->toggleForvale();
                rig.model->startWithBackfill(15);
            },
            QStringLiteral("Backfill skipped \u00b7 couldn't confirm ") + thisComputer + QStringLiteral(" was active"),
            Kind::refusal },
        { "backdate a running session",
            [](Rig& rig) {
                // Twenty minutes of input before the start and one after it confirm the five
                // minutes the start moves back.
                rig.work(20 * 60);
                rig.model->toggleForvale();
                rig.work(60);
                rig.model->startWithBackfill(5);
            },
            QStringLiteral("Moved the session start back 5 min"), Kind::success },
        { "backdated start without confirmed activity", [](Rig& rig) { rig.model->startWithBackfill(15); },
            QStringLiteral("Started now \u00b7 couldn't confirm 15 min of activity"), Kind::partial },
        { "log by hand", [](Rig& rig) { rig.model->quickLog(building, 45, QStringLiteral("notes")); },
            QStringLiteral("Logged 45 min manually (stays on ") + thisComputer + QStringLiteral(")"), Kind::success },
        { "log by hand for no mode", [](Rig& rig) { rig.model->quickLog(QStringLiteral("nope"), 45, QString()); },
            QStringLiteral("Couldn\u2019t log that time"), Kind::failure },
        { "erase", [](Rig& rig) { rig.model->eraseEverything(); }, QStringLiteral("All local Forvale data was erased"),
            Kind::success },
    };

    // A new Rig per case, built inside the loop, so each case starts from no data and no
    // preferences.
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.launch();
        c.act(rig);
        // Every row must leave a note; a row that leaves none fails here and stops before reading
        // it.
        const auto& note = rig.model->lastActionNote();
        ASSERT_TRUE(note.has_value());
        // An empty expected text marks the rows where the failure comes from storage: the note
        // must then be the tracker's own error, word for word.
        if (c.text.isEmpty()) {
            ASSERT_TRUE(rig.tracker().storageError().has_value());
            EXPECT_EQ(note->text, *rig.tracker().storageError());
            EXPECT_TRUE(note->text.startsWith(QStringLiteral("Couldn\u2019t save your hours")))
                << qPrintable(note->text);
        } else {
            EXPECT_EQ(note->text, c.text);
        }
        // The kind is checked apart from the text, as the same text may not carry the same kind in
        // another operation.
        EXPECT_EQ(note->kind, c.kind);
    }
}

// A note is cleared by the next operation that has nothing to report, not kept from an earlier
// one.
TEST(AppModel, OperationsWithNothingToSayLeaveNoNote)
{
    Rig rig;
    AppModel& model = rig.launch();
    // Adding selects the new skill and leaves a success note, which the following calls must
    // clear.
    model.addSkill(QStringLiteral("Reading"), 1);
    ASSERT_TRUE(model.lastActionNote());

    // An unknown id is ignored: the note goes and the selection stays on the skill just added.
    model.selectSkill(QStringLiteral("no such skill"), Origin::human);
    EXPECT_FALSE(model.lastActionNote());
    EXPECT_EQ(model.selectedSkillId(), QStringLiteral("reading"));

    // Zero minutes back is a plain start: running, and nothing to say.
    model.startWithBackfill(0);
    EXPECT_FALSE(model.lastActionNote());
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);

    // A stop of a session that was never worked in writes nothing the note would report.
    model.toggleForvale();
    EXPECT_FALSE(model.lastActionNote());
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
}

// A stop whose session cannot be written keeps the session running, so no hours are dropped, and
// shows no stop card.
TEST(AppModel, FailedStopKeepsTheSessionRunning)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    // A folder where the log file belongs; every write of the log fails until it is removed.
    Rig::blockFile(AppPaths::sessionsFile());
    model.toggleForvale();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    EXPECT_TRUE(rig.logOf(QStringLiteral("stopSummary")).isEmpty());

    // Once the log can be written again the same toggle stops it.
    QDir(AppPaths::sessionsFile()).removeRecursively();
    // The same toggle, with the log writable again, now stops and writes the one session.
    model.toggleForvale();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    EXPECT_EQ(rig.logged().size(), 1);
}

// A session started where nothing can be saved could never be stopped and would be lost at quit: with the data
// folder unusable, the error shows from launch and every start is refused until the folder works again.
TEST(AppModel, UnusableDataFolderRefusesEveryStartUntilItWorksAgain)
{
    // The rig is built first, since its constructor empties the support folder the test then
    // replaces by a file.
    Rig rig;
    const QString folder = AppPaths::supportDir();
    QDir(folder).removeRecursively();
    QFile file(folder);
    // A plain file at the folder's path, with owner read and write and read for the rest, so its
    // mode can be compared after launch.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions modeBefore = file.permissions();

    // The launch already finds the folder unusable and sets the storage error before any start.
    AppModel& model = rig.launch();
    ASSERT_TRUE(rig.tracker().storageError().has_value());
    EXPECT_TRUE(
        rig.tracker().storageError()->contains(QStringLiteral("a file stands where the Forvale folder belongs")))
        << rig.tracker().storageError()->toStdString();
    EXPECT_EQ(file.permissions(), modeBefore) << "the permission pass changes only a folder";

    // The three ways a user starts a session: the toggle, a backdated start and the global hot key
    // pressed on the fake backend.
    for (const auto& start : std::vector<std::pair<const char*, std::function<void()>>> {
             { "toggle", [&] { model.toggleForvale(); } },
             { "backfill", [&] { model.startWithBackfill(5); } },
             { "hot key", [&] { rig.hotKeyBackend.press(); } },
         }) {
        SCOPED_TRACE(start.first);
        start.second();
        // Each start is refused: the tracker stays idle and the note is the failure text of the
        // storage error.
        EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
        ASSERT_TRUE(model.lastActionNote().has_value());
        EXPECT_EQ(model.lastActionNote()->kind, Kind::failure);
        EXPECT_EQ(model.lastActionNote()->text, rig.tracker().storageError());
    }
    // No ceremony was played for any of the refused starts.
    EXPECT_TRUE(rig.logOf(QStringLiteral("ripple")).isEmpty());
    // Removing the file lets the tracker make the folder again on the next start.
    QFile::remove(folder);
    EXPECT_EQ(QFileInfo(folder).exists(), false);

    // Mended: the next start runs and is saved.
    model.toggleForvale();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    EXPECT_EQ(rig.tracker().storageError(), std::nullopt);
    // Two minutes of input, so the stop has a session to write and the count shows it reached the
    // log.
    rig.work(120);
    model.toggleForvale();
    EXPECT_EQ(rig.logged().size(), 1);
}

// A switch while running closes the session under the skill left and starts a new one at once
// under the skill picked.
TEST(AppModel, SwitchingMidSessionLogsTheTimeUnderTheSkillLeft)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(600);
    rig.clearLog();
    // The launch's and start's delayed steps are dropped so the check at the end sees only what
    // the switch queued.
    rig.delayed.clear();

    model.selectSkill(marketing, Origin::human);

    const SessionHistory logged = rig.logged();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].skillId(), building);
    // All 600 seconds of input go to the skill left, none to the new one.
    EXPECT_EQ(logged[0].activeSeconds(), 600);
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    EXPECT_EQ(rig.tracker().currentSkillId(), marketing);
    // The new session starts at the moment of the switch, not at the first session's start.
    EXPECT_EQ(rig.tracker().startedAt(), rig.clock.now());
    EXPECT_EQ(model.selectedSkillId(), marketing);
    EXPECT_EQ(rig.settings.lastUsedSkillId(), marketing);
    // Only the capsule moves; no card, no Shortcut, no ceremony. "auto.enabled" is off, so nothing is asked.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("notch.retag(marketing, flash=true)"),
            QStringLiteral("autoSkill.noteManualSkillChoice()"),
            QStringLiteral("retagToast.show(Build, #7a78ff, 600s)"),
        }));
    // A switch that succeeded has nothing to report: the toast stands in for a note.
    EXPECT_FALSE(model.lastActionNote());
    EXPECT_TRUE(rig.delayed.empty());
}

// A switch made by Auto mode still logs the old session but only moves the capsule: no toast and
// no report of a manual choice to Auto mode.
TEST(AppModel, SwitchMadeByAutoModeShowsNoToast)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(120);
    rig.clearLog();

    model.selectSkill(marketing, Origin::automatic);
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("notch.retag(marketing, flash=true)") }));
    EXPECT_EQ(rig.logged().size(), 1);
}

// Picking the skill already running neither closes the session nor logs anything.
TEST(AppModel, PickingTheRunningSkillAgainChangesNothing)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(60);
    rig.clearLog();

    model.selectSkill(building, Origin::human);
    EXPECT_TRUE(rig.log().isEmpty());
    EXPECT_TRUE(rig.logged().isEmpty());
}

// While idle a pick only moves the selection: one signal, the idle card retagged without a flash,
// and the choice kept as last used.
TEST(AppModel, PickingWhileIdleMovesTheIdleCard)
{
    Rig rig;
    AppModel& model = rig.launch();
    QSignalSpy selected(&model, &AppModel::selectedSkillIdChanged);
    model.selectSkill(design, Origin::human);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(rig.log(), QStringList({ QStringLiteral("notch.retag(product_design, flash=false)") }));
    EXPECT_EQ(rig.settings.lastUsedSkillId(), design);
}

// When the stop half of a switch cannot be written, the selection, the stored last-used skill and
// the running skill all stay on the skill before, and no toast shows.
TEST(AppModel, FailedSwitchPutsThePreviousSelectionBack)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    Rig::blockFile(AppPaths::sessionsFile());
    rig.clearLog();

    model.selectSkill(design, Origin::human);
    EXPECT_EQ(model.selectedSkillId(), building);
    EXPECT_EQ(rig.settings.lastUsedSkillId(), building);
    EXPECT_EQ(rig.tracker().currentSkillId(), building);
    EXPECT_TRUE(rig.logOf(QStringLiteral("retagToast")).isEmpty());
}

// The old session is written under the skill left, then the restart fails: the end matches a stop
// (Auto mode's overrides cleared, the stop Shortcut run, the idle card shown for the new
// selection) except that no stop card is shown.
TEST(AppModel, SwitchWhoseRestartFailsEndsLikeAStopWithoutItsCard)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(300);
    rig.clearLog();
    breakClockAfterNextStop(rig);

    model.selectSkill(design, Origin::human);
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    ASSERT_EQ(rig.logged().size(), 1);
    EXPECT_EQ(rig.logged()[0].skillId(), building);
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("note: Saved the previous session but couldn\u2019t start the new one"),
            QStringLiteral("autoSkill.clearSessionOverrides()"),
            QStringLiteral("shortcut(run Focus stop)"),
            QStringLiteral("notch.showIdlePrompt(product_design, skills=6, flash=false)"),
        }));
}

// A duplicate name is refused while idle, but the existing skill it names becomes the selection,
// and the catalogue stays at the defaults.
TEST(AppModel, AddingANameThatExistsSelectsThatSkillWhileIdle)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.selectSkill(marketing, Origin::human);
    // Case and accents do not make another name, and "building" counts as "build".
    model.addSkill(QStringLiteral("BÜILDING"), 0x123456);
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { QStringLiteral("Build already exists"), Kind::refusal }));
    EXPECT_EQ(model.selectedSkillId(), building);
    EXPECT_EQ(rig.settings.lastUsedSkillId(), building);
    EXPECT_EQ(model.skills(), Skill::defaults());

    // While a session runs the selection stays.
    model.toggleForvale();
    // "design" matches the existing skill named Design; with a session running, the refusal leaves
    // the selection alone.
    model.addSkill(QStringLiteral("design"), 0x123456);
    EXPECT_EQ(model.selectedSkillId(), building);
}

// A successful add grows the six defaults to seven, puts the new skill last, selects it and shows
// it on the idle card before the note.
TEST(AppModel, AddedSkillIsSelectedAndShownOnTheIdleCard)
{
    Rig rig;
    AppModel& model = rig.launch();
    QSignalSpy skills(&model, &AppModel::skillsChanged);
    model.addSkill(QStringLiteral("Reading"), 0x123456);
    EXPECT_EQ(skills.size(), 1);
    EXPECT_EQ(model.skills().size(), 7);
    EXPECT_EQ(model.skills().last().name(), QStringLiteral("Reading"));
    EXPECT_EQ(model.selectedSkillId(), QStringLiteral("reading"));
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("notch.showIdlePrompt(reading, skills=7, flash=false)"),
            QStringLiteral("note: Added Reading"),
        }));
}

// A rename may change only the capitalisation of the skill's own name; while idle it shows the
// idle card again for the current selection.
TEST(AppModel, RenamingTakesAnotherCapitalisationAndRetagsTheRunningCapsule)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.updateSkill(design, QStringLiteral("DESIGN"), 0xBF5AF2);
    EXPECT_EQ(rig.noteText(), QStringLiteral("Saved DESIGN"));
    EXPECT_EQ(model.skills()[1].name(), QStringLiteral("DESIGN"));
    EXPECT_EQ(rig.logOf(QStringLiteral("notch")),
        QStringList({ QStringLiteral("notch.showIdlePrompt(building, skills=6, flash=false)") }));

    model.toggleForvale();
    rig.clearLog();
    // Renaming the running skill retags the running capsule with a flash.
    model.updateSkill(building, QStringLiteral("Make"), 0x112233);
    EXPECT_EQ(rig.logOf(QStringLiteral("notch")), QStringList({ QStringLiteral("notch.retag(building, flash=true)") }));
}

// Deleting the skill of the running session writes the time so far under it and goes on in a new
// session under the first skill left.
TEST(AppModel, DeletingTheRunningSkillContinuesUnderTheFirstSkill)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(300);
    rig.clearLog();

    // Auto mode drops its rules for the deleted skill before the capsule moves to the next one.
    model.deleteSkill(building);

    const SessionHistory logged = rig.logged();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].skillId(), building);
    EXPECT_EQ(logged[0].activeSeconds(), 300);
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::running);
    EXPECT_EQ(rig.tracker().currentSkillId(), design);
    EXPECT_EQ(model.selectedSkillId(), design);
    // Six defaults less the one deleted leaves five.
    EXPECT_EQ(model.skills().size(), 5);
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.removeRules(building)"),
            QStringLiteral("notch.retag(product_design, flash=true)"),
            QStringLiteral("note: Deleted Build"),
        }));
}

// Deleting the selected skill while idle falls back to the first skill in the list and shows the
// idle card once.
TEST(AppModel, DeletingTheSelectedSkillWhileIdleSelectsTheFirst)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.selectSkill(marketing, Origin::human);
    model.deleteSkill(marketing);
    EXPECT_EQ(model.selectedSkillId(), building);
    EXPECT_EQ(rig.noteText(), QStringLiteral("Deleted Marketing"));
    EXPECT_EQ(rig.logOf(QStringLiteral("notch.showIdlePrompt")).size(), 1);
}

TEST(AppModel, DeletingTheLastSkillIsRefused)
{
    Rig rig;
    AppModel& model = rig.launch();
    // Deletes every default but the first, leaving one skill.
    for (const Skill& skill : Skill::defaults().mid(1))
        model.deleteSkill(skill.id());
    ASSERT_EQ(model.skills().size(), 1);
    // The last skill cannot go; the refusal leaves the list at one.
    model.deleteSkill(building);
    EXPECT_EQ(
        model.lastActionNote(), (AppModel::ActionNote { QStringLiteral("Keep at least one skill"), Kind::refusal }));
    EXPECT_EQ(model.skills().size(), 1);
}

// A folder in place of skills.json makes every catalogue edit fail to save, and a failed save
// changes nothing in memory either.
TEST(AppModel, CatalogueChangeThatCannotBeSavedSaysSo)
{
    Rig rig;
    AppModel& model = rig.launch();
    // The rig's launch has run, so only the catalogue's writes meet the blocked file.
    Rig::blockFile(AppPaths::skillsFile());
    // The note names what could not be saved, the file and why; the hours' storage error stays out of it.
    const auto expectSaveFailure = [&] {
        ASSERT_TRUE(model.lastActionNote().has_value());
        EXPECT_EQ(model.lastActionNote()->kind, Kind::failure);
        EXPECT_EQ(model.lastActionNote()->text,
            QStringLiteral("Couldn\u2019t save your modes (skills.json: Is a directory)"));
        // The catalogue's failure is reported in the note only; it is not the tracker's storage
        // error.
        EXPECT_FALSE(model.tracker().storageError());
    };

    model.addSkill(QStringLiteral("Reading"), 1);
    expectSaveFailure();
    model.updateSkill(design, QStringLiteral("Craft"), 1);
    expectSaveFailure();
    model.deleteSkill(design);
    expectSaveFailure();

    // Nothing changed in memory either.
    EXPECT_EQ(model.skills(), Skill::defaults());
    EXPECT_EQ(model.catalogue().skills(), Skill::defaults());
}

// The model's list follows the catalogue it shares, also for edits made straight on the catalogue.
TEST(AppModel, ItsSkillsFollowItsCatalogue)
{
    Rig rig;
    AppModel& model = rig.launch();
    QSignalSpy skillsChanged(&model, &AppModel::skillsChanged);

    // A change made straight to the catalogue, as a window holding it would, reaches the model's list.
    ASSERT_TRUE(model.catalogue().addCustom(model.tracker(), QStringLiteral("Reading"), 0x30D158));
    EXPECT_EQ(skillsChanged.size(), 1);
    EXPECT_EQ(model.skills(), model.catalogue().skills());
    EXPECT_EQ(model.catalogue().by(u"reading").name(), QStringLiteral("Reading"));
}

// A launch that could not read the user's skills falls back to the defaults, but an edit made once
// the folder works applies to the user's own list read from disk.
TEST(AppModel, AnEditAfterALaunchWithoutTheDataFolderAppliesToTheUsersOwnSkills)
{
    Rig rig;
    const QString folder = AppPaths::supportDir();
    {
        // Written before launch into the folder the rig made, a list unlike the defaults: a custom
        // skill before a built-in one.
        QFile skills(AppPaths::skillsFile());
        ASSERT_TRUE(skills.open(QIODevice::WriteOnly | QIODevice::Truncate));
        skills.write(R"([{"builtin":false,"hexRGB":16750346,"id":"writing","name":"Writing"},)"
                     R"({"builtin":true,"hexRGB":8026367,"id":"building","name":"Build"}])");
    }
    // Launched while a plain file stands where the data folder belongs: the built-in skills stand in.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    {
        // A plain file where the folder belongs, so the skills cannot be read at launch and cannot
        // be saved later.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    AppModel& model = rig.launch();
    EXPECT_EQ(model.skills(), Skill::defaults());

    model.addSkill(QStringLiteral("Reading"), 0x30D158);
    EXPECT_EQ(model.lastActionNote(),
        (AppModel::ActionNote {
            QStringLiteral("Couldn\u2019t save your modes (skills.json: Not a directory)"), Kind::failure }));

    // The folder is back: the edit applies to the user's own skills, which the panel then lists.
    ASSERT_TRUE(QFile::remove(folder));
    // The folder comes back with the user's skills.json in it.
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    model.addSkill(QStringLiteral("Reading"), 0x30D158);
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { QStringLiteral("Added Reading"), Kind::success }));
    QStringList ids;
    for (const Skill& skill : model.skills())
        ids.append(skill.id());
    // The user's two skills in their stored order, then the new one; none of the defaults that
    // stood in at launch is kept.
    EXPECT_EQ(ids, (QStringList { QStringLiteral("writing"), building, QStringLiteral("reading") }));
}

// Twenty minutes of input before a backdated start of fifteen cover it, so the start moves back
// with no note.
TEST(AppModel, BackdatedStartMovesTheStartBack)
{
    Rig rig;
    AppModel& model = rig.launch();
    rig.work(20 * 60);
    model.startWithBackfill(15);
    EXPECT_FALSE(model.lastActionNote());
    EXPECT_EQ(rig.tracker().startedAt(), rig.clock.now().addSecs(-15 * 60));
}

// Manual logs are clamped to between 1 and 960 minutes, and the note and the written session both
// use the clamped value.
TEST(AppModel, ManualLogClampsTheMinutes)
{
    Rig rig;
    AppModel& model = rig.launch();
    const QString thisComputer = Vocabulary::thisComputer();
    struct Case {
        int asked;
        int logged;
    };
    // Zero and negative become 1, 2000 becomes 960, and 960 itself is kept.
    for (const Case c : { Case { 0, 1 }, Case { -5, 1 }, Case { 2000, 960 }, Case { 960, 960 } }) {
        EXPECT_TRUE(model.quickLog(building, c.asked, QString()));
        EXPECT_EQ(
            rig.noteText(), QStringLiteral("Logged %1 min manually (stays on %2)").arg(c.logged).arg(thisComputer));
        EXPECT_EQ(rig.logged().last().activeSeconds(), c.logged * 60);
    }
    // A skill that does not exist is not logged and the call returns false.
    EXPECT_FALSE(model.quickLog(QStringLiteral("nope"), 10, QString()));
}

// Erase stops the session, removes every data file and every preference, restores the default
// skills, and leaves preferences on disk as in memory.
TEST(AppModel, EraseRemovesEveryDataFileAndEveryPreference)
{
    Rig rig;
    // Set before launch so the erase has a login offer and a goal to remove.
    rig.settings.setLoginAutoRegistered(true);
    rig.settings.setDailyGoalHours(6);
    AppModel& model = rig.launch();
    model.addSkill(QStringLiteral("Reading"), 1);
    model.quickLog(building, 30, QStringLiteral("note"));
    // A running session at the time of the erase, with two minutes of input in it.
    model.toggleForvale();
    rig.work(120);
    // Events the start and the work queued are delivered now, so their entries are cleared with
    // the log and not mixed with the erase's.
    test::processEvents();
    rig.clearLog();
    // Taken after the data was made so it counts only the erase's reloads, checked once events
    // have been processed.
    QSignalSpy reloads(&rig.tracker(), &TrackerCore::sessionsChanged);
    // What a crash in the middle of a rewrite leaves: a whole copy of the history under a temporary name.
    const QString leftover
        = AppPaths::supportDir() + QStringLiteral("/.sessions.jsonl.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp");
    // Copies of the log under names outside allDataFiles; the erase must remove them as well.
    ASSERT_TRUE(QFile::copy(AppPaths::sessionsFile(), leftover));
    // A copy of the log a launch kept while another program still wrote to it, and a damaged file set aside.
    const QString kept = AppPaths::supportDir() + QStringLiteral("/.sessions.jsonl.replaced-0-0F1E2D3C");
    ASSERT_TRUE(QFile::copy(AppPaths::sessionsFile(), kept));
    const QString setAside = AppPaths::keptNotesFile() + QStringLiteral(".unreadable-20260302T101500Z");
    ASSERT_TRUE(QFile::copy(AppPaths::sessionsFile(), setAside));

    // No error to report, so the call returns nothing.
    EXPECT_EQ(model.eraseEverything(), std::nullopt);

    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    for (const QString& file : AppPaths::allDataFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << qPrintable(file);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(setAside));
    // Nothing is written for the session that was running.
    EXPECT_TRUE(rig.logged().isEmpty());
    EXPECT_EQ(model.skills(), Skill::defaults());
    EXPECT_EQ(model.selectedSkillId(), building);
    // The welcome is due again on the next launch.
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("onboard.done")));
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("goal.dailyHours")));
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("skill.lastUsed")));
    // As on a first launch: the next one offers the login item again, and the catalogue's migration is marked by
    // its first save.
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("login.autoRegistered")));
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("skills.taxonomyMigrationVersion")));
    // On disk as in memory once the erase returns: no write of the preferences waits.
    EXPECT_FALSE(rig.settings.store().hasPendingWrite());
    // A second settings object on the same file reads what is on disk, not the first object's
    // memory.
    const AppSettings onDisk(rig.settings.store().filePath());
    EXPECT_FALSE(onDisk.store().contains(QStringLiteral("goal.dailyHours")));
    EXPECT_FALSE(onDisk.store().contains(QStringLiteral("skill.lastUsed")));
    EXPECT_FALSE(onDisk.store().contains(QStringLiteral("login.autoRegistered")));
    EXPECT_FALSE(onDisk.store().contains(QStringLiteral("skills.taxonomyMigrationVersion")));
    // Auto mode erases its own data and has its writes drained before it reloads defaults; no stop
    // Shortcut, card or ceremony shows for the session that was running.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.eraseAllData()"),
            QStringLiteral("autoSkill.drainPendingIO()"),
            QStringLiteral("autoSkill.refreshFromDefaults()"),
            QStringLiteral("notch.showIdlePrompt(building, skills=6, flash=false)"),
            QStringLiteral("note: All local Forvale data was erased"),
        }));
    // The sessions change is delivered through the event loop, so the spy is read after processing
    // events.
    test::processEvents();
    EXPECT_FALSE(reloads.isEmpty());
}

// With no login offer before the erase, none is written back after it.
TEST(AppModel, EraseWithoutALoginOfferWritesNoneBack)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.eraseEverything();
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("login.autoRegistered")));
}

// A removal that fails does not stop the erase: each failure is listed, then each file found still
// there.
TEST(AppModel, EraseReportsEveryFileItCouldNotRemove)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.quickLog(building, 30, QString());
    model.addSkill(QStringLiteral("Reading"), 1);
    // The rig's removal hook returns a permission error for these names and leaves the files in
    // place.
    rig.failingRemovals = { QStringLiteral("skills.json"), QStringLiteral("sessions.jsonl") };

    // Removal errors come first, then one "still exists" per file left, each group with
    // sessions.jsonl before skills.json.
    const QString expected = QStringLiteral("Some local data could not be erased: sessions.jsonl: Permission denied; "
                                            "skills.json: Permission denied; sessions.jsonl still exists; "
                                            "skills.json still exists");
    EXPECT_EQ(model.eraseEverything(), expected);
    // The returned text and the failure note are the same.
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { expected, Kind::failure }));
    // Every other step ran all the same.
    EXPECT_EQ(model.skills(), Skill::defaults());
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("onboard.done")));
}

// Preferences that could not be written are data the erase left: it says so, in the same words as for a file.
TEST(AppModel, EraseReportsPreferencesItCouldNotWrite)
{
    // A goal set before launch gives the erase a preference to remove.
    Rig rig;
    rig.settings.setDailyGoalHours(6);
    AppModel& model = rig.launch();
    // Flushed now, so the only write left is the erase's own.
    ASSERT_EQ(rig.settings.sync(), std::nullopt);
    // A folder where the file belongs: no write of it can succeed.
    const QString preferences = rig.settings.store().filePath();
    // A folder in place of the preferences file: the erase's write of the emptied preferences must
    // fail.
    ASSERT_TRUE(QFile::remove(preferences) && QDir().mkdir(preferences));

    const QString expected = QStringLiteral("Some local data could not be erased: Forvale.conf: Is a directory");
    EXPECT_EQ(model.eraseEverything(), expected);
    EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { expected, Kind::failure }));
    // The write stays pending and is retried once the file can be written.
    EXPECT_TRUE(rig.settings.store().hasPendingWrite()) << "written once the file can take it";
    // Removing the folder restores the path for the next rig.
    ASSERT_TRUE(QDir().rmdir(preferences));
}

// Before quitting the running session is written with no stop card; the hot key is released and
// the idle monitor stopped.
TEST(AppModel, PreparingForTerminationLogsTheSessionWithoutItsCards)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(300);
    rig.clearLog();

    model.prepareForTermination();
    EXPECT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    EXPECT_EQ(rig.logged().size(), 1);
    // The stop runs as usual (Auto mode's overrides cleared, the stop Shortcut, the capsule hidden
    // and a collapse ripple), then Auto mode's writes are drained before the process ends.
    EXPECT_EQ(rig.log(),
        QStringList({
            QStringLiteral("autoSkill.clearSessionOverrides()"),
            QStringLiteral("shortcut(run Focus stop)"),
            QStringLiteral("notch.hide()"),
            QStringLiteral("ripple.play(collapse, accent=#7a78ff, hexRGB=7a78ff, skillName=none)"),
            QStringLiteral("autoSkill.drainPendingIO()"),
        }));
    EXPECT_FALSE(model.hotKey().isRegistered());
    EXPECT_FALSE(rig.hotKeyBackend.hasKey());
    EXPECT_FALSE(model.idle().isStarted());
}

// Preferences written after a delay would be lost at quit, so preparing for termination writes
// them first.
TEST(AppModel, PreparingForTerminationWritesThePreferencesThatWaitForTheirDelay)
{
    Rig rig;
    AppModel& model = rig.launch();
    // Setting the project name leaves its write waiting for its delay.
    model.setProjectName(QStringLiteral("Written at the quit"));
    ASSERT_TRUE(rig.settings.store().hasPendingWrite());

    model.prepareForTermination();
    EXPECT_FALSE(rig.settings.store().hasPendingWrite());
    // Read back from the file, not from the object that set it.
    EXPECT_EQ(AppSettings(rig.settings.store().filePath()).projectName(), QStringLiteral("Written at the quit"));
}

// A second quit terminates again but does not repeat the shutdown: the session started in between
// is not written, and Auto mode is drained once.
TEST(AppModel, QuitRunsTheShutdownOnceAndTerminatesEveryTime)
{
    Rig rig;
    AppModel& model = rig.launch();
    model.toggleForvale();
    rig.work(60);
    model.quit();
    // A session started after the shutdown began is not stopped a second time.
    model.toggleForvale();
    rig.work(60);
    model.quit();
    EXPECT_EQ(rig.terminateCalls, 2);
    EXPECT_EQ(rig.logged().size(), 1);
    EXPECT_EQ(rig.logOf(QStringLiteral("autoSkill.drainPendingIO")).size(), 1);
}

// The stored project name is kept as set; the model's name trims spaces and tabs only and treats
// an empty result as no name.
TEST(AppModel, ProjectNameIsTrimmedOfSpacesAndTabsOnly)
{
    Rig rig;
    AppModel& model = rig.launch();
    EXPECT_EQ(model.projectName(), std::nullopt);
    struct Case {
        QString stored;
        std::optional<QString> name;
    };
    const std::vector<Case> cases {
        { QStringLiteral("  \t "), std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral(" \tForvale app  "), QStringLiteral("Forvale app") },
        { QStringLiteral("\nNotes\n"), QStringLiteral("\nNotes\n") },
    };
    for (const Case& c : cases) {
        model.setProjectName(c.stored);
        EXPECT_EQ(rig.settings.projectName(), c.stored);
        EXPECT_EQ(model.projectName(), c.name) << qPrintable(c.stored);
    }
}

// Marking the welcome done stores it and removes the stored stage of the welcome.
TEST(AppModel, WelcomeDoneIsStoredAndTheStageForgotten)
{
    Rig rig;
    rig.settings.setOnboardDone(false);
    // A stage left from a welcome that was not finished.
    rig.settings.store().setValue(QStringLiteral("onboard.stage"), 3);
    AppModel& model = rig.launch();
    EXPECT_TRUE(model.needsWelcome());
    model.markWelcomeDone();
    EXPECT_FALSE(model.needsWelcome());
    EXPECT_TRUE(rig.settings.isOnboardDone());
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("onboard.stage")));
}

// Preferences lost (set aside unreadable, or removed by hand) while the log is kept: the sessions in it were
// recorded after a welcome, so the launch counts the welcome done; a log without a session does not.
TEST(AppModel, ALogWithSessionsCountsTheWelcomeDoneWhenThePreferencesForgotIt)
{
    // Writes raw bytes as the log file, making the folder first since the rig's constructor
    // removed it.
    const auto writeLog = [](const QByteArray& bytes) {
        QDir().mkpath(AppPaths::supportDir());
        QFile file(AppPaths::sessionsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const struct {
        const char* name;
        std::function<void(Rig&)> makeLog;
        bool countsDone;
    } cases[] = {
        { "no log", [](Rig&) {}, false },
        { "an empty log", [&](Rig&) { writeLog({}); }, false },
        { "only unreadable lines", [&](Rig&) { writeLog("not a session\n{\"id\":1}\n"); }, false },
        { "sessions",
            [](Rig& rig) {
                AppModel& earlier = rig.launch();
                ASSERT_TRUE(earlier.quickLog(building, 30, QString()));
                rig.model.reset();
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.makeLog(rig);
        // The preferences go after the log is made, including the welcome done that the earlier
        // launch had stored.
        rig.settings.store().removeAll();
        AppModel& model = rig.launch();
        // Only a log with at least one readable session counts the welcome done, and the launch
        // stores that in the preferences.
        EXPECT_EQ(model.needsWelcome(), !c.countsDone);
        EXPECT_EQ(rig.settings.isOnboardDone(), c.countsDone);
        EXPECT_EQ(rig.settings.store().contains(QStringLiteral("onboard.done")), c.countsDone);
    }
}

// Refreshing the panel publishes how many minutes a backfill could cover, signalling when it
// changes, and whether the week's summary is ready.
TEST(AppModel, RefreshingThePanelPublishesTheBadgeAndTheCoverage)
{
    Rig rig;
    AppModel& model = rig.launch();
    rig.work(12 * 60);
    QSignalSpy coverage(&model, &AppModel::backfillCoverageMinutesChanged);
    model.refreshPanelState();
    // Twelve minutes of input with nothing logged yet: twelve minutes can be backdated.
    EXPECT_EQ(model.backfillCoverageMinutes(), 12);
    EXPECT_EQ(coverage.size(), 1);
    EXPECT_FALSE(model.wrappedReady());

    // Two sessions logged by hand: the minutes they hold are not offered again, only those worked after them.
    model.quickLog(building, 30, QString());
    model.quickLog(building, 30, QString());
    model.refreshPanelState();
    EXPECT_EQ(model.backfillCoverageMinutes(), 0);
    rig.work(7 * 60);
    model.refreshPanelState();
    EXPECT_EQ(model.backfillCoverageMinutes(), 7);

    // A week later.
    rig.clock.advance(7 * 24 * 3600);
    model.refreshPanelState();
    EXPECT_TRUE(model.wrappedReady());
}

// With the panel open, a backfill leaves only the chips that still fit, and one that would reach into the last
// logged session is refused for that reason, though the computer was in use all along.
TEST(AppModel, ABackfillLeavesOnlyWhatStillFitsAndSaysWhyItRefuses)
{
    // A backfill lowers the coverage the panel shows, and one that would reach into a logged
    // session is refused for that reason, not for lack of activity.
    Rig rig;
    AppModel& model = rig.launch();
    rig.work(40 * 60);
    // Forty minutes worked, then a half-hour entry, then twenty more: only those last twenty lie
    // after the log.
    ASSERT_TRUE(model.quickLog(building, 30, QString()));
    rig.work(20 * 60);
    model.toggleForvale();
    ASSERT_EQ(rig.tracker().state(), TrackerCore::State::running);
    model.refreshPanelState();
    EXPECT_EQ(model.backfillCoverageMinutes(), 20);

    // The start moves 10 minutes back, leaving 20 − 10 = 10 minutes before it that a further
    // backfill could cover.
    model.startWithBackfill(10);
    ASSERT_EQ(model.lastActionNote()->text, QStringLiteral("Moved the session start back 10 min"));
    EXPECT_EQ(model.backfillCoverageMinutes(), 10) << "the 15m chip no longer fits";

    // Kept to show the refused backfill leaves the start where it was.
    const QDateTime started = *rig.tracker().startedAt();
    // From a start already 10 minutes back, 15 more would reach into the logged half hour, which
    // only 10 minutes separate from it.
    model.startWithBackfill(15);
    EXPECT_EQ(model.lastActionNote()->text,
        QStringLiteral("Backfill skipped \u00b7 it would overlap a session already in your log"));
    EXPECT_EQ(model.lastActionNote()->kind, AppModel::NoteKind::refusal);
    EXPECT_EQ(*rig.tracker().startedAt(), started);

    // Idle, a backdated start that would reach into the log starts now and says why.
    model.toggleForvale();
    ASSERT_EQ(rig.tracker().state(), TrackerCore::State::idle);
    rig.work(5 * 60);
    // Five minutes after that stop, ten back would overlap it: the session starts now and the note
    // gives the reason as a partial outcome.
    model.startWithBackfill(10);
    EXPECT_EQ(model.lastActionNote()->text,
        QStringLiteral("Started now \u00b7 10 min back would overlap a session already in your log"));
    EXPECT_EQ(model.lastActionNote()->kind, AppModel::NoteKind::partial);
}
