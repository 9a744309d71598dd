#include "tracking/LogLineFilter.h"

#include "tracking/LogBytes.h"

#include <algorithm>
#include <cstring>

namespace forvale {

namespace {

// How much goes to the sink at a time, and the most of a run of zero bytes written as bytes rather than a hole.
constexpr qsizetype piece = qsizetype(1) << 20;
constexpr qsizetype holeBlock = 4096;

// ASCII letters in lower case, everything else as it is: ids are matched whatever their case.
void lowerAscii(const char* from, qsizetype length, char* into)
{
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        into[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

bool allZero(const char* bytes, qsizetype length)
{
    return length > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, static_cast<size_t>(length - 1)) == 0;
}

} // namespace

LogLineFilter::LogLineFilter(SessionRef which, qsizetype longest, Replace replace, Sink sink)
    : m_which(std::move(which))
    , m_longest(longest)
    , m_replace(std::move(replace))
    , m_sink(std::move(sink))
    , m_idText(TrackerJson::uuidText(m_which.id).toLatin1().toLower())
{
}

bool LogLineFilter::take(QByteArrayView bytes)
{
    m_carry.append(bytes.data(), bytes.size());
    return process(false);
}

bool LogLineFilter::takeZeros(qint64 count)
{
    // A short run is taken as bytes; a long one first makes its line too long to read, then goes out as a hole.
    const qint64 asBytes = m_passingOver ? 0 : std::min<qint64>(count, m_longest + 1);
    for (qint64 left = asBytes; left > 0;) {
        const qsizetype length = std::min<qint64>(left, piece);
        if (!take(QByteArray(length, '\0')))
            return false;
        left -= length;
    }
    const qint64 rest = count - asBytes;
    if (rest == 0)
        return true;
    // The last bytes of a line passed over, held back in case they began its break, go out before the hole: zero
    // bytes begin no break, and after it they would move past it.
    if (m_passingOver && !m_carry.isEmpty()) {
        if (!writeThrough(m_carry))
            return false;
        m_offset += m_carry.size();
        m_carry.resize(0);
    }
    if (!flush() || !m_sink.zeros(rest))
        return false;
    m_offset += rest;
    return true;
}

bool LogLineFilter::flush()
{
    if (m_pending.isEmpty())
        return true;
    if (!m_sink.write(m_pending))
        return false;
    // Its room is kept for the next piece: taken afresh each time, every megabyte of the log cost its page faults.
    m_pending.resize(0);
    return true;
}

bool LogLineFilter::finish()
{
    return process(true) && flush();
}

bool LogLineFilter::writeThrough(QByteArrayView bytes)
{
    if (!flush())
        return false;
    // Block by block, so that a run of zero bytes (a damaged stretch) takes no room in the new file either.
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype to = from;
        while (to < bytes.size() && !allZero(bytes.data() + to, std::min(holeBlock, bytes.size() - to)))
            to += std::min(holeBlock, bytes.size() - to);
        if (to > from && !m_sink.write(bytes.sliced(from, to - from)))
            return false;
        qsizetype zeros = to;
        while (zeros < bytes.size() && allZero(bytes.data() + zeros, std::min(holeBlock, bytes.size() - zeros)))
            zeros += std::min(holeBlock, bytes.size() - zeros);
        if (zeros > to && !m_sink.zeros(zeros - to))
            return false;
        from = zeros;
    }
    return true;
}

bool LogLineFilter::process(bool atEnd)
{
    qsizetype from = 0;
    if (m_passingOver) {
        const QByteArrayView all(m_carry);
        const std::optional<LogBytes::Break> ends = LogBytes::firstBreak(all);
        const qsizetype kept = atEnd || ends ? 0 : std::min(LogBytes::breakPrefix, all.size());
        const qsizetype through = ends ? ends->start : all.size() - kept;
        if (!writeThrough(all.first(through)) || ((ends || atEnd) && !m_sink.write("\n")))
            return false;
        if (!ends) {
            m_offset += all.size() - kept;
            m_carry.remove(0, all.size() - kept);
            return true;
        }
        m_passingOver = false;
        from = ends->end;
    }
    // Whole lines only, but at the end everything: a line feed ends every kind of break that could reach it. Past the
    // last one, other breaks may end lines too.
    const QByteArrayView rest = QByteArrayView(m_carry).sliced(from);
    qsizetype whole = rest.size();
    if (!atEnd) {
        whole = LogBytes::wholeLinesLength(rest);
        if (rest.size() - whole > m_longest)
            whole += LogBytes::endOfLastBreak(rest.sliced(whole));
    }
    if (!lines(rest.first(whole), m_offset + from))
        return false;
    qsizetype left = rest.size() - whole;
    qsizetype done = from + whole;
    if (left > m_longest) {
        // Unreadable whatever follows: what came so far goes through now, the rest as it comes.
        m_passingOver = true;
        const qsizetype kept = std::min(LogBytes::breakPrefix, left);
        if (!writeThrough(rest.sliced(whole, left - kept)))
            return false;
        done += left - kept;
    }
    m_offset += done;
    m_carry.remove(0, done);
    return true;
}

bool LogLineFilter::lines(QByteArrayView lines, qint64 offset)
{
    const qsizetype whole = lines.size();
    if (m_lowered.size() < whole)
        m_lowered.resize(whole);
    lowerAscii(lines.data(), whole, m_lowered.data());
    m_marks.clear();
    for (qsizetype searchFrom = 0;;) {
        const qsizetype found = QByteArrayView(m_lowered.constData(), whole).indexOf(m_idText, searchFrom);
        if (found < 0)
            break;
        m_marks.push_back(found);
        searchFrom = found + 1;
    }
    // No bytes may come as no memory at all, which memchr must not be given.
    for (const char* escape = lines.data(); whole > 0
         && (escape
             = static_cast<const char*>(std::memchr(escape, '\\', static_cast<size_t>(lines.data() + whole - escape))));
         ++escape)
        m_marks.push_back(escape - lines.data());
    std::sort(m_marks.begin(), m_marks.end());
    auto mark = m_marks.cbegin();
    bool ok = true;
    forEachLogLine(lines, [&](QByteArrayView line) {
        const qsizetype lineStart = line.data() - lines.data();
        const qsizetype lineEnd = lineStart + line.size();
        while (mark != m_marks.cend() && *mark < lineStart)
            ++mark;
        const bool mayCarry = mark != m_marks.cend() && *mark < lineEnd && line.size() <= m_longest;
        std::optional<Session> session = mayCarry ? m_reader.read(line) : std::nullopt;
        bool isTarget = false;
        if (session && session->id() == m_which.id) {
            m_idSeen = true;
            if (!m_which.asRead) {
                if (m_found) {
                    m_sharedId = true;
                    ok = false;
                    return false;
                }
                isTarget = true;
            } else if (*session == *m_which.asRead) {
                isTarget = !m_found && m_copiesSeen++ == m_which.copy;
            }
        }
        if (isTarget) {
            if (!m_replace(*session, Session::LinePlace { offset + lineStart, line.size() }, m_pending)) {
                ok = false;
                return false;
            }
            m_found = true;
        } else {
            m_pending += line;
            m_pending += '\n';
        }
        if (m_pending.size() >= piece && !flush()) {
            ok = false;
            return false;
        }
        return true;
    });
    return ok;
}

} // namespace forvale
