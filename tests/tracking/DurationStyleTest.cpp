/*
 * Checks the four duration styles' names, labels and samples. Also checks that adopting a style
 * stores and persists it before the tracker announces the change, and that the settings-based
 * formatters read the style at every call.
 */
#include "tracking/DashFormat.h"
#include "tracking/DurationStyle.h"
#include "tracking/TrackerCore.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace forvale;

TEST(DurationStyle, CasesCarryTheirNamesLabelsAndSamples)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        DurationStyle style;
        const char* raw;
        const char* label;
        const char* sample;
    } rows[] = {
        { DurationStyle::natural, "natural", "Natural", "3.5 h" },
        { DurationStyle::hoursMinutes, "hoursMinutes", "Hours and minutes", "3 h 30 min" },
        { DurationStyle::minutes, "minutes", "Minutes only", "210 min" },
        { DurationStyle::clock, "clock", "Clock", "3:30:12" },
    };
    // Rows are indexed in the order allCases returns, so reordering the cases requires reordering
    // the rows.
    ASSERT_EQ(DurationStyle::allCases().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(DurationStyle::allCases().at(i), row.style);
        EXPECT_EQ(row.style.rawValue(), QString::fromUtf8(row.raw));
        EXPECT_EQ(row.style.id(), QString::fromUtf8(row.raw));
        EXPECT_EQ(row.style.label(), QString::fromUtf8(row.label));
        EXPECT_EQ(row.style.sample(), QString::fromUtf8(row.sample));
        EXPECT_EQ(DurationStyle::fromRawValue(QString::fromUtf8(row.raw)), row.style);
    }
    // Restores the default locale captured at the top, so later tests see the one they started
    // with.
    QLocale::setDefault(previous);
}

TEST(DurationStyle, AdoptStoresThenAnnouncesBeforeReturning)
{
    AppSettings settings;
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, settings };
    QList<DurationStyle> seenOnPost;
    // Reading settings inside the handler records what was stored when the signal fired, which
    // shows the store came first.
    QObject::connect(&tracker, &TrackerCore::sessionsChanged, [&] { seenOnPost.append(settings.durationStyle()); });

    DurationStyle::adopt(DurationStyle::clock, settings, tracker);

    ASSERT_EQ(seenOnPost.size(), 1); // posted synchronously, after the value was stored
    EXPECT_EQ(seenOnPost.first(), DurationStyle::clock);
    EXPECT_EQ(settings.durationStyle(), DurationStyle::clock);
    settings.sync();
    // A fresh AppSettings on the same file shows that the value reached the file after sync, not
    // just the in-memory copy.
    EXPECT_EQ(AppSettings(settings.store().filePath()).durationStyle(), DurationStyle::clock);
}

TEST(DurationStyle, FormattersReadTheStoredStyleAtEachCall)
{
    AppSettings settings;
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, settings };
    // 3599 s under the default style reads 59 min; after adopting hoursMinutes, the same call
    // rounds to 1 h.
    EXPECT_EQ(DashFormat::sessionDuration(3599, settings), QStringLiteral("59 min"));
    DurationStyle::adopt(DurationStyle::hoursMinutes, settings, tracker);
    EXPECT_EQ(DashFormat::sessionDuration(3599, settings), QStringLiteral("1 h"));
    EXPECT_EQ(DashFormat::inlineHours(3.5, settings), QStringLiteral("3 h 30 min"));
    // Set without adopt and without any signal, the new style still applies at the next call.
    settings.setDurationStyle(DurationStyle::clock);
    EXPECT_EQ(DashFormat::statValue(3.5, settings), (StatValue { QStringLiteral("3:30:00"), QString() }));
}
