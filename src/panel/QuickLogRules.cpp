#include "panel/QuickLogRules.h"

#include "tracking/Session.h"

#include <QTextBoundaryFinder>
#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace forvale::QuickLogRules {

namespace {

// A character is a number when its first code point is one (its base; marks may follow).
bool isNumberCharacter(QStringView character)
{
    if (character.isEmpty())
        return false;
    char32_t first = character.front().unicode();
    if (character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        first = QChar::surrogateToUcs4(character[0], character[1]);
    return QChar::isNumber(first);
}

} // namespace

QString filteredNumber(QStringView text, qsizetype maxCharacters)
{
    QString kept;
    if (text.isEmpty() || maxCharacters <= 0)
        return kept;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    qsizetype count = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1 && count < maxCharacters;
         start = end, end = finder.toNextBoundary()) {
        const QStringView character = text.sliced(start, end - start);
        if (isNumberCharacter(character)) {
            kept += character;
            ++count;
        }
    }
    return kept;
}

QString limitedNote(const QString& note)
{
    if (note.size() <= maxNoteLength || graphemeCount(note) <= maxNoteLength)
        return note;
    return leadingGraphemes(note, maxNoteLength);
}

std::optional<QString> noteCounter(QStringView note)
{
    const qsizetype count = graphemeCount(note);
    if (count < noteCounterFrom)
        return std::nullopt;
    return QString::number(count) + QStringLiteral("/500");
}

qint64 wholeNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return 0;
    // Accumulated as a negative number so the most negative value fits too.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (value < (lowest + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == lowest ? 0 : -value;
}

std::optional<qint64> totalMinutes(QStringView hoursText, QStringView minutesText)
{
    qint64 total = 0;
    if (qMulOverflow(wholeNumber(hoursText), qint64(60), &total)
        || qAddOverflow(total, wholeNumber(minutesText), &total))
        return std::nullopt;
    return total;
}

std::optional<int> validMinutes(QStringView hoursText, QStringView minutesText)
{
    const std::optional<qint64> total = totalMinutes(hoursText, minutesText);
    if (!total || *total < shortestMinutes || *total > longestMinutes)
        return std::nullopt;
    return int(*total);
}

DurationTexts durationTexts(qint64 minutes)
{
    const qint64 clamped = std::clamp(minutes, qint64(shortestMinutes), qint64(longestMinutes));
    return { QString::number(clamped / 60), QString::number(clamped % 60) };
}

std::optional<DurationTexts> normalizedTexts(QStringView hoursText, QStringView minutesText)
{
    const std::optional<qint64> total = totalMinutes(hoursText, minutesText);
    if (!total || *total < shortestMinutes)
        return std::nullopt;
    return durationTexts(*total);
}

bool canStepDown(std::optional<int> validMinutes)
{
    return !validMinutes || *validMinutes > shortestMinutes;
}

bool canStepUp(std::optional<int> validMinutes)
{
    return !validMinutes || *validMinutes < longestMinutes;
}

qint64 stepDownTarget(std::optional<int> validMinutes)
{
    return qint64(validMinutes.value_or(invalidStepBase)) - stepMinutes;
}

qint64 stepUpTarget(std::optional<int> validMinutes)
{
    return qint64(validMinutes.value_or(invalidStepBase)) + stepMinutes;
}

} // namespace forvale::QuickLogRules
