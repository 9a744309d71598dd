#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// The rules of the manual-entry form's fields, apart from the widgets so they can be checked from tables.
namespace forvale::QuickLogRules {

inline constexpr int shortestMinutes = 1;
inline constexpr int longestMinutes = 960; // 16 hours
inline constexpr qsizetype hoursFieldLength = 2;
inline constexpr qsizetype minutesFieldLength = 3;
inline constexpr int stepMinutes = 5;
inline constexpr int invalidStepBase = 30; // what the step chips start from while the duration is invalid
inline constexpr qsizetype maxNoteLength = 500;
inline constexpr qsizetype noteCounterFrom = 400;

// The user-perceived characters of `text` that are numbers in the Unicode sense (digits of any script and other
// numeric characters), at most `maxCharacters` of them: "1a2b3" with 2 gives "12", "-5" gives "5".
QString filteredNumber(QStringView text, qsizetype maxCharacters);
// The note as typed, cut to its first `maxNoteLength` user-perceived characters.
QString limitedNote(const QString& note);
// The counter under the note ("412/500"), only from `noteCounterFrom` characters on.
std::optional<QString> noteCounter(QStringView note);

// A field read as a plain decimal integer: an optional "+" or "-" and ASCII digits. Anything else, an empty text
// and a number too large to hold count as 0.
qint64 wholeNumber(QStringView text);
// Hours × 60 + minutes; none when the total cannot be represented.
std::optional<qint64> totalMinutes(QStringView hoursText, QStringView minutesText);
// The total when it lies from 1 to 960 minutes, else none.
std::optional<int> validMinutes(QStringView hoursText, QStringView minutesText);

struct DurationTexts {
    QString hours;
    QString minutes;
    friend bool operator==(const DurationTexts&, const DurationTexts&) = default;
};
// The field texts for a number of minutes clamped to 1...960: 90 gives "1" and "30", 0 gives "0" and "1".
DurationTexts durationTexts(qint64 minutes);
// The texts the fields settle to when the focus leaves them: none (leave them as they are) when the total is below
// 1 minute or cannot be represented, else the clamped total's texts.
std::optional<DurationTexts> normalizedTexts(QStringView hoursText, QStringView minutesText);

// The step chips: "−5" while the duration is invalid or above 1 minute, "+5" while it is invalid or below 960; an
// invalid duration steps from 30 minutes. The targets are clamped by `durationTexts`.
bool canStepDown(std::optional<int> validMinutes);
bool canStepUp(std::optional<int> validMinutes);
qint64 stepDownTarget(std::optional<int> validMinutes);
qint64 stepUpTarget(std::optional<int> validMinutes);

} // namespace forvale::QuickLogRules
