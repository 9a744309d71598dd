#include "tracking/Totals.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// Switches the process's local time zone for one test and puts the previous one back.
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

private:
    bool m_hadZone;
    QByteArray m_previous;
};

QDateTime utc(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

Session sessionEnding(const QString& skillId, const QDateTime& end, qint64 activeSeconds, qint64 spanSeconds = -1)
{
    const QDateTime start = end.addSecs(-(spanSeconds < 0 ? activeSeconds : spanSeconds));
    return Session(QUuid::createUuid(), skillId, start, end, activeSeconds, QString(), Session::sourceMacApp);
}

Session endingAt(const QDateTime& end, qint64 activeSeconds)
{
    return sessionEnding(QStringLiteral("deep"), end, activeSeconds);
}

const LocaleCalendar mondayFirst(QLocale(QLocale::German, QLocale::Germany));
const LocaleCalendar sundayFirst(QLocale(QLocale::English, QLocale::UnitedStates));

int colourOf(const QString& skillId)
{
    if (skillId == QLatin1String("deep"))
        return 0x7A78FF;
    if (skillId == QLatin1String("craft"))
        return 0xFF6482;
    return 0x8E8E93; // what the catalogue shows for a skill it no longer holds
}

} // namespace

TEST(Totals, StartsUpToFiveMinutesAheadStillCount)
{
    const QDateTime now = utc(2026, 3, 4, 9);
    const struct {
        qint64 startOffset;
        bool counts;
    } rows[] = { { -86400, true }, { 0, true }, { 240, true }, { 300, true }, { 301, false }, { 360, false } };
    for (const auto& row : rows) {
        const QDateTime start = now.addSecs(row.startOffset);
        const Session s(QUuid::createUuid(), QStringLiteral("deep"), start, start.addSecs(600), 600, {}, {});
        EXPECT_EQ(Totals::countsInTotals(s, now), row.counts) << row.startOffset;
    }

    // Left out of every figure, not just of one.
    const QList<Session> sessions { endingAt(now.addSecs(-60), 7200),
        Session(
            QUuid::createUuid(), QStringLiteral("deep"), now.addSecs(360), now.addSecs(360 + 36000), 36000, {}, {}) };
    EXPECT_DOUBLE_EQ(Totals::hoursToday(sessions, now), 2.0);
    EXPECT_DOUBLE_EQ(Totals::hoursThisWeek(sessions, now, mondayFirst), 2.0);
    EXPECT_DOUBLE_EQ(Totals::hoursAllTime(sessions, now), 2.0);
    EXPECT_EQ(Totals::perSkillTotals(sessions, { QStringLiteral("deep") }, now).first().hours, 2.0);
    EXPECT_TRUE(Totals::badges(sessions, now).isEmpty());
    EXPECT_EQ(Totals::hourDots(sessions, colourOf, now).size(), 2);
}

TEST(Totals, TimeIsActiveSecondsNeverTheSpan)
{
    const QDateTime now = utc(2026, 3, 4, 12);
    // Three hours on the clock, fifty minutes of it active.
    const QList<Session> sessions { sessionEnding(QStringLiteral("deep"), now.addSecs(-60), 3000, 3 * 3600) };
    EXPECT_DOUBLE_EQ(Totals::hoursAllTime(sessions, now), 3000.0 / 3600);
    EXPECT_DOUBLE_EQ(Totals::hoursToday(sessions, now), 3000.0 / 3600);
    EXPECT_TRUE(Totals::hourDots(sessions, colourOf, now).isEmpty());
}

