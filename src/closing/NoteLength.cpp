#include "closing/NoteLength.h"

namespace forvale::NoteLength {

QString counterText(qsizetype graphemes)
{
    return graphemes >= counterFrom ? QString::number(graphemes) + u'/' + QString::number(maxLength) : QString();
}

std::optional<QString> cut(const QString& text)
{
    // A text of no more code units than the limit cannot hold more characters.
    if (text.size() <= maxLength || graphemeCount(text) <= maxLength)
        return std::nullopt;
    return leadingGraphemes(text, maxLength);
}

} // namespace forvale::NoteLength
