#include "dashboard/DashboardFigures.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <random>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Wednesday 4 March 2026, 18:00 local time.
const QDateTime figuresEvening(QDate(2026, 3, 4), QTime(18, 0));
const LocaleCalendar mondayFirst(QLocale(QLocale::German, QLocale::Germany));

// Two skills, the first listed twice, and a third the catalogue no longer holds.
const QList<Skill> twoSkills = { Skill(u"deep"_s, u"Deep"_s, 0x112233), Skill(u"craft"_s, u"Craft"_s, 0x445566),
    Skill(u"deep"_s, u"Deep again"_s, 0x778899) };
const QStringList skillIds = { u"deep"_s, u"craft"_s, u"retired"_s };

Session storedSession(const QString& skillId, qint64 startMs, qint64 endMs, qint64 seconds, bool manual = false)
{
    return Session::fromStored(QUuid::createUuid(), skillId, startMs, endMs, seconds, QByteArray(),
        manual ? Session::sourceManual : Session::sourceMacApp);
}

// A history of `count` sessions, sorted by end, up to `now`: random skills, lengths from nothing to 70 hours (the last
// one among them: more dots than the wall holds),
// gaps of a few seconds (runs that go on from session to session) to a day, a third typed in by hand; then two
// sessions dated ahead of the clock, one within the tolerance (it counts), one an hour ahead (it does not).
std::vector<Session> history(unsigned seed, int count, const QDateTime& now, const QStringList& ids = skillIds)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> skill(0, static_cast<int>(ids.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<qint64> shortGap(0, 240);
    std::uniform_int_distribution<qint64> longGap(0, 86'400);
    std::uniform_int_distribution<qint64> length(0, 3 * 3600);
    std::vector<Session> sessions;
    qint64 endMs = now.toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        const qint64 seconds = i == 0 || percent(random) < 3 ? 70 * 3600 : length(random);
        // Back to back in one skill, most of the time, so that runs form.
        const QString& id
            = percent(random) < 60 && !sessions.empty() ? sessions.back().skillId() : ids.at(skill(random));
        sessions.push_back(storedSession(id, endMs - seconds * 1000, endMs, seconds, percent(random) < 30));
        endMs -= seconds * 1000 + (percent(random) < 70 ? shortGap(random) : longGap(random)) * 1000;
    }
    std::reverse(sessions.begin(), sessions.end());
    const qint64 nowMs = now.toMSecsSinceEpoch();
    sessions.push_back(storedSession(u"craft"_s, nowMs + 100'000, nowMs + 700'000, 600));
    sessions.push_back(storedSession(u"deep"_s, nowMs + 3'600'000, nowMs + 4'200'000, 600));
    return sessions;
}

// Switches the process's local time zone and puts the previous one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadZone;
    QByteArray m_previous;
};

std::vector<Session> firstOf(const std::vector<Session>& sessions, std::size_t count)
{
    return { sessions.begin(), sessions.begin() + static_cast<std::ptrdiff_t>(count) };
}

} // namespace

