/*
 * Exercises DashboardController over a real TrackerCore, AppSettings and SkillCatalogue, driven by
 * a FakeClock. The session log is written straight to disk through AppPaths, so another writer can
 * be imitated. The first tests cover the stat tiles, the daily goal, the hour wall and the
 * running-session chip. Later tests cover when the controller rereads the history: on load, on
 * tracker state changes, on announced changes, and at day boundaries and stale instants. The last
 * group gives the controller a job runner that the test drains by hand, or a thread pool. They
 * check that figures computed off the main thread always match a fresh sum of the tracker's
 * history and are never replaced by an older one.
 */
#include "dashboard/DashboardController.h"

#include "dashboard/DashPalette.h"
#include "kit/DarkUI.h"
#include "kit/Color.h"
#include "platform/MainThread.h"
#include "tracking/SkillCatalogue.h"
#include "tracking/DailyGoal.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Wednesday 4 March 2026, 18:00 local time.
const QDateTime evening(QDate(2026, 3, 4), QTime(18, 0));

// The session ends at `end` and starts `seconds` before it, with an empty note and a fresh id.
Session session(
    const QString& skillId, const QDateTime& end, qint64 seconds, const QString& source = Session::sourceMacApp)
{
    return Session(QUuid::createUuid(), skillId, end.addSecs(-seconds), end, seconds, QString(), source);
}

// Builds one encoded line per session, each ended by a newline, in list order, the same shape as
// the log file.
QByteArray logOf(const QList<Session>& sessions)
{
    QByteArray bytes;
    for (const Session& s : sessions)
        bytes += *TrackerJson::encode(s) + '\n';
    return bytes;
}

void writeLog(const QByteArray& bytes)
{
    // Creates the support folder first, so writing the whole log has somewhere to land. The helper
    // fails the test unless `writeProtected` reports nothing.
    QDir().mkpath(AppPaths::supportDir());
    ASSERT_FALSE(AppPaths::writeProtected(bytes, AppPaths::sessionsFile()));
}

void appendToLog(const QByteArray& bytes)
{
    // Opening in append mode keeps the existing lines. The tracker is bypassed, so nothing
    // announces the new line.
    QFile file(AppPaths::sessionsFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

// The tracker and a dashboard controller over it, at a moment the test chooses.
struct Dashboard {
    explicit Dashboard(const QDateTime& now = evening)
        : clock(now)
    {
        // Runs after every member is built, so the catalogue can read the finished tracker.
        catalogue.load(tracker);
    }
    test::FakeClock clock;
    AppSettings settings;
    // The members are declared in dependency order. The tracker takes the clock and settings, and
    // the controller, declared last, takes all of them.
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    QString selected = u"design"_s;
    // The lambda reads `selected` on each call, so a test can change the selected skill later.
    DashboardController controller { { tracker, settings, clock, catalogue, [this] { return selected; } } };

    QString skillOfCatalogue(qsizetype i) const { return catalogue.skills().at(i).id(); }
};

} // namespace

TEST(DashboardController, EmptyHistoryInvitesOnEveryTileAndLightsNoDot)
{
    Dashboard d;
    d.controller.load();
    const auto tiles = d.controller.statBlocks();
    const char* titles[] = { "Today", "This week", "All time" };
    const char* contexts[] = { "of 2 h goal", "of 14 h", "next milestone 10 h" };
    const char* invitations[] = { "2 h goal \u00B7 a session starts the bar",
        "14 h goal \u00B7 a session starts the bar", "Your first dot lights at 1 h" };
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].title, QString::fromUtf8(titles[i]));
        EXPECT_EQ(tiles[i].context, QString::fromUtf8(contexts[i]));
        EXPECT_EQ(tiles[i].invitation, QString::fromUtf8(invitations[i]));
        EXPECT_EQ(tiles[i].hours, 0);
        EXPECT_EQ(tiles[i].fraction, 0);
        EXPECT_FALSE(tiles[i].showsFigures());
    }
    EXPECT_EQ(tiles[0].accent, DashPalette::pink);
    EXPECT_EQ(tiles[1].accent, DarkUI::accent());
    EXPECT_EQ(tiles[2].accent, DashPalette::sky);

    const HourWallState wall = d.controller.hourWall();
    EXPECT_EQ(wall.dotCount, 0);
    EXPECT_EQ(wall.partialFraction, 0);
    EXPECT_EQ(wall.partialColor, DarkUI::accent());
    EXPECT_TRUE(d.controller.figures().recentRuns.isEmpty());
    EXPECT_EQ(d.controller.figures().sessionCount, 0);
    // Totals list every catalogue skill even when none of them has any time.
    EXPECT_EQ(d.controller.figures().skillTotals.size(), d.catalogue.skills().size());
}