TEST(Totals, TodayBeginsAtLocalMidnight)
{
    const struct {
        const char* zone;
        QDateTime now;
        QList<Session> sessions;
        double hours;
        QDateTime dayStart;
    } rows[] = {
        // Berlin in winter (UTC+1), Wednesday 10:00: 23:59:59 yesterday is out, a session across midnight and one
        // ending on the stroke of midnight are in.
        { "Europe/Berlin", utc(2026, 3, 4, 9),
            { endingAt(utc(2026, 3, 3, 22, 59, 59), 7200), endingAt(utc(2026, 3, 3, 23, 30), 3600),
                endingAt(utc(2026, 3, 3, 23), 1800) },
            1.5, utc(2026, 3, 3, 23) },
        // The 23-hour day clocks go forward: midnight was still UTC+1, noon is UTC+2. Twelve hours back from noon
        // would wrongly take in 23:30 of the day before.
        { "Europe/Berlin", utc(2026, 3, 29, 10),
            { endingAt(utc(2026, 3, 28, 22, 30), 7200), endingAt(utc(2026, 3, 28, 23, 30), 3600) }, 1.0,
            utc(2026, 3, 28, 23) },
        // The 25-hour day clocks go back: 23:00 in the evening is 24 hours after midnight, not 23.
        { "Europe/Berlin", utc(2026, 10, 25, 22),
            { endingAt(utc(2026, 10, 24, 21, 59, 59), 7200), endingAt(utc(2026, 10, 24, 22, 30), 3600) }, 1.0,
            utc(2026, 10, 24, 22) },
        // A day whose midnight never happened begins at 01:00.
        { "America/Sao_Paulo", utc(2018, 11, 4, 15),
            { endingAt(utc(2018, 11, 4, 2, 59, 59), 7200), endingAt(utc(2018, 11, 4, 3), 3600) }, 1.0,
            utc(2018, 11, 4, 3) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.now.toString(Qt::ISODate).toStdString());
        ScopedTimeZone zone(row.zone);
        EXPECT_EQ(LocaleCalendar::startOfDay(row.now), row.dayStart);
        EXPECT_DOUBLE_EQ(Totals::hoursToday(row.sessions, row.now), row.hours);
    }
}

