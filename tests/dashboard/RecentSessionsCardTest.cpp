#include "dashboard/RecentSessionsCard.h"

#include "kit/DarkButton.h"
#include "kit/ElidedLabel.h"

#include <QLabel>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

const QDate cardToday(2026, 3, 3);

SessionGroup run(const QString& skillId, qint64 seconds, bool allManual, int minuteOfDay = 9 * 60 + 5)
{
    const QDateTime end(QDate(2026, 3, 3), QTime(minuteOfDay / 60, minuteOfDay % 60));
    return { QUuid::createUuid(), skillId, end, seconds, allManual };
}

} // namespace

TEST(RecentSessionsCard, SummaryCountsEverySessionAndItsTime)
{
    struct Case {
        qsizetype count;
        qint64 seconds;
        DurationStyle style;
        const char* text;
    };
    const Case cases[] = {
        { 0, 0, DurationStyle::natural, "" },
        { 1, 25 * 60, DurationStyle::natural, "1 session \u00B7 25 min" },
        { 2, 25 * 60, DurationStyle::natural, "2 sessions \u00B7 25 min" },
        { 12, 8 * 3600 + 1800, DurationStyle::hoursMinutes, "12 sessions \u00B7 8 h 30 min" },
        { 3, 3725, DurationStyle::clock, "3 sessions \u00B7 1:02:05" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(recentSessionsSummary(c.count, c.seconds, c.style), QString::fromUtf8(c.text)) << c.count;
}

TEST(RecentSessionsCard, EndTimeIsShortMonthDayAndTwentyFourHourTimeWithTheYearOfAnotherYear)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QDateTime end;
        const char* text;
    };
    const Case cases[] = {
        { QDateTime(QDate(2026, 3, 3), QTime(9, 5)), "Mar 3 \u00B7 09:05" },
        { QDateTime(QDate(2026, 12, 24), QTime(23, 59)), "Dec 24 \u00B7 23:59" },
        { QDateTime(QDate(2026, 1, 10), QTime(0, 0)), "Jan 10 \u00B7 00:00" },
        // Last December would read as twelve days ahead without its year; a run dated ahead shows its own too.
        { QDateTime(QDate(2025, 12, 27), QTime(7, 14)), "Dec 27, 2025 \u00B7 07:14" },
        { QDateTime(QDate(2023, 12, 27), QTime(7, 14)), "Dec 27, 2023 \u00B7 07:14" },
        { QDateTime(QDate(2027, 1, 2), QTime(8, 0)), "Jan 2, 2027 \u00B7 08:00" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sessionGroupEndText(c.end, 2026, english), QString::fromUtf8(c.text));
        // A date handed out in UTC is shown in local time.
        EXPECT_EQ(sessionGroupEndText(c.end.toUTC(), 2026, english), QString::fromUtf8(c.text));
    }
}