// The figures come from one pass over the history; they must be what the totals every other window shows give.
TEST(DashboardFigures, AreWhatTheTotalsOfEveryOtherWindowGive)
{
    // The last seed's sessions are in forty skills of a file's own making besides the catalogue's.
    QStringList madeUp = skillIds;
    for (int i = 0; i < 40; ++i)
        madeUp.append(u"made_"_s + QString::number(i));
    for (const unsigned seed : { 0U, 1U, 2U, 3U, 4U, 5U, 6U }) {
        SCOPED_TRACE(seed);
        const std::vector<Session> sessions
            = seed == 0 ? std::vector<Session>() : history(seed, 400, figuresEvening, seed == 6 ? madeUp : skillIds);
        const DashboardFigures figures
            = DashboardFigures::compute(sessions, figuresEvening, mondayFirst, 1.5, twoSkills);

        EXPECT_EQ(figures.todayHours, Totals::hoursToday(sessions, figuresEvening));
        EXPECT_EQ(figures.weekHours, Totals::hoursThisWeek(sessions, figuresEvening, mondayFirst));
        EXPECT_EQ(figures.allTimeHours, Totals::hoursAllTime(sessions, figuresEvening));
        EXPECT_EQ(figures.loggedSeconds, std::llround(Totals::hoursAllTime(sessions, figuresEvening) * 3600));
        QStringList ids;
        for (const Skill& skill : twoSkills)
            ids.append(skill.id());
        const QList<Totals::SkillHours> rows = Totals::perSkillTotals(sessions, ids, figuresEvening);
        ASSERT_EQ(figures.skillTotals.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(figures.skillTotals.at(i).skill.id(), rows.at(i).skillId);
            EXPECT_EQ(figures.skillTotals.at(i).hours, rows.at(i).hours);
        }
        EXPECT_EQ(figures.skillTotals.at(2).skill.name(), u"Deep again"_s);

        const auto colour = [](const QString& id) { return static_cast<int>(Skill::display(id, twoSkills).hexRGB()); };
        EXPECT_EQ(figures.dotCount, Totals::hourDotCount(sessions, figuresEvening));
        EXPECT_EQ(
            figures.newestDots, Totals::newestHourDots(sessions, colour, figuresEvening, HourWallState::capacity));
        EXPECT_EQ(figures.recentRuns, SessionGroup::newest(sessions, DashboardFigures::recentRunCount));
        EXPECT_EQ(figures.sessionCount, qsizetype(sessions.size()));
        EXPECT_EQ(figures.lastSkillId,
            sessions.empty() ? std::optional<QString>() : std::optional(sessions.back().skillId()));
        EXPECT_EQ(figures.day, figuresEvening.date());
        // The session an hour ahead counts five minutes before it starts; before midnight, as it is here.
        EXPECT_EQ(figures.staleAt,
            sessions.empty() ? QDateTime(figuresEvening.date().addDays(1), QTime(0, 0))
                             : figuresEvening.addSecs(3600 - 300));
        EXPECT_EQ(figures.goalHours, 1.5);
    }
}

// What a window takes in by the sessions that came after the others must be what a sum of the whole gives, wherever
// the new sessions begin: a run going on across the cut, the seconds carried towards the next dot, more new dots than
// the wall holds, a session dated ahead among them.
TEST(DashboardTally, SessionsTakenInAfterTheOthersSumAsTheWholeHistory)
{
    for (const unsigned seed : { 11U, 12U, 13U }) {
        const std::vector<Session> sessions = history(seed, 150, figuresEvening);
        const QDateTime later = figuresEvening.addSecs(40);
        const DashboardFigures whole = DashboardFigures::compute(sessions, later, mondayFirst, 2, twoSkills);
        for (std::size_t cut = 0; cut <= sessions.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", cut after " << cut);
            // A few of the newest kept apart, so that taking sessions in moves the older of them into the settled.
            DashboardTally tally = DashboardTally::of(firstOf(sessions, cut), figuresEvening, mondayFirst, 7);
            ASSERT_TRUE(tally.holdsAt(later, mondayFirst));
            tally.takeIn(sessions, later);
            ASSERT_EQ(DashboardFigures::of(tally, 2, twoSkills), whole);
            // The newest kept apart stay between so many and twice as many.
            const qsizetype newest = tally.sessionCount() - tally.settledCount();
            ASSERT_GE(newest, std::min<qsizetype>(7, tally.sessionCount()));
            ASSERT_LE(newest, 14);
        }
        // In three pieces, and with nothing new.
        DashboardTally tally = DashboardTally::of(firstOf(sessions, 40), figuresEvening, mondayFirst);
        tally.takeIn(firstOf(sessions, 41), figuresEvening.addSecs(10));
        tally.takeIn(sessions, later);
        tally.takeIn(sessions, later);
        EXPECT_EQ(DashboardFigures::of(tally, 2, twoSkills), whole);
    }
}

