#include "tracking/DashFormat.h"
#include "tracking/DurationStyle.h"
#include "tracking/TrackerCore.h"

#include "platform/Preferences.h"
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
    QLocale::setDefault(previous);
}

TEST(DurationStyle, AnythingButAKnownNameReadsAsNatural)
{
    Preferences prefs;
    EXPECT_EQ(DurationStyle::current(prefs), DurationStyle::natural); // missing
    const QVariant stored[] = { QString(), QStringLiteral("Clock"), QStringLiteral("seconds"), 3, true,
        QStringList { QStringLiteral("clock") } };
    for (const QVariant& value : stored) {
        prefs.setValue(DurationStyle::defaultsKey, value);
        EXPECT_EQ(DurationStyle::current(prefs), DurationStyle::natural) << value.toString().toStdString();
    }
    // Also as read back from the file, where every value is text.
    prefs.setValue(DurationStyle::defaultsKey, 3);
    prefs.sync();
    Preferences reread(prefs.filePath());
    EXPECT_EQ(DurationStyle::current(reread), DurationStyle::natural);

    prefs.setValue(DurationStyle::defaultsKey, QStringLiteral("hoursMinutes"));
    EXPECT_EQ(DurationStyle::current(prefs), DurationStyle::hoursMinutes);
    EXPECT_EQ(DurationStyle::defaultsKey, QStringLiteral("format.duration"));
}

TEST(DurationStyle, AdoptStoresThenAnnouncesBeforeReturning)
{
    Preferences prefs;
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, prefs };
    QList<DurationStyle> seenOnPost;
    QObject::connect(
        &tracker, &TrackerCore::sessionsChanged, [&] { seenOnPost.append(DurationStyle::current(prefs)); });

    DurationStyle::adopt(DurationStyle::clock, prefs, tracker);

    ASSERT_EQ(seenOnPost.size(), 1); // posted synchronously, after the value was stored
    EXPECT_EQ(seenOnPost.first(), DurationStyle::clock);
    EXPECT_EQ(prefs.value(DurationStyle::defaultsKey), QVariant(QStringLiteral("clock")));
    prefs.sync();
    EXPECT_EQ(Preferences(prefs.filePath()).value(DurationStyle::defaultsKey).toString(), QStringLiteral("clock"));
}

TEST(DurationStyle, FormattersReadTheStoredStyleAtEachCall)
{
    Preferences prefs;
    test::FakeClock clock;
    TrackerCore tracker { clock, clock, prefs };
    EXPECT_EQ(DashFormat::sessionDuration(3599, prefs), QStringLiteral("59 min"));
    DurationStyle::adopt(DurationStyle::hoursMinutes, prefs, tracker);
    EXPECT_EQ(DashFormat::sessionDuration(3599, prefs), QStringLiteral("1 h"));
    EXPECT_EQ(DashFormat::inlineHours(3.5, prefs), QStringLiteral("3 h 30 min"));
    prefs.setValue(DurationStyle::defaultsKey, QStringLiteral("clock"));
    EXPECT_EQ(DashFormat::statValue(3.5, prefs), (StatValue { QStringLiteral("3:30:00"), QString() }));
}
