#include "wrapped/HourLabel.h"

#include <QDateTime>

namespace forvale {

namespace {

// The time format without its minute, second and time-zone fields (with the separator before each), keeping quoted
// literals and everything else as written.
QString hourOnlyFormat(const QString& format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            continue;
        }
        if (quoted
            || (c != QLatin1Char('m') && c != QLatin1Char('s') && c != QLatin1Char('z') && c != QLatin1Char('t'))) {
            result += c;
            continue;
        }
        // Drop the whole field and the separator written just before it.
        while (i + 1 < format.size() && format[i + 1] == c)
            ++i;
        while (!result.isEmpty() && !result.back().isLetterOrNumber() && result.back() != QLatin1Char('\''))
            result.chop(1);
    }
    return result.trimmed();
}

} // namespace

QString hourLabel(int hour, const QLocale& locale)
{
    const QTime time(hour, 0);
    const QDateTime date(QDate(2000, 1, 1), time);
    if (!time.isValid() || !date.isValid())
        return QString::number(hour);
    const QString format = hourOnlyFormat(locale.timeFormat(QLocale::ShortFormat));
    if (format.isEmpty())
        return QString::number(hour);
    return locale.toString(date, format);
}

} // namespace forvale
