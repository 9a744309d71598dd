#pragma once

#include "tracking/Session.h"

#include <QString>

#include <optional>

namespace forvale::NoteLength {

// The editors of a note (the stop card, the notes window) keep what the log keeps, counted in user-perceived
// characters, so nothing typed is dropped unseen at the write.
inline constexpr qsizetype maxLength = SessionRules::maxWrittenNoteLength;
// From here on the editors show how much of the room is used.
inline constexpr qsizetype counterFrom = 400;

// "437/500" from `counterFrom` characters on, else empty.
QString counterText(qsizetype graphemes);
// The text cut to its first `maxLength` characters, never inside one; none when it already fits.
std::optional<QString> cut(const QString& text);

} // namespace forvale::NoteLength