// A change among the newest sessions (one taken in among them, one taken out) sums them again, over the settled
// sums of the others: what a sum of the whole history gives, wherever it comes among them.
TEST(DashboardTally, AChangeAmongTheNewestSumsThemAgainAsTheWholeHistory)
{
    const std::vector<Session> sessions = history(21, 120, figuresEvening);
    const QDateTime later = figuresEvening.addSecs(40);
    const DashboardTally summed = DashboardTally::of(sessions, figuresEvening, mondayFirst, 10);
    const auto settled = static_cast<std::size_t>(summed.settledCount());
    ASSERT_GE(settled, sessions.size() - 20);
    ASSERT_LE(settled, sessions.size() - 10);
    for (std::size_t place = settled; place <= sessions.size(); ++place) {
        SCOPED_TRACE(testing::Message() << "at " << place);
        std::vector<Session> changed = sessions;
        if (place < sessions.size()) {
            // Taken out, and in its place another of the same end, an hour long, in a skill of its own.
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(place));
            DashboardTally tally = summed;
            tally.sumNewestAgain(changed, later);
            EXPECT_EQ(DashboardFigures::of(tally, 2, twoSkills),
                DashboardFigures::compute(changed, later, mondayFirst, 2, twoSkills));
            const Session& at = sessions.at(place);
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(place), at);
        }
        const qint64 endMs
            = place < sessions.size() ? sessions.at(place).endedAtMSecs() : figuresEvening.toMSecsSinceEpoch();
        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(place),
            storedSession(u"synced"_s, endMs - 3'600'000, endMs, 3600));
        DashboardTally tally = summed;
        tally.sumNewestAgain(changed, later);
        EXPECT_EQ(DashboardFigures::of(tally, 2, twoSkills),
            DashboardFigures::compute(changed, later, mondayFirst, 2, twoSkills));
    }

    // Another program's lines, each dated just before the newest session (ours, stopped after them): every one goes
    // in among the newest, which stay as few as they were.
    std::vector<Session> changed = firstOf(sessions, sessions.size() - 2);
    DashboardTally tally = DashboardTally::of(changed, figuresEvening, mondayFirst, 10);
    for (int line = 0; line < 40; ++line) {
        const qint64 endMs = changed.back().endedAtMSecs() - 1000;
        changed.insert(changed.end() - 1, storedSession(u"synced"_s, endMs - 300'000, endMs, 300));
        tally.sumNewestAgain(changed, later);
        ASSERT_EQ(DashboardFigures::of(tally, 2, twoSkills),
            DashboardFigures::compute(changed, later, mondayFirst, 2, twoSkills));
        ASSERT_LE(tally.sessionCount() - tally.settledCount(), 20);
    }
}

TEST(DashboardTally, HoldsOnlyWhileTheDayTheWeekAndWhatCountsStay)
{
    // A session starts an hour ahead of the sums' moment: it counts from five minutes before.
    const qint64 aheadMs = figuresEvening.addSecs(3600).toMSecsSinceEpoch();
    const std::vector<Session> sessions = { storedSession(u"deep"_s, aheadMs, aheadMs + 600'000, 600) };
    const DashboardTally tally = DashboardTally::of(sessions, figuresEvening, mondayFirst);
    const QDateTime midnight(figuresEvening.date().addDays(1), QTime(0, 0));
    const LocaleCalendar wednesdayFirst(4, 4);

    struct Case {
        const char* name;
        QDateTime now;
        const LocaleCalendar& calendar;
        bool holds;
    };
    const Case cases[] = {
        { "the same moment", figuresEvening, mondayFirst, true },
        { "a minute later", figuresEvening.addSecs(60), mondayFirst, true },
        { "a moment before the session counts", figuresEvening.addSecs(3300).addMSecs(-1), mondayFirst, true },
        { "the session counts", figuresEvening.addSecs(3300), mondayFirst, false },
        { "the clock set back a moment", figuresEvening.addMSecs(-1), mondayFirst, false },
        { "weeks begin on another day", figuresEvening.addSecs(60), wednesdayFirst, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tally.holdsAt(c.now, c.calendar), c.holds) << c.name;

    const DashboardTally empty = DashboardTally::of({}, figuresEvening, mondayFirst);
    EXPECT_TRUE(empty.holdsAt(midnight.addMSecs(-1), mondayFirst));
    EXPECT_FALSE(empty.holdsAt(midnight, mondayFirst));
    EXPECT_FALSE(DashboardTally().holdsAt(figuresEvening, mondayFirst));
}

TEST(DashboardTally, ANewTimeZoneIsANewDay)
{
    const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::utc());
    // Weeks counted in a zone of their own: only the day moves with the system's zone, to the same date in Tokyo.
    const LocaleCalendar weeksInUtc(2, 4, QTimeZone::utc());
    std::optional<DashboardTally> tally;
    bool heldInUtc = false;
    bool heldInTokyo = true;
    {
        const ScopedTimeZone utc("UTC");
        tally = DashboardTally::of({}, noon, weeksInUtc);
        heldInUtc = tally->holdsAt(noon.addSecs(60), weeksInUtc);
    }
    {
        const ScopedTimeZone tokyo("Asia/Tokyo");
        heldInTokyo = tally->holdsAt(noon.addSecs(60), weeksInUtc);
    }
    EXPECT_TRUE(heldInUtc);
    EXPECT_FALSE(heldInTokyo);
}
