/*
 * Scans log bytes: readAt fills a buffer by repeated pread until it is full or the file ends,
 * firstBreak and endOfLastBreak find line breaks of every kind the log splits on, and
 * wholeLinesLength counts only up to the last line feed. Both break scans use memchr or memrchr
 * once per break byte and narrow the searched range after each hit, so later searches only look
 * where a nearer break could still lie.
 */
#include "tracking/LogBytes.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace forvale::LogBytes {

bool readAt(int fd, char* into, qsizetype length, off_t offset, qsizetype& got)
{
    got = 0;
    while (got < length) {
        // pread leaves the file position alone; a partial read just continues at offset + got.
        const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(length - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file: true is returned with got short of length.
        if (n == 0)
            break;
        got += n;
    }
    return true;
}

std::optional<Break> firstBreak(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // Every find stops at limit, so after a hit the remaining byte values are only sought before
    // it and the earliest break wins.
    qsizetype limit = size; // no break found before it yet
    const auto find = [&](int c, qsizetype from) -> qsizetype {
        if (from >= limit)
            return -1;
        const void* found = std::memchr(data + from, c, static_cast<size_t>(limit - from));
        return found ? static_cast<const unsigned char*>(found) - data : -1;
    };
    // Single bytes; memchr keeps a long stretch without any (a run of zero bytes) quick.
    for (const char c : { '\n', '\v', '\f', '\r' }) {
        if (const qsizetype at = find(c, 0); at >= 0)
            limit = at;
    }
    qsizetype start = limit;
    // The two- and three-byte breaks, by their last byte.
    const auto multibyte = [&](unsigned char last, qsizetype length, unsigned char first, unsigned char middle) {
        // Starting at length - 1 keeps the lead bytes at index 0 or above; a candidate without the
        // right lead bytes moves the search past it.
        for (qsizetype at = find(last, length - 1); at >= 0; at = find(last, at + 1)) {
            if (data[at - length + 1] == first && (length == 2 || data[at - 1] == middle)) {
                start = std::min(start, at - length + 1);
                limit = start;
                return;
            }
        }
    };
    multibyte(0x85, 2, 0xC2, 0);
    multibyte(0xA8, 3, 0xE2, 0x80);
    multibyte(0xA9, 3, 0xE2, 0x80);
    if (start == size)
        return std::nullopt;
    const unsigned char c = data[start];
    qsizetype length = 1;
    // CR then LF is one two-byte break: "a\r\nb" gives start 1, end 3; a CR ending the view counts
    // alone.
    if (c == '\r')
        length = start + 1 < size && data[start + 1] == '\n' ? 2 : 1;
    else if (c == 0xC2)
        length = 2;
    else if (c == 0xE2)
        length = 3;
    return Break { start, start + length };
}

qsizetype endOfLastBreak(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // Searches run only in [end, before), so end only rises and each hit marks a later break than
    // the last.
    qsizetype end = 0;
    const auto find = [&](int c, qsizetype before) -> qsizetype {
        const void* found = before > end ? ::memrchr(data + end, c, static_cast<size_t>(before - end)) : nullptr;
        return found ? static_cast<const unsigned char*>(found) - data : -1;
    };
    for (const char c : { '\n', '\v', '\f', '\r' }) {
        if (const qsizetype at = find(c, size); at >= 0)
            end = at + 1;
    }
    const auto multibyte = [&](unsigned char last, qsizetype length, unsigned char first, unsigned char middle) {
        for (qsizetype at = find(last, size); at >= length - 1; at = find(last, at)) {
            if (data[at - length + 1] == first && (length == 2 || data[at - 1] == middle)) {
                end = std::max(end, at + 1);
                return;
            }
        }
    };
    multibyte(0x85, 2, 0xC2, 0);
    multibyte(0xA8, 3, 0xE2, 0x80);
    multibyte(0xA9, 3, 0xE2, 0x80);
    return end;
}

qsizetype wholeLinesLength(QByteArrayView bytes)
{
    const void* feed = ::memrchr(bytes.data(), '\n', static_cast<size_t>(bytes.size()));
    // The +1 keeps the feed itself: "ab\ncd" gives 3.
    return feed ? static_cast<const char*>(feed) - bytes.data() + 1 : 0;
}

} // namespace forvale::LogBytes
