#include "dashboard/RecentSessionsCard.h"

#include "kit/DarkButton.h"

#include <QLabel>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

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

TEST(RecentSessionsCard, EndTimeIsShortMonthDayAndTwentyFourHourTime)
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sessionGroupEndText(c.end, english), QString::fromUtf8(c.text));
        // A date handed out in UTC is shown in local time.
        EXPECT_EQ(sessionGroupEndText(c.end.toUTC(), english), QString::fromUtf8(c.text));
    }
}

TEST(RecentSessionsCard, WithoutRunsOffersTheFirstSessionAndStartsItOnce)
{
    int starts = 0;
    RecentSessionsCard card([&] { ++starts; });
    card.setContent({}, Skill::defaults(), 0, 0, DurationStyle::natural);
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
    card.setContent(groups, Skill::defaults(), 4, 5700, DurationStyle::natural);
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
    EXPECT_EQ(card.rows().first()->endText(), sessionGroupEndText(groups.first().endedAt));

    // A new style redraws the durations; no runs bring the offer back.
    card.setContent(groups, Skill::defaults(), 4, 5700, DurationStyle::clock);
    EXPECT_EQ(card.rows().first()->durationText(), u"1:00:00"_s);
    // So does a skill renamed since, with the same runs.
    card.setContent(groups, { Skill(u"design"_s, u"Craft"_s, 0x30D158) }, 4, 5700, DurationStyle::clock);
    ASSERT_EQ(card.rows().size(), 3);
    EXPECT_EQ(card.rows().at(1)->skillName(), u"Craft"_s);
    card.setContent({}, Skill::defaults(), 0, 0, DurationStyle::natural);
    EXPECT_TRUE(card.showsEmptyState());
    EXPECT_TRUE(card.rows().isEmpty());
    EXPECT_TRUE(card.summaryText().isEmpty());
}

TEST(RecentSessionsCard, SummaryGoesUnderTheHeadingWholeWhenTheCardIsNarrow)
{
    RecentSessionsCard card([] {});
    card.setContent(
        { run(u"code"_s, 3600, false) }, Skill::defaults(), 1002, 687 * 3600 + 42 * 60, DurationStyle::natural);
    card.resize(560, 200);
    card.show();
    EXPECT_TRUE(card.summaryBesideHeading());
    card.resize(260, 200);
    EXPECT_FALSE(card.summaryBesideHeading());
    EXPECT_EQ(card.summaryText(), QString::fromUtf8("1002 sessions \u00B7 687 h 42 min"));
    card.resize(560, 200);
    EXPECT_TRUE(card.summaryBesideHeading());
}
