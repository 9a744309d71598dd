/*
 * Pins the expected text of each duration formatter against tables of inputs in every duration
 * style, mostly under a pinned US English locale. Rows cover zero, negatives, rounding ties, unit
 * boundaries and large values, so a change in rounding or clamping shows up as a failing row.
 * ScopedLocale sets the default QLocale for one test body and restores it on scope exit. PrintTo
 * lets failures print a StatValue as its two strings.
 */
#include "tracking/DashFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace forvale {
// GoogleTest finds this through argument-dependent lookup because it sits in StatValue's
// namespace; without it, a mismatch would print raw bytes.
void PrintTo(const StatValue& stat, std::ostream* out)
{
    *out << '(' << stat.value.toStdString() << ", " << stat.unit.toStdString() << ')';
}
} // namespace forvale

namespace {

// Pins the process locale for one test and puts the previous one back.
class ScopedLocale {
public:
    // The previous default is captured in the initializer, before setDefault replaces it, so the
    // destructor can restore it even after an EXPECT fails.
    explicit ScopedLocale(const QLocale& locale)
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

const QLocale english(QLocale::English, QLocale::UnitedStates);

// One expected string per duration style for a single number of seconds.
struct SessionRow {
    qint64 seconds;
    const char* natural;
    const char* hoursMinutes;
    const char* minutes;
    const char* clock;
};

} // namespace

TEST(DashFormat, SessionDurationInEveryStyle)
{
    ScopedLocale locale(english);
    // Worked case: 3599 s is 59.98 minutes, cut to 59 in natural but rounded to 60 in the others,
    // which hoursMinutes then shows as 1 h. 29 s rounds to 0 minutes and shows as <1 min, while 30
    // rounds up to 1. -5 is treated as 0.
    const SessionRow rows[] = {
        { 0, "0 sec", "0 min", "0 min", "0:00" },
        { 29, "29 sec", "<1 min", "<1 min", "0:29" },
        { 30, "30 sec", "1 min", "1 min", "0:30" },
        { 59, "59 sec", "1 min", "1 min", "0:59" },
        { 60, "1 min", "1 min", "1 min", "1:00" },
        { 90, "1 min", "2 min", "2 min", "1:30" },
        { 600, "10 min", "10 min", "10 min", "10:00" },
        // Minutes are truncated in the natural style and rounded in the others.
        { 3599, "59 min", "1 h", "60 min", "59:59" },
        { 3600, "1 h", "1 h", "60 min", "1:00:00" },
        { 3661, "1 h 1 min", "1 h 1 min", "61 min", "1:01:01" },
        { 5400, "1 h 30 min", "1 h 30 min", "90 min", "1:30:00" },
        { 36000, "10 h", "10 h", "600 min", "10:00:00" },
        { 90000, "25 h", "25 h", "1,500 min", "25:00:00" },
        { 360000, "100 h", "100 h", "6,000 min", "100:00:00" },
        { -5, "0 sec", "0 min", "0 min", "0:00" },
    };
    for (const SessionRow& row : rows) {
        // Puts the row's seconds into any failure message, since four expectations share each row.
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(DashFormat::sessionDuration(row.seconds, DurationStyle::natural), QString::fromUtf8(row.natural));
        EXPECT_EQ(
            DashFormat::sessionDuration(row.seconds, DurationStyle::hoursMinutes), QString::fromUtf8(row.hoursMinutes));
        EXPECT_EQ(DashFormat::sessionDuration(row.seconds, DurationStyle::minutes), QString::fromUtf8(row.minutes));
        EXPECT_EQ(DashFormat::sessionDuration(row.seconds, DurationStyle::clock), QString::fromUtf8(row.clock));
    }
}

TEST(DashFormat, InlineHoursAtTheEdges)
{
    ScopedLocale locale(english);
    // 0.01 h is 36 s, so natural falls back to seconds below a minute. 0.999 h is 59.94 minutes
    // and rounds up to a whole hour. 99.94 h is 5996.4 minutes, hence 99 h 56 min. 99.95 h is
    // 359820 s, hence 5,997 min and 99:57:00.
    const struct {
        double hours;
        DurationStyle style;
        const char* text;
    } rows[] = {
        { 0, DurationStyle::natural, "0 min" },
        { 0.01, DurationStyle::natural, "36 sec" },
        { 0.5, DurationStyle::natural, "30 min" },
        { 0.999, DurationStyle::natural, "1 h" }, // 60 minutes rounded, "1.0" shortened
        { 1.5, DurationStyle::natural, "1.5 h" },
        { 3.5033333333333334, DurationStyle::natural, "3.5 h" },
        { 99.94, DurationStyle::natural, "99.9 h" },
        { 99.95, DurationStyle::natural, "100 h" },
        { 250, DurationStyle::natural, "250 h" },
        { 0.01, DurationStyle::hoursMinutes, "1 min" },
        { 0.008, DurationStyle::hoursMinutes, "<1 min" }, // 29 seconds
        { 0.008, DurationStyle::minutes, "<1 min" },
        { 0, DurationStyle::minutes, "0 min" },
        { 0.999, DurationStyle::hoursMinutes, "1 h" },
        { 0.999, DurationStyle::minutes, "60 min" },
        { 99.94, DurationStyle::hoursMinutes, "99 h 56 min" },
        { 99.95, DurationStyle::minutes, "5,997 min" },
        { 0.01, DurationStyle::clock, "0:36" },
        { 99.95, DurationStyle::clock, "99:57:00" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 h, %2").arg(row.hours).arg(row.style.rawValue()).toStdString());
        EXPECT_EQ(DashFormat::inlineHours(row.hours, row.style), QString::fromUtf8(row.text));
    }
}

TEST(DashFormat, StatValueSplitsValueAndUnit)
{
    ScopedLocale locale(english);
    // StatValue keeps the number and its unit apart. In hoursMinutes the hours ride in the value
    // with only the trailing minutes as unit, and clock has an empty unit.
    const struct {
        double hours;
        DurationStyle style;
        StatValue expected;
    } rows[] = {
        { 1.5, DurationStyle::natural, { u"1.5"_s, u"h"_s } },
        { 2.0, DurationStyle::natural, { u"2"_s, u"h"_s } },
        { 99.94, DurationStyle::natural, { u"99.9"_s, u"h"_s } },
        { 99.95, DurationStyle::natural, { u"100"_s, u"h"_s } },
        { 0.25, DurationStyle::natural, { u"15"_s, u"min"_s } },
        { -1, DurationStyle::natural, { u"0"_s, u"min"_s } },
        // printf rounds an exact tie to even; a round-half-up formatter would print "1.3".
        { 1.25, DurationStyle::natural, { u"1.2"_s, u"h"_s } },
        { 3.5, DurationStyle::hoursMinutes, { u"3 h 30"_s, u"min"_s } },
        { 2.0, DurationStyle::hoursMinutes, { u"2"_s, u"h"_s } },
        { 0.5, DurationStyle::hoursMinutes, { u"30"_s, u"min"_s } },
        { 3.5, DurationStyle::minutes, { u"210"_s, u"min"_s } },
        { 25, DurationStyle::minutes, { u"1,500"_s, u"min"_s } },
        { -1, DurationStyle::minutes, { u"0"_s, u"min"_s } },
        { 3.5, DurationStyle::clock, { u"3:30:00"_s, u""_s } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 h, %2").arg(row.hours).arg(row.style.rawValue()).toStdString());
        EXPECT_EQ(DashFormat::statValue(row.hours, row.style), row.expected);
    }
}

TEST(DashFormat, ClockNeverPadsOrWrapsTheFirstNumber)
{
    // Below an hour the output starts with unpadded minutes, above it with unpadded hours that
    // keep counting past 24; for example, 90061 s is 25:01:01. Negative input clamps to 0:00.
    const struct {
        qint64 seconds;
        const char* text;
    } rows[] = {
        { 0, "0:00" },
        { 59, "0:59" },
        { 600, "10:00" },
        { 3599, "59:59" },
        { 3600, "1:00:00" },
        { 36000, "10:00:00" },
        { 90061, "25:01:01" },
        { 360000, "100:00:00" },
        { -30, "0:00" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(DashFormat::clock(row.seconds), QString::fromUtf8(row.text)) << row.seconds;
}

TEST(DashFormat, NextMilestoneIsStrictlyAbove)
{
    // The result must exceed the argument strictly, so an exact milestone moves on to the next
    // one; from 10000 on, the answer stays 10000.
    const struct {
        double after;
        double next;
    } rows[] = { { 0, 10 }, { 9.99, 10 }, { 10, 25 }, { 24.9, 25 }, { 250, 500 }, { 9999.5, 10000 }, { 10000, 10000 },
        { 20000, 10000 } };
    for (const auto& row : rows)
        EXPECT_EQ(DashFormat::nextMilestone(row.after), row.next) << row.after;
}

TEST(DashFormat, PercentShareRoundsAsPrintfAndNeverHidesASmallShare)
{
    // Shares strictly between 0 and 0.5 read <1% instead of rounding away. Ties such as 2.5 and
    // 62.5 go to the even neighbour, while 63.5 goes up to 64.
    const struct {
        double percent;
        const char* text;
    } rows[] = { { 0, "0%" }, { 0.001, "<1%" }, { 0.4999, "<1%" }, { 0.5, "0%" }, { 0.51, "1%" }, { 1.5, "2%" },
        { 2.5, "2%" }, { 62.5, "62%" }, { 63.5, "64%" }, { 99.5, "100%" }, { 99.6, "100%" }, { 100, "100%" } };
    for (const auto& row : rows)
        EXPECT_EQ(DashFormat::percentShare(row.percent), QString::fromUtf8(row.text)) << row.percent;
}

TEST(DashFormat, DecimalMarkStaysAPeriodWhileMinutesFollowTheLocale)
{
    // Even with the C library switched to the environment's numeric locale, as a GUI toolkit does at start-up.
    std::setlocale(LC_NUMERIC, "");
    {
        // German groups thousands with a period, so the minutes count reads 6.000, while
        // fractional hours still use a period as the decimal mark.
        ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(DashFormat::inlineHours(1.5, DurationStyle::natural), QStringLiteral("1.5 h"));
        EXPECT_EQ(DashFormat::statValue(99.94, DurationStyle::natural).value, QStringLiteral("99.9"));
        EXPECT_EQ(DashFormat::sessionDuration(360000, DurationStyle::minutes), QStringLiteral("6.000 min"));
    }
    {
        ScopedLocale locale(QLocale(QLocale::French, QLocale::France));
        EXPECT_EQ(DashFormat::inlineHours(3.5033333333333334, DurationStyle::natural), QStringLiteral("3.5 h"));
        EXPECT_EQ(DashFormat::sessionDuration(360000, DurationStyle::minutes),
            QStringLiteral("6\u202F000 min")); // narrow no-break space, as the locale groups
    }
    {
        ScopedLocale locale(QLocale::c());
        EXPECT_EQ(DashFormat::sessionDuration(360000, DurationStyle::minutes), QStringLiteral("6000 min"));
    }
    // Puts the C library back to the C locale for later tests in the process. EXPECT failures
    // above do not return early, so this line always runs.
    std::setlocale(LC_NUMERIC, "C");
}
