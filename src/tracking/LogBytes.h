#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include <sys/types.h>

namespace forvale {

// Small byte-level helpers shared by the log's reading and its rewrite.
namespace LogBytes {

// Reads up to `length` bytes at `offset`, going on after an interruption; `got` is short only at the file's end. False
// with errno set on a failure.
bool readAt(int fd, char* into, qsizetype length, off_t offset, qsizetype& got);

// Where the first line break of any kind in `bytes` starts and ends (as `forEachLogLine` splits), or none. A break
// whose first bytes end the view is found once the bytes before it are carried into the next view.
struct Break {
    qsizetype start = 0;
    qsizetype end = 0;
};
std::optional<Break> firstBreak(QByteArrayView bytes);
// Where the last line break of any kind in `bytes` ends, or 0 when there is none.
qsizetype endOfLastBreak(QByteArrayView bytes);
// The bytes kept back from a line passed over, in case they start the break that ends it.
inline constexpr qsizetype breakPrefix = 2;

// How many of the bytes make whole lines: up to and with the last line feed (0 when there is none). Another writer's
// line is whole only once its line feed is written; the bytes after it may be half of one.
qsizetype wholeLinesLength(QByteArrayView bytes);

} // namespace LogBytes

} // namespace forvale