TEST(DashboardController, ThirtyMinutesTodayFillsTheTilesAndHalfTheFirstDot)
{
    Dashboard d;
    const QString skill = d.skillOfCatalogue(1);
    // A session from 16:30 to 17:00 on the same day: 0.5 h counts toward today, this week and all
    // time alike.
    writeLog(logOf({ session(skill, evening.addSecs(-3600), 1800) }));
    d.controller.load();
    const auto tiles = d.controller.statBlocks();
    // 0.5 h of the 2 h daily goal is 0.25, of the 14 h week is 0.5/14, and of the 10 h first
    // milestone is 0.05.
    EXPECT_DOUBLE_EQ(tiles[0].fraction, 0.25);
    EXPECT_DOUBLE_EQ(tiles[1].fraction, 0.5 / 14);
    EXPECT_DOUBLE_EQ(tiles[2].fraction, 0.05);
    for (const StatBlockState& tile : tiles)
        EXPECT_DOUBLE_EQ(tile.hours, 0.5);

    const HourWallState wall = d.controller.hourWall();
    EXPECT_EQ(wall.dotCount, 0);
    EXPECT_DOUBLE_EQ(wall.partialFraction, 0.5);
    EXPECT_EQ(wall.partialColor, colorFromHexRGB(d.catalogue.skills().at(1).hexRGB()));
    EXPECT_EQ(d.controller.figures().loggedSeconds, 1800);
    ASSERT_EQ(d.controller.figures().recentRuns.size(), 1);
    EXPECT_EQ(d.controller.figures().recentRuns.first().skillId, skill);
}

TEST(DashboardController, DailyGoalComesFromThePreferenceWithinBounds)
{
    struct Case {
        std::optional<double> stored;
        const char* today;
        const char* week;
        double fraction; // of an hour today
    };
    // Unset, zero and negative goals fall back to 2 h. A goal of 30 is held to 24 h. The week is
    // always seven days of the goal, for example 1.5 × 7 = 10.5. One hour logged today against 1.5
    // h gives 1/1.5.
    const Case cases[] = {
        { std::nullopt, "of 2 h goal", "of 14 h", 0.5 },
        { 0, "of 2 h goal", "of 14 h", 0.5 },
        { -3, "of 2 h goal", "of 14 h", 0.5 },
        { 30, "of 24 h goal", "of 168 h", 1.0 / 24 },
        { 1.5, "of 1.5 h goal", "of 10.5 h", 1 / 1.5 },
    };
    for (const Case& c : cases) {
        Dashboard d;
        writeLog(logOf({ session(d.skillOfCatalogue(0), evening.addSecs(-60), 3600) }));
        // Only cases with a stored value touch the settings; the others read the default.
        if (c.stored)
            d.settings.setDailyGoalHours(*c.stored);
        d.controller.load();
        const auto tiles = d.controller.statBlocks();
        EXPECT_EQ(tiles[0].context, QString::fromUtf8(c.today)) << c.today;
        EXPECT_EQ(tiles[1].context, QString::fromUtf8(c.week)) << c.week;
        EXPECT_DOUBLE_EQ(tiles[0].fraction, c.fraction) << c.today;
    }

    // A goal changed in Settings shows without a read of the log.
    Dashboard d;
    d.controller.load();
    // The spy starts after load, so it counts only the emission caused by the goal change.
    QSignalSpy figures(&d.controller, &DashboardController::figuresChanged);
    d.settings.setDailyGoalHours(3);
    EXPECT_EQ(figures.count(), 1);
    EXPECT_EQ(d.controller.statBlocks()[0].context, u"of 3 h goal"_s);
}

