#include "tracking/LocaleCalendar.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

QDateTime calendarUtc(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

} // namespace

TEST(LocaleCalendar, HourLabelsFollowTheLocalesHourPattern)
{
    const struct {
        const char* locale;
        int hour;
        const char16_t* label;
    } rows[] = {
        { "en_US", 21, u"9 PM" }, { "en_US", 0, u"12 AM" }, { "en_US", 9, u"9 AM" }, { "de_DE", 21, u"21" },
        { "de_DE", 9, u"09" }, { "ja_JP", 9, u"9" }, { "fi_FI", 21, u"21" }, // "H.mm": the dot goes with the minutes
        { "fr_CA", 21, u"21 h" }, // "HH 'h' mm": the word marks the hour
        { "ko_KR", 21, u"오후 9" }, // the day period before the hour
        { "en_US", 24, u"24" }, // no time of day: a plain number
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.hour));
        const LocaleCalendar calendar(QLocale(QString::fromLatin1(row.locale)));
        EXPECT_EQ(calendar.hourLabel(row.hour), QString::fromUtf16(row.label));
    }
}

// A date's parts are kept apart by the middle dot, but by the Arabic comma where the locale's digits are Arabic-Indic
// or Eastern Arabic-Indic: their zero is a dot, and the middle dot between two numbers read as one more zero. Arabic
// written with Latin digits keeps the middle dot.
TEST(LocaleCalendar, DatePartsAreSeparatedByWhatCannotBeReadAsADigit)
{
    const struct {
        const char* locale;
        const char16_t* separator;
    } rows[] = {
        { "en_US", u" \u00B7 " },
        { "de_DE", u" \u00B7 " },
        { "ja_JP", u" \u00B7 " },
        { "he_IL", u" \u00B7 " },
        { "bn_BD", u" \u00B7 " },
        { "my_MM", u" \u00B7 " },
        { "ar_MA", u" \u00B7 " },
        { "ur_PK", u" \u00B7 " },
        { "ar_EG", u"\u060C " },
        { "ar_SA", u"\u060C " },
        { "fa_IR", u"\u060C " },
        { "ur_IN", u"\u060C " },
        { "ps_AF", u"\u060C " },
        { "ckb_IQ", u"\u060C " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(LocaleCalendar::datePartSeparator(QLocale(QString::fromLatin1(row.locale))),
            QString::fromUtf16(row.separator));
    }
}

// A date of another year keeps its day and year apart by a comma, the Arabic one where the locale's digits are
// Arabic-Indic or Eastern Arabic-Indic: their thousands separator is a comma too, and "١٠, ٢٠٢٦" read as one number.
// Arabic or Urdu written with Latin digits, and other digits, keep the ASCII comma.
TEST(LocaleCalendar, ADatesYearIsSetOffByACommaThatCannotBeReadAsPartOfANumber)
{
    const struct {
        const char* locale;
        const char16_t* date;
    } rows[] = {
        { "en_US", u"Mar 10, 2026" },
        { "de_DE", u"M\u00E4rz 10, 2026" },
        { "ar_MA", u"\u0645\u0627\u0631\u0633 10, 2026" },
        { "ur_PK", u"\u0645\u0627\u0631\u0686 10, 2026" },
        { "bn_BD", u"\u09AE\u09BE\u09B0\u09CD\u099A \u09E7\u09E6, \u09E8\u09E6\u09E8\u09EC" },
        { "ar_EG", u"\u0645\u0627\u0631\u0633 \u0661\u0660\u060C \u0662\u0660\u0662\u0666" },
        { "ar_SA", u"\u0645\u0627\u0631\u0633 \u0661\u0660\u060C \u0662\u0660\u0662\u0666" },
        { "ckb_IQ", u"\u0626\u0627\u0632\u0627\u0631 \u0661\u0660\u060C \u0662\u0660\u0662\u0666" },
        { "fa_IR", u"\u0645\u0627\u0631\u0633 \u06F1\u06F0\u060C \u06F2\u06F0\u06F2\u06F6" },
        { "ur_IN", u"\u0645\u0627\u0631\u0686 \u06F1\u06F0\u060C \u06F2\u06F0\u06F2\u06F6" },
        { "ps_AF", u"\u0645\u0627\u0631\u0686 \u06F1\u06F0\u060C \u06F2\u06F0\u06F2\u06F6" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(LocaleCalendar::dateWithYear(QLocale(QString::fromLatin1(row.locale)), QDate(2026, 3, 10)),
            QString::fromUtf16(row.date));
    }
}

TEST(LocaleCalendar, HourPatternDropsMinutesSecondsAndTheirSeparators)
{
    const struct {
        const char16_t* pattern;
        const char16_t* hourOnly;
    } rows[] = {
        { u"h:mm AP", u"h AP" }, { u"AP h:mm", u"AP h" }, { u"HH:mm:ss", u"HH" }, { u"HH.mm", u"HH" },
        { u"H:mm 'Uhr'", u"H 'Uhr'" }, { u"HH 'h' mm", u"HH 'h'" }, { u"H:mm:ss.zzz t", u"H" },
        { u"h 'o''clock' AP", u"h 'o''clock' AP" }, // a doubled quote stays inside its literal
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.pattern).toStdString());
        EXPECT_EQ(LocaleCalendar::hourPattern(QString::fromUtf16(row.pattern)), QString::fromUtf16(row.hourOnly));
    }
}

