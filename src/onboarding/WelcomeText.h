#pragma once

#include <QString>

// Names typed in the welcome are counted in user-perceived characters (an emoji or an accented letter is one) and
// trimmed of spaces and tabs only: a line break is part of what was typed.
namespace forvale::WelcomeText {

QString trimmed(const QString& text);
qsizetype characterCount(const QString& text);
// The first `count` characters, never splitting one.
QString firstCharacters(const QString& text, qsizetype count);
// The text cut to `limit` characters when it holds more; otherwise the text itself.
QString limited(const QString& text, qsizetype limit);
// At least two characters once trimmed: what a name needs to be committed.
bool isCommittable(const QString& text);

// The most characters a project name and a new mode's name hold while typed.
inline constexpr qsizetype projectNameLimit = 40;

} // namespace forvale::WelcomeText
