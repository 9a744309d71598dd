/*
 * Measures and cuts typed names by user-perceived character (grapheme), using QTextBoundaryFinder,
 * so a character made of several UTF-16 units is counted once and never split. limited cuts with
 * firstCharacters only when characterCount is over the limit, and isCommittable counts only after
 * trimmed has stripped outer spaces and tabs.
 */
#include "onboarding/WelcomeText.h"

#include <QTextBoundaryFinder>

namespace forvale::WelcomeText {
namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start closes one character, and the start itself is not reported:
    // "ab" gives boundaries 1 and 2, so a count of 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text holds fewer characters than asked for, so all of it is kept.
        if (next == -1)
            return text;
        position = next;
        ++seen;
    }
    return text.first(position);
}

QString limited(const QString& text, qsizetype limit)
{
    return characterCount(text) > limit ? firstCharacters(text, limit) : text;
}

bool isCommittable(const QString& text)
{
    return characterCount(trimmed(text)) >= 2;
}

} // namespace forvale::WelcomeText