// The reader's remembered offset must never differ from asking the zone afresh, whichever way through time it
// reads: forwards, backwards, and across the changes of zones with odd offsets and skipped midnights.
TEST(LocalTimeReader, AgreesWithTheZoneAcrossOffsetChanges)
{
    const char* zones[] = { "Europe/Berlin", "America/New_York", "America/Santiago", "Australia/Lord_Howe",
        "Asia/Kathmandu", "America/Sao_Paulo", "UTC" };
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        QList<QDateTime> instants;
        for (QDateTime t = calendarUtc(2018, 1, 1, 0, 7); t < calendarUtc(2019, 1, 1, 0); t = t.addSecs(97 * 60))
            instants.append(t);
        for (bool backwards : { false, true }) {
            LocalTimeReader reader(zone);
            for (qsizetype i = 0; i < instants.size(); ++i) {
                const QDateTime& t = instants[backwards ? instants.size() - 1 - i : i];
                const QDateTime local = t.toTimeZone(zone);
                ASSERT_EQ(reader.date(t), local.date()) << t.toString(Qt::ISODate).toStdString();
                ASSERT_EQ(reader.minuteOfDay(t), local.time().hour() * 60 + local.time().minute())
                    << t.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

TEST(LocaleCalendar, DaysAreCountedInTheCalendarsZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const LocaleCalendar germany(QLocale(QStringLiteral("de_DE")), berlin);
    const LocaleCalendar america(QLocale(QStringLiteral("en_US")), QTimeZone("America/New_York"));
    EXPECT_EQ(germany.timeZone(), berlin);

    // 23:30 UTC on Saturday 28 March is already Sunday in Berlin and still Saturday evening in New York.
    const QDateTime lateSaturday = calendarUtc(2026, 3, 28, 23, 30);
    EXPECT_EQ(germany.localDate(lateSaturday), QDate(2026, 3, 29));
    EXPECT_EQ(america.localDate(lateSaturday), QDate(2026, 3, 28));
    // Sunday 29 March in Berlin is 23 hours long: it starts at 23:00 UTC the day before.
    EXPECT_EQ(germany.startOfDate(QDate(2026, 3, 29)), calendarUtc(2026, 3, 28, 23));
    EXPECT_EQ(germany.startOfDate(QDate(2026, 3, 30)), calendarUtc(2026, 3, 29, 22));
    // The week of a zone-bound calendar begins at its own midnight whatever the process's zone.
    EXPECT_EQ(germany.startOfWeek(calendarUtc(2026, 4, 1, 12)), calendarUtc(2026, 3, 29, 22));
    EXPECT_EQ(
        america.startOfWeek(lateSaturday), QDateTime(QDate(2026, 3, 22), QTime(0, 0), QTimeZone("America/New_York")));
}