TEST(DashboardController, MilestoneStopsAtTheTopRungAndTheWallKeepsTheNewestDots)
{
    Dashboard d;
    QList<Session> sessions;
    // 10,010 hours in sessions of a week each, the last hours in another skill.
    QDateTime end = evening.addDays(-3000);
    for (int i = 0; i < 60; ++i) {
        // Sixty week-long sessions, each starting 8 days after the last, so none overlap. Only the
        // 60th uses skill 2.
        sessions.append(session(d.skillOfCatalogue(i == 59 ? 2 : 0), end, 168 * 3600));
        end = end.addDays(8);
    }
    // The final session is 99.5 h in skill 1. It adds 99 whole dots and leaves a half dot, so
    // dotCount is 60 × 168 + 99.
    sessions.append(session(d.skillOfCatalogue(1), evening.addSecs(-7200), 100 * 3600 - 1800));
    writeLog(logOf(sessions));
    d.controller.load();
    const auto tiles = d.controller.statBlocks();
    EXPECT_EQ(tiles[2].context, u"next milestone 10000 h"_s);
    EXPECT_GE(tiles[2].fraction, 1);

    const HourWallState wall = d.controller.hourWall();
    EXPECT_EQ(wall.dotCount, 60 * 168 + 99);
    ASSERT_EQ(wall.newestDots.size(), HourWallState::capacity);
    EXPECT_EQ(wall.newestDots.last().skillId, d.skillOfCatalogue(1));
    // Both ends of the newest-dots window belong to the final session's skill, not to the skill-2
    // week before it.
    EXPECT_EQ(wall.newestDots.first().skillId, d.skillOfCatalogue(1));
    EXPECT_DOUBLE_EQ(wall.partialFraction, 0.5);
}

TEST(DashboardController, ReadsTheHistoryOnlyOnLoadStateChangesAndSessionsChanged)
{
    Dashboard d;
    const QString skill = d.skillOfCatalogue(0);
    writeLog(logOf({ session(skill, evening.addSecs(-4000), 600) }));
    d.controller.load();
    EXPECT_EQ(d.controller.figures().sessionCount, 1);

    // Another writer's line: nothing reads it until something says the log changed.
    appendToLog(logOf({ session(skill, evening.addSecs(-60), 600) }));
    // Neither `tick` nor `recompute` rereads the file, so the appended line stays uncounted.
    d.controller.tick();
    d.controller.recompute();
    EXPECT_EQ(d.controller.figures().sessionCount, 1);
    // This announcement is taken in at once: the count is 2 without processing events.
    d.tracker.announceSessionsChanged();
    EXPECT_EQ(d.controller.figures().sessionCount, 2);

    // A session typed in elsewhere is announced on a later turn and shows without reopening.
    ASSERT_TRUE(d.tracker.logManual(skill, 25, QString()));
    // The manual entry is announced on a later event-loop turn, so events must be processed before
    // the count reaches 3.
    test::processEvents();
    EXPECT_EQ(d.controller.figures().sessionCount, 3);
    EXPECT_TRUE(d.controller.figures().recentRuns.first().allManual);

    // A stopped session is read when the tracker goes idle.
    ASSERT_TRUE(d.tracker.start(d.catalogue.skills().first(), 0));
    d.clock.advance(900);
    // Stopping returns the tracker to idle, and that state change rereads the history with the new
    // session in it.
    ASSERT_TRUE(d.tracker.stop());
    EXPECT_EQ(d.controller.figures().sessionCount, 4);
}

