/*
 * Turns durations into display text in each of the four duration styles. Inputs are hours as a
 * double or seconds as an integer. Hours are first converted with rounded, which clamps instead of
 * overflowing. Decimals come from fixed, which prints the same in every locale. statValue splits
 * text into a value and a unit for stat tiles, and inlineHours joins the two into one string. The
 * overloads that take the settings read the current style and forward it.
 */
#include "tracking/DashFormat.h"

#include "tracking/AppSettings.h"
#include "tracking/Totals.h"

#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace forvale::DashFormat {

namespace {

// Nearest integer, halves away from zero; out-of-range or NaN input is clamped instead of overflowing.
qint64 rounded(double value)
{
    if (std::isnan(value))
        return 0;
    // Kept below the qint64 maximum of about 9.22e18, so llround never overflows.
    constexpr double limit = 9.0e18;
    if (value >= limit)
        return static_cast<qint64>(limit);
    if (value <= -limit)
        return -static_cast<qint64>(limit);
    return std::llround(value);
}

// printf's "%.Nf" in the C locale, whatever locale the process runs in.
QString fixed(double value, int precision)
{
    // Large enough for the integer digits of the largest double plus a sign, a point and the small
    // precisions used here. If the conversion fails, the function returns "0".
    std::array<char, 400> buffer {};
    const auto result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString twoDigits(qint64 value)
{
    // Pads to two digits, so 5 becomes "05".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString groupedMinutes(qint64 minutes)
{
    // A locale whose numbers carry no group separator (the C locale) still prints the plain number.
    const QString text = QLocale().toString(minutes);
    return text.isEmpty() ? QString::number(minutes) : text;
}

QString joined(const StatValue& stat)
{
    return stat.unit.isEmpty() ? stat.value : stat.value + QLatin1Char(' ') + stat.unit;
}

} // namespace

QString clock(qint64 seconds)
{
    // Negative input clamps to zero. Example: 3725 seconds gives "1:02:05", and 125 gives "2:05".
    const qint64 s = std::max<qint64>(seconds, 0);
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 r = s % 60;
    if (s >= 3600)
        return QString::number(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(r);
    return QString::number(m) + QLatin1Char(':') + twoDigits(r);
}

StatValue statValue(double hours, DurationStyle style)
{
    // The value is rounded to whole minutes first. Under 60 minutes, every style except clock
    // shows minutes.
    const qint64 m = rounded(hours * 60.0);
    const QString min = QStringLiteral("min");
    const QString h = QStringLiteral("h");
    switch (style) {
    case DurationStyle::natural: {
        if (m < 0)
            return { QStringLiteral("0"), min };
        if (m < 60)
            return { QString::number(m), min };
        // From this point one decimal would print 100.0 or more, so whole hours are shown instead.
        if (hours >= 99.95)
            return { fixed(hours, 0), h };
        QString text = fixed(hours, 1);
        // Drops a trailing ".0", so 2.0 hours shows "2" while 1.5 shows "1.5".
        if (text.endsWith(QLatin1String(".0")))
            text.chop(2);
        return { text, h };
    }
    case DurationStyle::hoursMinutes: {
        if (m < 0)
            return { QStringLiteral("0"), min };
        if (m < 60)
            return { QString::number(m), min };
        // Example: 135 minutes gives the value "2 h 15" with unit "min", while 120 minutes gives
        // "2" with unit "h".
        const qint64 wholeHours = m / 60;
        const qint64 rest = m % 60;
        if (rest != 0)
            return { QString::number(wholeHours) + QStringLiteral(" h ") + QString::number(rest), min };
        return { QString::number(wholeHours), h };
    }
    case DurationStyle::minutes:
        return { groupedMinutes(std::max<qint64>(m, 0)), min };
    case DurationStyle::clock:
        // The empty unit makes joined return the bare clock text.
        return { clock(rounded(hours * 3600.0)), QString() };
    }
    return { QStringLiteral("0"), min };
}

QString inlineHours(double hours, DurationStyle style)
{
    // Whole seconds are computed so the natural style can show amounts under a minute. Example:
    // 0.01 h is 36 s, which shows "36 sec".
    const qint64 s = rounded(hours * 3600.0);
    switch (style) {
    case DurationStyle::clock:
        return clock(s);
    case DurationStyle::natural:
        if (s == 0)
            return QStringLiteral("0 min");
        if (s >= 1 && s <= 59)
            return QString::number(s) + QStringLiteral(" sec");
        return joined(statValue(hours, style));
    case DurationStyle::hoursMinutes:
    case DurationStyle::minutes:
        // Example: 20 seconds rounds to 0 minutes and shows "<1 min", while 30 seconds rounds to 1
        // minute.
        if (s >= 1 && rounded(hours * 60.0) < 1)
            return QStringLiteral("<1 min");
        return joined(statValue(hours, style));
    }
    return joined(statValue(hours, style));
}

QString sessionDuration(qint64 seconds, DurationStyle style)
{
    switch (style) {
    case DurationStyle::natural: {
        // Its own rule: whole minutes and hours, leftover seconds dropped rather than rounded.
        if (seconds < 60)
            return QString::number(std::max<qint64>(seconds, 0)) + QStringLiteral(" sec");
        // Example: 3719 seconds is 61 whole minutes and 1 whole hour, which shows "1 h 1 min".
        const qint64 wholeMinutes = seconds / 60;
        if (seconds < 3600)
            return QString::number(wholeMinutes) + QStringLiteral(" min");
        const qint64 wholeHours = seconds / 3600;
        if (wholeMinutes % 60 == 0)
            return QString::number(wholeHours) + QStringLiteral(" h");
        return QString::number(wholeHours) + QStringLiteral(" h ") + QString::number(wholeMinutes % 60)
            + QStringLiteral(" min");
    }
    case DurationStyle::hoursMinutes:
    case DurationStyle::minutes:
        // Seconds are clamped to zero before they are turned into hours.
        return inlineHours(static_cast<double>(std::max<qint64>(seconds, 0)) / 3600.0, style);
    case DurationStyle::clock:
        return clock(seconds);
    }
    return clock(seconds);
}

QString percentShare(double percent)
{
    // Keeps a tiny positive share from reading as "0%". Zero itself still prints "0%".
    if (percent > 0 && percent < 0.5)
        return QStringLiteral("<1%");
    // printf's rounding on purpose: the nearest whole number, a tie of the binary value to the even one.
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), "%.0f%%", percent);
    return QString::fromLatin1(text.data());
}

double nextMilestone(double hours)
{
    // Returns the first rung, in ladder order, that is strictly greater than the input; past the
    // last rung, it returns that last rung.
    for (int rung : Totals::milestoneLadder) {
        if (rung > hours)
            return rung;
    }
    return Totals::milestoneLadder.back();
}

QString sessionDuration(qint64 seconds, const AppSettings& settings)
{
    // The style is read at each call, so a change of style applies to the next string produced.
    return sessionDuration(seconds, settings.durationStyle());
}

QString inlineHours(double hours, const AppSettings& settings)
{
    return inlineHours(hours, settings.durationStyle());
}

StatValue statValue(double hours, const AppSettings& settings)
{
    return statValue(hours, settings.durationStyle());
}

} // namespace forvale::DashFormat