// In a locale whose zero is a dot (Arabic-Indic digits) the date and the time are kept apart by the Arabic comma: a
// middle dot between them read as one more zero. So are the day and the year of another year's date: the ASCII comma
// there looked like the digits' thousands separator. Elsewhere, Arabic with Latin digits too, the middle dot stays.
TEST(RecentSessionsCard, TheEndTimesSeparatorCannotBeReadAsAZero)
{
    struct Case {
        const char* locale;
        QDateTime end;
        const char16_t* text;
    };
    const Case cases[] = {
        { "ar_EG", QDateTime(QDate(2026, 3, 3), QTime(9, 5)),
            u"\u0645\u0627\u0631\u0633 \u0663\u060C \u0660\u0669:\u0660\u0665" },
        { "fa_IR", QDateTime(QDate(2026, 3, 3), QTime(9, 5)),
            u"\u0645\u0627\u0631\u0633 \u06F3\u060C \u06F0\u06F9:\u06F0\u06F5" },
        { "ar_EG", QDateTime(QDate(2025, 12, 27), QTime(7, 14)),
            u"\u062F\u064A\u0633\u0645\u0628\u0631 \u0662\u0667\u060C \u0662\u0660\u0662\u0665\u060C "
            u"\u0660\u0667:\u0661\u0664" },
        { "ar_MA", QDateTime(QDate(2026, 3, 3), QTime(9, 5)), u"\u0645\u0627\u0631\u0633 3 \u00B7 09:05" },
        { "de_DE", QDateTime(QDate(2026, 3, 3), QTime(9, 5)), u"M\u00E4rz 3 \u00B7 09:05" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(sessionGroupEndText(c.end, 2026, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf16(c.text));
    }
}

// A run of another year widens the end column of every row alike, so its date is never cut and the dots still line
// up; rows of this year alone keep the column at 96.
TEST(RecentSessionsCard, EndColumnFitsTheWidestDateAndIsTheSameInEveryRow)
{
    const QList<SessionGroup> thisYear { run(u"code"_s, 3600, false, 11 * 60), run(u"design"_s, 600, false) };
    QList<SessionGroup> withLastYear = thisYear;
    withLastYear.append({ QUuid::createUuid(), u"code"_s, QDateTime(QDate(2023, 12, 27), QTime(7, 14)), 900, false });
    const struct {
        const char* what;
        QList<SessionGroup> groups;
        bool wider;
    } cases[] = {
        { "this year's runs", thisYear, false },
        { "with a run of 2023", withLastYear, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecentSessionsCard card([] {});
        card.setContent(c.groups, Skill::defaults(), c.groups.size(), 5100, DurationStyle::natural, cardToday);
        card.resize(360, 240);
        card.show();
        ASSERT_EQ(card.rows().size(), c.groups.size());
        const int column = card.rows().first()->endColumnWidth();
        EXPECT_EQ(column > 96, c.wider);
        EXPECT_GE(column, 96);
        for (const SessionGroupRow* row : card.rows()) {
            EXPECT_EQ(row->endColumnWidth(), column);
            const auto* end = row->findChild<ElidedLabel*>();
            ASSERT_NE(end, nullptr);
            EXPECT_FALSE(end->isElided()) << end->text().toStdString();
        }
    }
}

TEST(RecentSessionsCard, WithoutRunsOffersTheFirstSessionAndStartsItOnce)
{
    int starts = 0;
    RecentSessionsCard card([&] { ++starts; });
    card.setContent({}, Skill::defaults(), 0, 0, DurationStyle::natural, cardToday);
    EXPECT_TRUE(card.showsEmptyState());
    EXPECT_TRUE(card.summaryText().isEmpty());
    EXPECT_TRUE(card.rows().isEmpty());
    EXPECT_EQ(card.startButton()->text(), u"Start your first session"_s);
    const QList<QLabel*> labels = card.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
        [](const QLabel* label) { return label->text() == u"Alt+Super+B works from anywhere"_s; }));

    card.startButton()->click();
    EXPECT_EQ(starts, 1);
}

TEST(RecentSessionsCard, ListsTheRunsGivenInOrderWithManualBadgeOnlyForHandTypedRuns)
{
    RecentSessionsCard card([] {});
    // Two sessions merged into the first run: the heading counts both.
    const QList<SessionGroup> groups {
        run(u"code"_s, 3600, false, 11 * 60),
        run(u"design"_s, 1500, true, 10 * 60 + 30),
        run(u"gone_skill"_s, 600, false, 9 * 60 + 5),
    };
    card.setContent(groups, Skill::defaults(), 4, 5700, DurationStyle::natural, cardToday);
    EXPECT_FALSE(card.showsEmptyState());
    EXPECT_EQ(card.summaryText(), QString::fromUtf8("4 sessions \u00B7 1 h 35 min"));
    ASSERT_EQ(card.rows().size(), 3);

    struct Expected {
        const char* name;
        const char* duration;
        bool manual;
    };
    const Expected expected[] = {
        { "Code", "1 h", false },
        { "Design", "25 min", true },
        // A skill no longer in the catalogue keeps a readable name.
        { "Gone Skill", "10 min", false },
    };
    for (int i = 0; i < 3; ++i) {
        const SessionGroupRow* row = card.rows().at(i);
        EXPECT_EQ(row->group(), groups.at(i));
        EXPECT_EQ(row->skillName(), QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(row->durationText(), QString::fromUtf8(expected[i].duration)) << i;
        EXPECT_EQ(row->manualBadge() != nullptr, expected[i].manual) << i;
        if (row->manualBadge()) {
            EXPECT_EQ(row->manualBadge()->text(), u"manual"_s);
            EXPECT_EQ(row->manualBadge()->toolTip(), u"Hand-typed. Stays on this computer, never verified."_s);
        }
    }
    EXPECT_EQ(card.rows().first()->endText(), sessionGroupEndText(groups.first().endedAt, 2026));

    // A new style redraws the durations; no runs bring the offer back.
    card.setContent(groups, Skill::defaults(), 4, 5700, DurationStyle::clock, cardToday);
    EXPECT_EQ(card.rows().first()->durationText(), u"1:00:00"_s);
    // So does a skill renamed since, with the same runs.
    card.setContent(groups, { Skill(u"design"_s, u"Craft"_s, 0x30D158) }, 4, 5700, DurationStyle::clock, cardToday);
    ASSERT_EQ(card.rows().size(), 3);
    EXPECT_EQ(card.rows().at(1)->skillName(), u"Craft"_s);
    card.setContent({}, Skill::defaults(), 0, 0, DurationStyle::natural, cardToday);
    EXPECT_TRUE(card.showsEmptyState());
    EXPECT_TRUE(card.rows().isEmpty());
    EXPECT_TRUE(card.summaryText().isEmpty());
}

TEST(RecentSessionsCard, SummaryGoesUnderTheHeadingWholeWhenTheCardIsNarrow)
{
    RecentSessionsCard card([] {});
    card.setContent({ run(u"code"_s, 3600, false) }, Skill::defaults(), 1002, 687 * 3600 + 42 * 60,
        DurationStyle::natural, cardToday);
    card.resize(560, 200);
    card.show();
    EXPECT_TRUE(card.summaryBesideHeading());
    card.resize(260, 200);
    EXPECT_FALSE(card.summaryBesideHeading());
    EXPECT_EQ(card.summaryText(), QString::fromUtf8("1002 sessions \u00B7 687 h 42 min"));
    card.resize(560, 200);
    EXPECT_TRUE(card.summaryBesideHeading());
}