TEST(DashboardController, TicksOnlyWhileASessionRunsOrIsPausedAndMovesOnlyTheLivePart)
{
    Dashboard d;
    const QString skill = d.skillOfCatalogue(0);
    // 50 minutes past the last whole hour.
    writeLog(logOf({ session(skill, evening.addSecs(-7200), 3600 + 3000) }));
    d.controller.load();
    EXPECT_FALSE(d.controller.isTicking());
    EXPECT_NEAR(d.controller.hourWall().partialFraction, 3000.0 / 3600, 1e-12);

    d.selected = d.skillOfCatalogue(2);
    ASSERT_TRUE(d.tracker.start(d.catalogue.skills().at(2), 0));
    EXPECT_TRUE(d.controller.isTicking());
    EXPECT_FALSE(d.controller.isIdle());

    QSignalSpy figures(&d.controller, &DashboardController::figuresChanged);
    QSignalSpy live(&d.controller, &DashboardController::liveChanged);
    d.clock.advance(300);
    // The tick moves only the live part: `liveChanged` fires and `figuresChanged` does not. The
    // partial reaches (3000 + 300)/3600.
    d.controller.tick();
    EXPECT_EQ(figures.count(), 0);
    EXPECT_EQ(live.count(), 1);
    EXPECT_NEAR(d.controller.hourWall().partialFraction, 3300.0 / 3600, 1e-12);
    EXPECT_EQ(d.controller.hourWall().partialColor, colorFromHexRGB(d.catalogue.skills().at(2).hexRGB()));
    EXPECT_EQ(d.controller.chip().skill, d.catalogue.skills().at(2));
    EXPECT_EQ(d.controller.chip().elapsed, u"5 min"_s);
    EXPECT_FALSE(d.controller.chip().paused);

    // Twenty minutes into the session: past the hour, yet no new dot before the session is saved.
    d.clock.advance(900);
    EXPECT_DOUBLE_EQ(d.controller.hourWall().partialFraction, 0.999);
    EXPECT_EQ(d.controller.hourWall().dotCount, 1);

    // Paused, the active time still counts.
    d.tracker.pause(d.clock.now());
    EXPECT_TRUE(d.controller.isTicking());
    EXPECT_TRUE(d.controller.chip().paused);
    EXPECT_EQ(d.controller.chip().elapsed, u"20 min"_s);

    // After the stop, the saved total is 7800 s, so two dots. The partial takes the colour of the
    // stopped session's skill.
    ASSERT_TRUE(d.tracker.stop());
    EXPECT_FALSE(d.controller.isTicking());
    EXPECT_EQ(d.controller.hourWall().dotCount, 2);
    EXPECT_EQ(d.controller.hourWall().partialColor, colorFromHexRGB(d.catalogue.skills().at(2).hexRGB()));
}