TEST(Totals, ThisWeekBeginsOnTheLocalesFirstWeekday)
{
    ScopedTimeZone zone("Europe/Berlin"); // UTC+1 throughout these weeks
    const QList<Session> sessions {
        endingAt(utc(2026, 3, 1, 22), 4 * 3600), // Sunday 1 March, 23:00
        endingAt(utc(2026, 3, 7, 17), 1 * 3600), // Saturday 7 March, 18:00
        endingAt(utc(2026, 3, 8, 19), 2 * 3600), // Sunday 8 March, 20:00
    };
    const struct {
        const char* when;
        QDateTime now;
        double mondayFirstHours;
        double sundayFirstHours;
    } rows[] = {
        { "Saturday evening", utc(2026, 3, 7, 18), 1, 5 },
        { "Sunday evening", utc(2026, 3, 8, 20), 3, 2 },
        { "Monday morning", utc(2026, 3, 9, 7), 0, 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        EXPECT_DOUBLE_EQ(Totals::hoursThisWeek(sessions, row.now, mondayFirst), row.mondayFirstHours);
        EXPECT_DOUBLE_EQ(Totals::hoursThisWeek(sessions, row.now, sundayFirst), row.sundayFirstHours);
    }
}

TEST(Totals, ThisWeekCountsCalendarDaysAcrossAClockChange)
{
    {
        // Sunday-first week of 29 March, whose first day is 23 hours long. Six days of 86400 seconds back from
        // Saturday's midnight would reach into the Saturday before.
        ScopedTimeZone zone("Europe/Berlin");
        const QDateTime now = utc(2026, 4, 4, 10);
        const QList<Session> sessions { endingAt(utc(2026, 3, 28, 22, 30), 7200),
            endingAt(utc(2026, 3, 28, 23, 30), 3600) };
        EXPECT_EQ(sundayFirst.startOfWeek(now), utc(2026, 3, 28, 23));
        EXPECT_DOUBLE_EQ(Totals::hoursThisWeek(sessions, now, sundayFirst), 1.0);
    }
    {
        // Monday-first week in a zone that moves its clocks on a Friday (27 March 2026, UTC+2 to UTC+3).
        ScopedTimeZone zone("Asia/Jerusalem");
        const QDateTime now = utc(2026, 3, 28, 9);
        const QList<Session> sessions { endingAt(utc(2026, 3, 22, 21, 30), 7200),
            endingAt(utc(2026, 3, 22, 22, 30), 3600) };
        EXPECT_EQ(mondayFirst.startOfWeek(now), utc(2026, 3, 22, 22));
        EXPECT_DOUBLE_EQ(Totals::hoursThisWeek(sessions, now, mondayFirst), 1.0);
    }
}

// Every counted hour is in some row: the catalogue's skills first, in its order, then the ids it does not hold (a
// deleted skill, one from an older catalogue) by id, so that the rows add up to the all-time hours.
TEST(Totals, PerSkillTotalsHaveOneRowPerCatalogueSkillThenEveryOtherSkillWithTime)
{
    const QDateTime now = utc(2026, 3, 4, 12);
    const QStringList catalogue { QStringLiteral("deep"), QStringLiteral("craft"), QStringLiteral("learn") };
    using Rows = QList<Totals::SkillHours>;
    const struct {
        const char* what;
        QList<Session> sessions;
        Rows expected;
    } cases[] = {
        { "no sessions", {}, { { u"deep"_s, 0 }, { u"craft"_s, 0 }, { u"learn"_s, 0 } } },
        { "catalogue skills only",
            { sessionEnding(u"deep"_s, now.addSecs(-9000), 1800), sessionEnding(u"craft"_s, now.addSecs(-8000), 3600),
                sessionEnding(u"deep"_s, now.addSecs(-6000), 3600) },
            { { u"deep"_s, 1.5 }, { u"craft"_s, 1.0 }, { u"learn"_s, 0 } } },
        { "ids outside the catalogue follow it, by id",
            { sessionEnding(u"retired"_s, now.addSecs(-9000), 7200), sessionEnding(u"deep"_s, now.addSecs(-8000), 1800),
                sessionEnding(u"archived"_s, now.addSecs(-7000), 3600),
                sessionEnding(u"retired"_s, now.addSecs(-6000), 1800) },
            { { u"deep"_s, 0.5 }, { u"craft"_s, 0 }, { u"learn"_s, 0 }, { u"archived"_s, 1.0 },
                { u"retired"_s, 2.5 } } },
        { "an id outside the catalogue without time has no row",
            { sessionEnding(u"retired"_s, now.addSecs(-9000), 0, 600) },
            { { u"deep"_s, 0 }, { u"craft"_s, 0 }, { u"learn"_s, 0 } } },
        { "a session dated ahead of the clock is in no row", { sessionEnding(u"retired"_s, now.addSecs(7200), 3600) },
            { { u"deep"_s, 0 }, { u"craft"_s, 0 }, { u"learn"_s, 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows rows = Totals::perSkillTotals(c.sessions, catalogue, now);
        EXPECT_EQ(rows, c.expected);
        double sum = 0;
        for (const Totals::SkillHours& row : rows)
            sum += row.hours;
        EXPECT_DOUBLE_EQ(sum, Totals::hoursAllTime(c.sessions, now));
    }
}

TEST(Totals, BadgesAreDatedAtTheSessionThatReachedThem)
{
    const QDateTime now = utc(2026, 6, 1, 12);
    EXPECT_TRUE(Totals::badges({}, now).isEmpty());

    const QDateTime firstEnd = utc(2026, 3, 2, 12);
    QList<Session> sessions { endingAt(firstEnd, 26 * 3600) };
    EXPECT_EQ(Totals::badges(sessions, now), (QList<Totals::Badge> { { 10, firstEnd }, { 25, firstEnd } }));

    sessions.append(endingAt(utc(2026, 3, 5, 12), 20 * 3600)); // 46 h
    sessions.append(endingAt(utc(2026, 3, 6, 12), 4 * 3600 - 1)); // one second short of 50 h
    EXPECT_EQ(Totals::badges(sessions, now).size(), 2);
    sessions.append(endingAt(utc(2026, 3, 7, 12), 1));
    const QList<Totals::Badge> three = Totals::badges(sessions, now);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[2], (Totals::Badge { 50, utc(2026, 3, 7, 12) }));
}

TEST(Totals, TheLadderEndsAtTenThousandHours)
{
    const QDateTime now = utc(2030, 1, 1, 0);
    QList<Session> sessions;
    for (int i = 0; i < 80; ++i) // 150 hours each: 12000 hours
        sessions.append(endingAt(utc(2027, 1, 1, 0).addDays(7 * i), 150 * 3600));
    const QList<Totals::Badge> all = Totals::badges(sessions, now);
    ASSERT_EQ(all.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(all[i].hours, Totals::milestoneLadder[size_t(i)]);
    EXPECT_EQ(all[9].earnedAt, sessions[66].endedAt()); // 67 × 150 = 10050 hours
}

TEST(Totals, HourDotsCarryRemaindersIntoTheNextSession)
{
    const QDateTime now = utc(2026, 3, 4, 20);
    const QString deep = QStringLiteral("deep");
    const QString craft = QStringLiteral("craft");
    const QString retired = QStringLiteral("retired");
    const struct {
        const char* what;
        QList<Session> sessions;
        QList<Totals::HourDot> dots;
    } rows[] = {
        // 40 + 30 minutes complete the first hour during the 30-minute session; 40 more of the 70-minute one
        // complete the second, and 20 minutes wait for the next.
        { "40, 30 and 70 minutes",
            { sessionEnding(deep, now.addSecs(-30000), 40 * 60), sessionEnding(craft, now.addSecs(-20000), 30 * 60),
                sessionEnding(retired, now.addSecs(-10000), 70 * 60) },
            { { craft, 0xFF6482 }, { retired, 0x8E8E93 } } },
        { "3 h 10 min at once", { sessionEnding(deep, now.addSecs(-60), 3 * 3600 + 600) },
            { { deep, 0x7A78FF }, { deep, 0x7A78FF }, { deep, 0x7A78FF } } },
        // A session that starts too far ahead adds nothing to the carry.
        { "future start in between",
            { sessionEnding(deep, now.addSecs(-9000), 1800),
                Session(QUuid::createUuid(), craft, now.addSecs(600), now.addSecs(4200), 3600, {}, {}),
                sessionEnding(retired, now.addSecs(-60), 1800) },
            { { retired, 0x8E8E93 } } },
        { "nothing yet", { sessionEnding(deep, now.addSecs(-60), 3599) }, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Totals::hourDots(row.sessions, colourOf, now), row.dots);
        // Counted without building the dots, also as if one session were not there.
        EXPECT_EQ(Totals::hourDotCount(row.sessions, now), row.dots.size());
        for (const Session& leftOut : row.sessions) {
            QList<Session> others = row.sessions;
            others.removeIf([&](const Session& s) { return s.id() == leftOut.id(); });
            EXPECT_EQ(
                Totals::hourDotCount(row.sessions, now, leftOut.id()), Totals::hourDots(others, colourOf, now).size());
        }
        // The newest few alone are the last of them all, wherever the cut falls (inside a session's hours too).
        for (const qsizetype newest : { 0, 1, 2, 3, 5 }) {
            SCOPED_TRACE(newest);
            EXPECT_EQ(Totals::newestHourDots(row.sessions, colourOf, now, newest),
                row.dots.sliced(std::max<qsizetype>(0, row.dots.size() - newest)));
        }
    }
}

TEST(Totals, StopFiguresCountTheHoursTheEndedSessionCompleted)
{
    const QDateTime now = utc(2026, 3, 4, 20);
    const Session ended40 = endingAt(now, 40 * 60);
    const Session ended30 = endingAt(now, 30 * 60);
    const Session ended3h10 = endingAt(now, 3 * 3600 + 600);
    const Session removedPractice = endingAt(now, 20 * 60);
    const Session aheadOfTheClock(QUuid::createUuid(), QStringLiteral("deep"), now.addSecs(600), now.addSecs(4200),
        3600, {}, Session::sourceMacApp);
    const struct {
        const char* what;
        QList<Session> history; // as the tracker holds it once the session is logged
        QUuid ended;
        int newHours;
        int carrySeconds;
    } rows[] = {
        { "a first session short of an hour", { ended40 }, ended40.id(), 0, 40 * 60 },
        // 40 carried minutes and 30 new ones complete one hour, 10 minutes wait.
        { "completes the hour the earlier ones began", { endingAt(now.addSecs(-9000), 40 * 60), ended30 }, ended30.id(),
            1, 10 * 60 },
        { "two halves end exactly on the hour", { endingAt(now.addSecs(-9000), 30 * 60), ended30 }, ended30.id(), 1,
            0 },
        { "several hours at once", { ended3h10 }, ended3h10.id(), 3, 600 },
        { "three hours already, then 40 minutes", { endingAt(now.addSecs(-20000), 3 * 3600), ended40 }, ended40.id(), 0,
            40 * 60 },
        // A practice session leaves the log before the card is shown: it adds nothing, the carry is the rest's.
        { "the ended session is no longer logged", { endingAt(now.addSecs(-9000), 50 * 60) }, removedPractice.id(), 0,
            50 * 60 },
        // A session starting beyond the tolerance counts neither as hours nor as carry.
        { "a session dated ahead of the clock", { endingAt(now.addSecs(-9000), 50 * 60), aheadOfTheClock, ended30 },
            ended30.id(), 1, 20 * 60 },
        { "the ended session itself is ahead of the clock", { endingAt(now.addSecs(-9000), 50 * 60), aheadOfTheClock },
            aheadOfTheClock.id(), 0, 50 * 60 },
        { "nothing logged", {}, ended40.id(), 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Totals::StopCardFigures figures = Totals::stopCardFigures(row.history, row.ended, now);
        EXPECT_EQ(figures.newHours, row.newHours);
        EXPECT_EQ(figures.carrySeconds, row.carrySeconds);
    }
}

TEST(LocaleCalendar, ReadsTheFirstWeekdayFromTheLocale)
{
    EXPECT_EQ(mondayFirst.firstWeekday(), 2);
    EXPECT_EQ(mondayFirst.firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(mondayFirst.minimumDaysInFirstWeek(), 4);
    EXPECT_EQ(sundayFirst.firstWeekday(), 1);
    EXPECT_EQ(sundayFirst.firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(sundayFirst.minimumDaysInFirstWeek(), 1);
    EXPECT_EQ(LocaleCalendar(QLocale(QLocale::Arabic, QLocale::Egypt)).firstWeekday(), 7); // Saturday

    const Qt::DayOfWeek qt[]
        = { Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday, Qt::Sunday };
    const int sundayOne[] = { 2, 3, 4, 5, 6, 7, 1 };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(LocaleCalendar::weekdayFromQt(qt[i]), sundayOne[i]);
        EXPECT_EQ(LocaleCalendar::qtFromWeekday(sundayOne[i]), qt[i]);
    }
}

TEST(LocaleCalendar, WeekStartsAndNumbersFollowTheConvention)
{
    const QDate wednesday(2026, 3, 4);
    EXPECT_EQ(mondayFirst.weekStart(wednesday), QDate(2026, 3, 2));
    EXPECT_EQ(sundayFirst.weekStart(wednesday), QDate(2026, 3, 1));
    EXPECT_EQ(mondayFirst.weekStart(QDate(2026, 3, 8)), QDate(2026, 3, 2)); // a Sunday ends the Monday week
    EXPECT_EQ(sundayFirst.weekStart(QDate(2026, 3, 8)), QDate(2026, 3, 8)); // and begins the Sunday one

    using W = LocaleCalendar::WeekOfYear;
    const struct {
        QDate date;
        W mondayFirstWeek;
        W sundayFirstWeek;
    } rows[] = {
        { QDate(2021, 1, 1), { 2020, 53 }, { 2021, 1 } }, // a Friday: too few days for an ISO first week
        { QDate(2020, 12, 27), { 2020, 52 }, { 2021, 1 } }, // a Sunday: the week holding 1 January
        { QDate(2022, 12, 31), { 2022, 52 }, { 2022, 53 } },
        { QDate(2024, 12, 30), { 2025, 1 }, { 2025, 1 } },
        { QDate(2026, 3, 4), { 2026, 10 }, { 2026, 10 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(mondayFirst.weekOfYear(row.date), row.mondayFirstWeek);
        EXPECT_EQ(sundayFirst.weekOfYear(row.date), row.sundayFirstWeek);
    }

    // Monday first with four days is ISO 8601, which Qt also knows.
    for (QDate d(1999, 12, 1); d < QDate(2041, 1, 31); d = d.addDays(1)) {
        int isoYear = 0;
        const int isoWeek = d.weekNumber(&isoYear);
        ASSERT_EQ(mondayFirst.weekOfYear(d), (W { isoYear, isoWeek })) << d.toString(Qt::ISODate).toStdString();
    }
}
