#include "tracking/SessionLineReader.h"

#include <QUuid>

#include <array>
#include <cstring>
#include <string_view>

namespace forvale {

namespace {

enum Field { activeSeconds, endedAt, id, note, skillId, source, startedAt, fieldCount };
constexpr std::array<std::string_view, fieldCount> fieldNames
    = { "activeSeconds", "endedAt", "id", "note", "skillId", "source", "startedAt" };

// The field a key names; `expected` (the next in the written order) is tried first.
int fieldOf(QByteArrayView key, int expected)
{
    const std::string_view text(key.data(), static_cast<size_t>(key.size()));
    if (fieldNames[static_cast<size_t>(expected)] == text)
        return expected;
    for (int field = 0; field < fieldCount; ++field) {
        if (fieldNames[static_cast<size_t>(field)] == text)
            return field;
    }
    return -1;
}

constexpr std::array<signed char, 256> hexValues = [] {
    std::array<signed char, 256> values {};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        values[static_cast<size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[static_cast<size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        values[static_cast<size_t>(c)] = static_cast<signed char>(c - 'A' + 10);
    return values;
}();

int hexValue(char c)
{
    return hexValues[static_cast<unsigned char>(c)];
}

// The 36-character hyphenated form, in either case.
std::optional<QUuid> uuid(QByteArrayView text)
{
    if (text.size() != 36)
        return std::nullopt;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    // Where each of the sixteen bytes' two digits stand.
    static constexpr std::array<qsizetype, 16> at = { 0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34 };
    std::array<char, 16> bytes {};
    int invalid = 0;
    for (size_t i = 0; i < 16; ++i) {
        const int high = hexValue(text[at[i]]);
        const int low = hexValue(text[at[i] + 1]);
        invalid |= high | low;
        bytes[i] = static_cast<char>((high << 4) | low);
    }
    if (invalid < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
}

int sessionLineReaderDigitsAt(QByteArrayView text, qsizetype pos, int count)
{
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<qint64>(era) * 146097 + dayOfEra - 719468;
}

// "2025-03-04T09:30:00Z", the one form the tracker writes, in milliseconds since the epoch. Any other form
// (an offset, a fraction, a year before 1) is left to the strict decoder.
std::optional<qint64> ownDate(QByteArrayView text)
{
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != 'Z')
        return std::nullopt;
    const int year = sessionLineReaderDigitsAt(text, 0, 4);
    const int month = sessionLineReaderDigitsAt(text, 5, 2);
    const int day = sessionLineReaderDigitsAt(text, 8, 2);
    const int hour = sessionLineReaderDigitsAt(text, 11, 2);
    const int minute = sessionLineReaderDigitsAt(text, 14, 2);
    const int second = sessionLineReaderDigitsAt(text, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return std::nullopt;
    static constexpr int monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const int daysInMonth = monthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (day > daysInMonth)
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * 1000;
}

// Writes `code` as UTF-8 at `out` and returns the end of what it wrote.
char* putUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

char16_t hexUnit(QByteArrayView raw, qsizetype at)
{
    int unit = 0;
    for (qsizetype i = at; i < at + 4; ++i)
        unit = unit * 16 + hexValue(raw[i]);
    return static_cast<char16_t>(unit);
}

// The text of a string whose escapes were checked while scanning, as UTF-8. Nothing for half a surrogate
// pair, which only the strict decoder reads (as its own, lossy, text).
std::optional<QByteArray> unescaped(QByteArrayView raw)
{
    // Every escape is longer than what it stands for (\uXXXX is 6 bytes for at most 3, a pair 12 for 4), so the
    // text fits in the raw string's length: it is written in place, with no check or growth at each byte.
    QByteArray text(raw.size(), Qt::Uninitialized);
    char* out = text.data();
    qsizetype runStart = 0;
    const auto copyRun = [&](qsizetype end) {
        std::memcpy(out, raw.data() + runStart, static_cast<size_t>(end - runStart));
        out += end - runStart;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The text between escapes goes by at memchr's pace, not a byte at a time.
        const auto* escape
            = static_cast<const char*>(std::memchr(raw.data() + i, '\\', static_cast<size_t>(raw.size() - i)));
        if (!escape)
            break;
        i = escape - raw.data();
        copyRun(i);
        const char kind = raw[++i];
        switch (kind) {
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u': {
            const char16_t unit = hexUnit(raw, i + 1);
            i += 4;
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit)) {
                if (i + 6 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u')
                    return std::nullopt;
                const char16_t low = hexUnit(raw, i + 3);
                if (!QChar::isLowSurrogate(low))
                    return std::nullopt;
                code = QChar::surrogateToUcs4(unit, low);
                i += 6;
            } else if (QChar::isLowSurrogate(unit)) {
                return std::nullopt;
            }
            out = putUtf8(out, code);
            break;
        }
        default: // '"', '\\', '/'
            *out++ = kind;
            break;
        }
        runStart = i + 1;
    }
    copyRun(raw.size());
    text.truncate(out - text.constData());
    return text;
}

} // namespace

std::optional<Session> SessionLineReader::read(QByteArrayView line)
{
    FastResult fast = readOwnForm(line);
    switch (fast.verdict) {
    case Verdict::session:
        return std::move(fast.session);
    case Verdict::notJson:
        return std::nullopt;
    case Verdict::other:
        break;
    }
    return TrackerJson::decodeSession(line);
}

SessionLineReader::FastResult SessionLineReader::readOwnForm(QByteArrayView line)
{
    FastResult result;
    if (std::optional<Session> written = writtenLayout(line)) {
        result.verdict = Verdict::session;
        result.session = std::move(written);
        return result;
    }
    std::array<RawString, fieldCount> strings {};
    std::array<bool, fieldCount> seen {};
    qint64 seconds = 0;

    m_at = line.data();
    m_end = line.data() + line.size();
    skipSpace();
    if (!take('{'))
        return result;
    for (int count = 0; count < fieldCount; ++count) {
        skipSpace();
        RawString key;
        Scan scan = string(key);
        if (scan != Scan::ok) {
            result.verdict = scan == Scan::notJson ? Verdict::notJson : Verdict::other;
            return result;
        }
        const int field = key.hasEscape ? -1 : fieldOf(key.bytes, count);
        if (field < 0 || seen[static_cast<size_t>(field)])
            return result;
        seen[static_cast<size_t>(field)] = true;
        skipSpace();
        if (!take(':'))
            return result;
        skipSpace();
        scan = field == activeSeconds ? integer(seconds) : string(strings[static_cast<size_t>(field)]);
        if (scan != Scan::ok) {
            result.verdict = scan == Scan::notJson ? Verdict::notJson : Verdict::other;
            return result;
        }
        skipSpace();
        if (!take(count + 1 < fieldCount ? ',' : '}'))
            return result;
    }
    skipSpace();
    if (m_at != m_end)
        return result;

    result.session = session(
        strings[id], strings[startedAt], strings[endedAt], seconds, strings[note], strings[skillId], strings[source]);
    if (result.session)
        result.verdict = Verdict::session;
    return result;
}

std::optional<Session> SessionLineReader::session(const RawString& idText, const RawString& startText,
    const RawString& endText, qint64 seconds, const RawString& noteText, const RawString& skillText,
    const RawString& sourceText)
{
    // Every field but the note in its plain form; anything unusual is the strict decoder's to read.
    for (const RawString* raw : { &idText, &startText, &endText, &skillText, &sourceText }) {
        if (raw->hasEscape || !raw->isAscii)
            return std::nullopt;
    }
    const auto sessionId = uuid(idText.bytes);
    const auto start = ownDate(startText.bytes);
    const auto end = ownDate(endText.bytes);
    if (!sessionId || !start || !end)
        return std::nullopt;
    std::optional<QByteArray> note
        = noteText.hasEscape ? unescaped(noteText.bytes) : std::optional(noteText.bytes.toByteArray());
    if (!note)
        return std::nullopt;
    return Session::fromStored(
        *sessionId, sharedText(skillText.bytes), *start, *end, seconds, std::move(*note), sharedText(sourceText.bytes));
}

std::optional<Session> SessionLineReader::writtenLayout(QByteArrayView line)
{
    m_at = line.data();
    m_end = line.data() + line.size();
    const auto literal = [this](std::string_view text) {
        if (m_end - m_at < static_cast<qsizetype>(text.size()) || std::memcmp(m_at, text.data(), text.size()) != 0)
            return false;
        m_at += text.size();
        return true;
    };
    // A date or an id: a string of known length, whose characters the parse of its value checks one by one.
    const auto fixed = [this](qsizetype length, RawString& out) {
        if (m_end - m_at < length + 2 || m_at[0] != '"' || m_at[length + 1] != '"')
            return false;
        out.bytes = QByteArrayView(m_at + 1, length);
        m_at += length + 2;
        return true;
    };
    qint64 seconds = 0;
    RawString idText, startText, endText, noteText, skillText, sourceText;
    const bool laidOut = literal(R"({"activeSeconds":)") && integer(seconds) == Scan::ok && literal(R"(,"endedAt":)")
        && fixed(20, endText) && literal(R"(,"id":)") && fixed(36, idText) && literal(R"(,"note":)")
        && string(noteText) == Scan::ok && literal(R"(,"skillId":)") && string(skillText) == Scan::ok
        && literal(R"(,"source":)") && string(sourceText) == Scan::ok && literal(R"(,"startedAt":)")
        && fixed(20, startText) && literal("}") && m_at == m_end;
    if (!laidOut)
        return std::nullopt;
    return session(idText, startText, endText, seconds, noteText, skillText, sourceText);
}

SessionLineReader::Scan SessionLineReader::string(RawString& out)
{
    if (!take('"'))
        return Scan::other;
    const char* start = m_at;
    out = {};
    while (m_at != m_end) {
        // Plain characters go by in words; only quotes, backslashes, control and non-ASCII bytes stop here.
        while (m_end - m_at >= 8) {
            const quint64 word = Bytes::load(m_at);
            // Once a string is known not to be ASCII, further non-ASCII bytes need no stop.
            if (const quint64 flags = Bytes::anyBelow(word, 0x20) | Bytes::anyEqual(word, '"')
                    | Bytes::anyEqual(word, '\\') | (out.isAscii ? Bytes::anyNonAscii(word) : 0)) {
                m_at += Bytes::firstFlagged(flags);
                break;
            }
            m_at += 8;
        }
        if (m_at == m_end)
            break;
        const auto byte = static_cast<unsigned char>(*m_at);
        if (byte == '"')
            break;
        if (byte < 0x20)
            return Scan::notJson;
        if (byte == '\\') {
            out.hasEscape = true;
            const qsizetype escape = TrackerJson::escapeLength(QByteArrayView(m_at + 1, m_end));
            if (escape == 0)
                return Scan::notJson;
            m_at += escape;
        } else if (byte >= 0x80) {
            out.isAscii = false;
        }
        ++m_at;
    }
    if (m_at == m_end)
        return Scan::other; // cut off: the strict decoder says what it is
    out.bytes = QByteArrayView(start, m_at++ - start);
    if (!out.isAscii && !isValidUtf8(out.bytes))
        return Scan::notJson;
    return Scan::ok;
}

// A whole number as JSON writes it, of at most 15 digits so that every reader gets it exactly.
SessionLineReader::Scan SessionLineReader::integer(qint64& out)
{
    const bool negative = take('-');
    const char* start = m_at;
    qint64 value = 0;
    while (m_at != m_end && *m_at >= '0' && *m_at <= '9' && m_at - start < 16)
        value = value * 10 + (*m_at++ - '0');
    const qsizetype digits = m_at - start;
    if (digits == 0 || digits > 15 || (digits > 1 && *start == '0'))
        return Scan::other;
    if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E' || (*m_at >= '0' && *m_at <= '9')))
        return Scan::other;
    out = negative ? -value : value;
    return Scan::ok;
}

QString SessionLineReader::sharedText(QByteArrayView ascii)
{
    if (m_lastShared < static_cast<qsizetype>(m_shared.size())
        && m_shared[static_cast<size_t>(m_lastShared)].first == ascii)
        return m_shared[static_cast<size_t>(m_lastShared)].second;
    for (size_t i = 0; i < m_shared.size(); ++i) {
        if (m_shared[i].first == ascii) {
            m_lastShared = static_cast<qsizetype>(i);
            return m_shared[i].second;
        }
    }
    QString text = QString::fromLatin1(ascii);
    // A log with endless distinct ids gets no sharing beyond the first ones, rather than a slow lookup.
    if (m_shared.size() < 64) {
        m_lastShared = static_cast<qsizetype>(m_shared.size());
        m_shared.emplace_back(ascii.toByteArray(), text);
    }
    return text;
}

} // namespace forvale