TEST(DashboardController, AWindowLeftOpenPastMidnightShowsTheNewDay)
{
    // Saturday 7 March 2026 (weeks start on Sunday or Monday, so Sunday's midnight is a new day and perhaps a
    // new week), half a minute before midnight.
    const QDateTime late(QDate(2026, 3, 7), QTime(23, 59, 30));
    Dashboard d(late);
    const QString skill = d.skillOfCatalogue(0);
    // The session ends at 23:49:30, so its whole hour counts today, and the stale instant is the
    // coming midnight.
    writeLog(logOf({ session(skill, late.addSecs(-600), 3600) }));
    d.controller.load();
    EXPECT_DOUBLE_EQ(d.controller.figures().todayHours, 1);
    EXPECT_EQ(d.controller.staleAt(), QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
    EXPECT_TRUE(d.controller.isWaitingForBoundary());

    // Another writer's line, which nothing announced.
    appendToLog(logOf({ session(skill, late.addSecs(-30), 60) }));

    // A check that comes early changes nothing.
    d.clock.advance(20);
    // At 23:59:50 the stale instant has not come, so nothing is recomputed, even though the file
    // holds a new line.
    d.controller.refreshIfStale();
    EXPECT_DOUBLE_EQ(d.controller.figures().todayHours, 1);
    EXPECT_EQ(d.controller.figures().sessionCount, 1);

    d.clock.advance(20);
    QSignalSpy figures(&d.controller, &DashboardController::figuresChanged);
    // At 00:00:10 the refresh rereads the history. Today is 0 h, the day is the 8th, and all time
    // gains the appended minute: 1 + 1/60 h.
    d.controller.refreshIfStale();
    EXPECT_EQ(figures.count(), 1);
    EXPECT_DOUBLE_EQ(d.controller.figures().todayHours, 0);
    EXPECT_EQ(d.controller.figures().day, QDate(2026, 3, 8));
    // The new day sums the history as the tracker holds it now, the other writer's line with it.
    EXPECT_EQ(d.controller.figures().sessionCount, 2);
    EXPECT_DOUBLE_EQ(d.controller.figures().allTimeHours, 1 + 1.0 / 60);
    EXPECT_EQ(d.controller.staleAt(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
}

TEST(DashboardController, SessionDatedAheadOfTheClockCountsOnceTheClockReachesIt)
{
    Dashboard d;
    const QString skill = d.skillOfCatalogue(0);
    // Starts an hour from now: left out of every total until five minutes before its start.
    const QDateTime start = evening.addSecs(3600);
    // The second session runs from evening + 3600 to evening + 4800. It is counted in
    // `sessionCount` but not in `loggedSeconds`.
    writeLog(logOf({ session(skill, evening.addSecs(-60), 600), session(skill, start.addSecs(1200), 1200) }));
    d.controller.load();
    EXPECT_EQ(d.controller.figures().loggedSeconds, 600);
    EXPECT_EQ(d.controller.figures().sessionCount, 2);
    // The stale instant is five minutes before the future session starts.
    EXPECT_EQ(d.controller.staleAt(), start.addSecs(-300));

    d.clock.set(start.addSecs(-300));
    d.controller.refreshIfStale();
    EXPECT_EQ(d.controller.figures().loggedSeconds, 1800);
    // Once the future session is counted, 600 + 1200 s, the next stale instant is midnight.
    EXPECT_EQ(d.controller.staleAt(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
}

TEST(DashboardController, ABoundaryFarAheadIsCheckedAgainWithinAQuarterHour)
{
    Dashboard d(QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
    d.controller.load();
    EXPECT_TRUE(d.controller.isWaitingForBoundary());
    // Midnight is 16 h away at 08:00, but the wait is held to `longestBoundaryWait`, so a check
    // comes sooner.
    EXPECT_LE(d.controller.boundaryWait(), std::chrono::milliseconds(DashboardController::longestBoundaryWait));

    // A machine that slept through midnight: the next check finds the new day.
    d.clock.set(QDateTime(QDate(2026, 3, 5), QTime(7, 0)));
    // Jumping the clock past midnight, as after sleep, is caught by the next refresh.
    d.controller.refreshIfStale();
    EXPECT_EQ(d.controller.figures().day, QDate(2026, 3, 5));
}

TEST(DashboardController, WarningIsTheStorageErrorBeforeTheDataWarning)
{
    Dashboard d;
    // The trailing unparseable line makes the tracker raise a data warning after load.
    writeLog(logOf({ session(d.skillOfCatalogue(0), evening.addSecs(-60), 600) }) + "not a session\n");
    QSignalSpy warnings(&d.controller, &DashboardController::warningChanged);
    d.controller.load();
    ASSERT_TRUE(d.tracker.dataWarning());
    EXPECT_EQ(d.controller.warning(), d.tracker.dataWarning());
    EXPECT_GE(warnings.count(), 1);

    // The data folder becomes a file: every save fails, and that is what the dashboard says.
    const QString folder = AppPaths::supportDir();
    // Replacing the support folder with a plain file makes the folder check fail, which sets a
    // storage error.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(d.tracker.checkDataFolder());
    ASSERT_TRUE(d.tracker.storageError());
    // With both present, the controller shows the storage error.
    EXPECT_EQ(d.controller.warning(), d.tracker.storageError());
}

namespace {

// Sums of the whole history wait here until the test runs them, as a thread of their own would take them up.
struct Sums {
    // Jobs the controller hands to its runner are held here until `run`.
    std::deque<std::function<void()>> waiting;
    // Runs them in the order they came, or the newest first, and lets their results come back in that order.
    void run(bool newestFirst = false)
    {
        while (!waiting.empty()) {
            // The job is moved out before it is popped. A job queued while another runs is also
            // drained by the same loop.
            std::function<void()> sum = newestFirst ? std::move(waiting.back()) : std::move(waiting.front());
            newestFirst ? waiting.pop_back() : waiting.pop_front();
            sum();
        }
        // Processing events afterwards delivers the results the jobs posted back to the
        // controller.
        test::processEvents();
    }
};

// A dashboard that sums the whole history off the main thread, and the figures a fresh sum of the tracker's history
// gives.
struct BackgroundDashboard {
    BackgroundDashboard()
        : clock(evening)
    {
        catalogue.load(tracker);
    }
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    Sums sums;
    // The newest eight sessions summed apart from the settled ones.
    DashboardController controller { { tracker, settings, clock, catalogue, [] { return QString(); }, {},
        [this](std::function<void()> sum) { sums.waiting.push_back(std::move(sum)); }, 8 } };

    DashboardFigures fresh()
    {
        // The reference figures: a full synchronous sum of everything the tracker holds now, at
        // the clock's current time.
        return DashboardFigures::compute(tracker.allSessions().sessions(), clock.now(), LocaleCalendar(),
            settings.dailyGoalHours(), catalogue.skills());
    }
    const Skill& skill(qsizetype i) const { return catalogue.skills().at(i); }
    // Another program's line, and the change it announces.
    void othersAppend(const Session& session)
    {
        appendToLog(logOf({ session }));
        // The append is announced through `notifySessionsChanged`, and events are then processed
        // so the controller handles it.
        tracker.notifySessionsChanged();
        test::processEvents();
    }
    void stopAfter(qint64 seconds)
    {
        ASSERT_TRUE(tracker.start(skill(1), 0));
        clock.advance(seconds);
        ASSERT_TRUE(tracker.stop());
        test::processEvents();
    }
};

// Forty sessions ending from two days to two hours before the evening, in two skills, some back to back.
QList<Session> twoDays(const BackgroundDashboard& d)
{
    QList<Session> sessions;
    // Sessions run from i = 39, ending about 45 h earlier, to i = 0, ending 2 h earlier. The `(i %
    // 3) * 2500` term puts the log out of end-time order: i = 3 ends at −19200 s, after i = 2 at
    // −20200 s.
    for (int i = 39; i >= 0; --i)
        sessions.append(
            session(d.skill(i % 5 == 0 ? 1 : 0).id(), evening.addSecs(-7200 - i * 4000 - (i % 3) * 2500), 1400));
    return sessions;
}

} // namespace

TEST(DashboardController, FiguresAfterEveryChangeAreAFreshSumOfTheHistory)
{
    BackgroundDashboard d;
    const QList<Session> logged = twoDays(d);
    writeLog(logOf(logged));
    d.controller.load();
    ASSERT_EQ(d.controller.figures(), d.fresh());
    const QString skill = d.skill(0).id();
    const QDateTime tomorrow = evening.addDays(1);

    struct Change {
        const char* name;
        std::function<void()> make;
        // `summedAfresh` means one background sum is queued. `figuresMove` means `figuresChanged`
        // fired at least once.
        bool summedAfresh; // else taken in by its own sessions, or nothing to take in
        bool figuresMove;
    };
    const Change changes[] = {
        { "another program appends after every session",
            [&] { d.othersAppend(session(skill, evening.addSecs(-600), 300)); }, false, true },
        { "a stop", [&] { d.stopAfter(900); }, false, true },
        { "a session typed in",
            [&] {
                ASSERT_TRUE(d.tracker.logManual(skill, 25, QString()));
                test::processEvents();
            },
            false, true },
        { "a note written into a line",
            [&] {
                // Index 30 is i = 9, ending 12 h earlier. A note changes no figure, so nothing is
                // emitted.
                ASSERT_TRUE(d.tracker.updateNote(logged.at(30).id(), u"noted"_s));
                test::processEvents();
            },
            false, false },
        { "another program's line among the newest",
            [&] { d.othersAppend(session(skill, evening.addSecs(-7200 - 3 * 4000 - 60), 2000)); }, false, true },
        { "another program's line among the settled sessions",
            [&] { d.othersAppend(session(skill, evening.addDays(-1), 2000)); }, true, true },
        { "another program appends again", [&] { d.othersAppend(session(skill, d.clock.now(), 60)); }, false, true },
        { "one of the newest removed",
            [&] {
                // Index 38 is i = 1, among the newest eight, so it is taken in without a full sum.
                ASSERT_TRUE(d.tracker.deleteSession(logged.at(38).id()));
                test::processEvents();
            },
            false, true },
        { "an older one removed",
            [&] {
                // Index 10 is i = 29, among the settled sessions, so its removal queues a
                // whole-history sum.
                ASSERT_TRUE(d.tracker.deleteSession(logged.at(10).id()));
                test::processEvents();
            },
            true, true },
        { "another program's session dated tomorrow", [&] { d.othersAppend(session(skill, tomorrow, 600)); }, false,
            true },
        { "a stop among later sessions", [&] { d.stopAfter(1200); }, false, true },
        { "the log written afresh by another program",
            [&] {
                // Dropping the ten oldest lines changes the settled part, so a full sum is needed.
                writeLog(logOf(logged.mid(10)));
                d.tracker.notifySessionsChanged();
                test::processEvents();
            },
            true, true },
        { "a skill with time removed from the catalogue",
            [&] {
                ASSERT_TRUE(d.catalogue.remove(d.tracker, d.skill(1).id()));
                d.controller.recompute();
            },
            false, true },
        { "a new daily goal", [&] { d.settings.setDailyGoalHours(3.5); }, false, true },
        { "midnight",
            [&] {
                d.clock.set(QDateTime(tomorrow.date(), QTime(0, 0, 30)));
                d.controller.refreshIfStale();
            },
            true, true },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const DashboardFigures before = d.controller.figures();
        QSignalSpy told(&d.controller, &DashboardController::figuresChanged);
        change.make();
        // Checked before draining: the change either queued exactly one sum or none.
        ASSERT_EQ(d.sums.waiting.size(), change.summedAfresh ? 1U : 0U);
        // The figures shown stay until the sum is back.
        if (change.summedAfresh)
            EXPECT_EQ(d.controller.figures(), before);
        d.sums.run();
        EXPECT_TRUE(d.controller.isSettled());
        EXPECT_EQ(d.controller.figures(), d.fresh());
        EXPECT_EQ(told.count() > 0, change.figuresMove);
    }
}

TEST(DashboardController, ASumBackLateNeverShowsAnOlderHistory)
{
    const auto loaded = [](BackgroundDashboard& d) {
        writeLog(logOf(twoDays(d)));
        d.controller.load();
    };
    // Another program's line among the settled sessions, which are summed again whole.
    const auto among = [](BackgroundDashboard& d, int daysBack) {
        // Four or more days back lands among the settled sessions. The duration varies with
        // `daysBack`, so each call adds a distinct line.
        d.othersAppend(session(d.skill(0).id(), evening.addDays(-daysBack - 4), 1000 + daysBack));
    };

    {
        SCOPED_TRACE("a stop while a sum is out is taken in once it is back");
        BackgroundDashboard d;
        loaded(d);
        const DashboardFigures shown = d.controller.figures();
        among(d, 1);
        d.stopAfter(600);
        // A stop while a sum is out leaves the shown figures alone; the stop is taken in once the
        // sum returns.
        EXPECT_EQ(d.controller.figures(), shown);
        EXPECT_EQ(d.sums.waiting.size(), 1U);
        d.sums.run();
        EXPECT_TRUE(d.sums.waiting.empty());
        EXPECT_EQ(d.controller.figures(), d.fresh());
    }
    {
        SCOPED_TRACE("the window shown again while a sum is out");
        BackgroundDashboard d;
        loaded(d);
        among(d, 1);
        appendToLog(logOf({ session(d.skill(1).id(), evening.addSecs(-60), 60) }));
        // A reload computes the figures on the spot, so they already match a fresh sum. The older
        // sum returning afterwards must be ignored.
        d.controller.load();
        const DashboardFigures shown = d.controller.figures();
        EXPECT_EQ(shown, d.fresh());
        d.sums.run();
        EXPECT_EQ(d.controller.figures(), shown);
    }
    {
        SCOPED_TRACE("two sums out, the newer back first");
        BackgroundDashboard d;
        loaded(d);
        among(d, 1);
        d.controller.load();
        among(d, 2);
        ASSERT_EQ(d.sums.waiting.size(), 2U);
        // Running the newest first means the older result arrives last, and it must not replace
        // the newer one.
        d.sums.run(true);
        EXPECT_TRUE(d.controller.isSettled());
        EXPECT_EQ(d.controller.figures(), d.fresh());
    }
}

// On a pooled thread, as the application sums: the sum comes back to the window, and nothing it touched is shared
// with the main thread unguarded (ThreadSanitizer runs this one too).
TEST(DashboardController, ASumOnAPooledThreadComesBackToTheWindow)
{
    test::FakeClock clock(evening);
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    SkillCatalogue catalogue;
    catalogue.load(tracker);
    DashboardController controller { { tracker, settings, clock, catalogue, [] { return QString(); }, {},
        [](std::function<void()> sum) { startOnThreadPool(std::move(sum)); } } };
    const QString skill = catalogue.skills().first().id();
    writeLog(logOf({ session(skill, evening.addSecs(-7200), 3000), session(skill, evening.addSecs(-60), 1200) }));
    controller.load();
    appendToLog(logOf({ session(skill, evening.addSecs(-3600), 1800) }));
    tracker.notifySessionsChanged();
    test::processEvents();
    // Polls until the controller has no sum out.
    ASSERT_TRUE(test::waitUntil([&] { return controller.isSettled(); }));
    EXPECT_EQ(controller.figures().sessionCount, 3);
    // 3000 + 1200 + 1800 = 6000 s, which is one whole dot of 3600 s.
    EXPECT_EQ(controller.figures().loggedSeconds, 6000);
    EXPECT_EQ(controller.figures().dotCount, 1);
}
