/*
 * Holds one logged session as plain stored values and converts it to and from JSON: dates as
 * milliseconds since the epoch, with noDate for an invalid date, the note as UTF-8, and the line's
 * place packed into one integer. Encoding writes a fixed form with sorted keys, integral numbers
 * without fractions, and every control or line-separator character escaped, so each encoded value
 * stays on one line. Decoding first checks the bytes against JSON's strict grammar and only then
 * hands them to Qt's parser, with any byte order mark inside a string escaped so that it survives.
 * Dates and ids are read only in their exact written forms. SessionRules then checks the values
 * against the length, duration and source limits, and counts user-perceived characters only when a
 * cheap size bound is not enough.
 */
#include "tracking/Session.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace forvale {

namespace {

qint64 storedDate(const QDateTime& date)
{
    // An invalid date is stored as the noDate sentinel, which dateOf turns back into an invalid
    // QDateTime, so the round trip keeps the date invalid.
    return date.isValid() ? date.toMSecsSinceEpoch() : Session::noDate;
}

} // namespace

Session::Session(QUuid id, QString skillId, const QDateTime& startedAt, const QDateTime& endedAt, qint64 activeSeconds,
    const QString& note, QString source)
    : m_id(id)
    , m_startedAt(storedDate(startedAt))
    , m_endedAt(storedDate(endedAt))
    , m_activeSeconds(activeSeconds)
    , m_skillId(std::move(skillId))
    , m_source(std::move(source))
    , m_note(note.toUtf8())
{
}

// Takes the stored values as they are, with no conversion, so the dates and the note bytes stay
// exactly as they were read.
Session Session::fromStored(QUuid id, QString skillId, qint64 startedAtMSecs, qint64 endedAtMSecs, qint64 activeSeconds,
    QByteArray noteUtf8, QString source)
{
    Session session;
    session.m_id = id;
    session.m_startedAt = startedAtMSecs;
    session.m_endedAt = endedAtMSecs;
    session.m_activeSeconds = activeSeconds;
    session.m_skillId = std::move(skillId);
    session.m_source = std::move(source);
    session.m_note = std::move(noteUtf8);
    return session;
}

QString Session::note() const
{
    return noteOfUtf8(m_note);
}

QString Session::noteOfUtf8(QByteArrayView utf8)
{
    // QString::fromUtf8 drops a leading byte order mark, which in a note is a character the user typed.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

Session Session::withNote(const QString& note) const
{
    // The copy's line place is cleared because a new note changes the length of the encoded line,
    // so the place recorded for the old line no longer describes it.
    Session changed = *this;
    changed.m_note = note.toUtf8();
    changed.m_linePlace = 0;
    return changed;
}

std::optional<Session::LinePlace> Session::linePlace() const
{
    // 0 means there is no place; setLinePlace never packs a 0, because a valid length is at least
    // 1.
    if (m_linePlace == 0)
        return std::nullopt;
    // The offset sits in the high bits and the length in the low linePlaceLengthBits bits: with L
    // bits for the length, offset 100 and length 40 pack to (100 << L) | 40, and a mask of L ones
    // gets 40 back.
    const quint64 lengthMask = (quint64(1) << linePlaceLengthBits) - 1;
    return LinePlace { qint64(m_linePlace >> linePlaceLengthBits), qint64(m_linePlace & lengthMask) };
}

void Session::setLinePlace(qint64 offset, qint64 length)
{
    // Both parts must fit their bit fields. A negative or too large offset, or a length that is 0
    // or too long, leaves the session with no place rather than a wrapped one.
    const bool fits = offset >= 0 && offset < (qint64(1) << (64 - linePlaceLengthBits)) && length > 0
        && length < (qint64(1) << linePlaceLengthBits);
    m_linePlace = fits ? (quint64(offset) << linePlaceLengthBits) | quint64(length) : 0;
}

void Session::moveLinePlace(qint64 delta)
{
    // A shift that takes the offset below zero drops the place through setLinePlace's check, and a
    // session with no place stays without one.
    if (const std::optional<LinePlace> place = linePlace())
        setLinePlace(place->offset + delta, place->length);
}

QDateTime Session::dateOf(qint64 msecs)
{
    // A UTC date made from milliseconds needs no time zone data of its own.
    return msecs == noDate ? QDateTime() : QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

OpenSessionMarker::OpenSessionMarker(
    QUuid id, QString skillId, QDateTime startedAt, qint64 activeSeconds, QDateTime lastSeenAt)
    : m_id(id)
    , m_skillId(std::move(skillId))
    , m_startedAt(std::move(startedAt))
    , m_activeSeconds(activeSeconds)
    , m_lastSeenAt(std::move(lastSeenAt))
{
}

namespace {

namespace Keys {
const QString activeSeconds = QStringLiteral("activeSeconds");
const QString endedAt = QStringLiteral("endedAt");
const QString id = QStringLiteral("id");
const QString lastSeenAt = QStringLiteral("lastSeenAt");
const QString note = QStringLiteral("note");
const QString skillId = QStringLiteral("skillId");
const QString source = QStringLiteral("source");
const QString startedAt = QStringLiteral("startedAt");
} // namespace Keys

void appendHexEscape(QByteArray& out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}

void appendString(QByteArray& out, QStringView text)
{
    out += '"';
    // Each stretch that needs no escape is turned into UTF-8 in one piece. runStart marks where
    // the current stretch began, and flushRun moves it just past the unit being escaped.
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            out += text.mid(runStart, end - runStart).toUtf8();
        runStart = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char* simple = nullptr;
        switch (unit) {
        case u'"':
            simple = "\\\"";
            break;
        case u'\\':
            simple = "\\\\";
            break;
        case u'/':
            simple = "\\/";
            break;
        case u'\b':
            simple = "\\b";
            break;
        case u'\f':
            simple = "\\f";
            break;
        case u'\n':
            simple = "\\n";
            break;
        case u'\r':
            simple = "\\r";
            break;
        case u'\t':
            simple = "\\t";
            break;
        default:
            break;
        }
        // Line breaks the log reader splits at must never appear raw inside a line.
        const bool needsHex = unit < 0x20 || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
        if (!simple && !needsHex)
            continue;
        // For a"b, the run a is flushed at the quote, then \" is written, and the final flush
        // writes b. Escaped units are never surrogates, so a run never splits a surrogate pair.
        flushRun(i);
        if (simple)
            out += simple;
        else
            appendHexEscape(out, unit);
    }
    flushRun(text.size());
    out += '"';
}

bool appendValue(QByteArray& out, const QJsonValue& value)
{
    // Writes each value in one fixed form, so equal values give equal bytes. An undefined value or
    // a non-finite number returns false; the failure passes up through the enclosing arrays and
    // objects and leaves out partly written, for encode to discard.
    switch (value.type()) {
    case QJsonValue::Null:
        out += "null";
        return true;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return true;
    case QJsonValue::Double: {
        // A number that the CBOR conversion marks as an integer is written from its exact integer.
        // Otherwise an integral double below 9.2e18 in magnitude, such as 1500.0, is written as
        // 1500, with the cast kept inside qint64. Any other number is written as the shortest text
        // that reads back to the same double, such as 0.25.
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        if (cbor.isInteger()) {
            out += QByteArray::number(cbor.toInteger());
            return true;
        }
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return false;
        if (number == std::trunc(number) && std::fabs(number) < 9.2e18)
            out += QByteArray::number(static_cast<qint64>(number));
        else
            out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        return true;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            if (!appendValue(out, array.at(i)))
                return false;
        }
        out += ']';
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Keys are sorted so that the same object always gives the same bytes.
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end());
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ',';
            appendString(out, keys.at(i));
            out += ':';
            if (!appendValue(out, object.value(keys.at(i))))
                return false;
        }
        out += '}';
        return true;
    }
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

// Reads `count` decimal digits at `pos`; -1 when any is not a digit.
int digitsAt(QStringView text, qsizetype pos, int count)
{
    // The bounds check comes first, so a short text returns -1 instead of reading past its end.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// JSON's grammar, checked before Qt's parser builds the document: Qt's parser alone also takes raw control
// characters in strings, unknown escapes ("\X" as "X") and numbers such as ".5" and "1.".
class JsonGrammar {
public:
    explicit JsonGrammar(QByteArrayView text)
        : m_at(reinterpret_cast<const unsigned char*>(text.data()))
        , m_end(m_at + text.size())
    {
    }

    // Takes one leading UTF-8 byte order mark, then exactly one value with only JSON whitespace
    // around it. Anything left over fails: for "01", number() stops after the 0 and the text is
    // refused.
    bool isOneText()
    {
        static constexpr unsigned char byteOrderMark[] = { 0xEF, 0xBB, 0xBF };
        if (m_end - m_at >= 3 && std::memcmp(m_at, byteOrderMark, 3) == 0)
            m_at += 3;
        skipSpace();
        if (!value(0))
            return false;
        skipSpace();
        return m_at == m_end;
    }

private:
    // Deeper nesting than any of our files has is refused rather than followed down the stack.
    static constexpr int maxDepth = 256;

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != static_cast<unsigned char>(c))
            return false;
        ++m_at;
        return true;
    }

    bool word(std::string_view text)
    {
        if (static_cast<size_t>(m_end - m_at) < text.size() || std::memcmp(m_at, text.data(), text.size()) != 0)
            return false;
        m_at += text.size();
        return true;
    }

    // Dispatches on the first byte. Each nested object or array raises depth by one, and past
    // maxDepth the input is refused instead of recursed into. A byte that starts nothing else is
    // tried as a number.
    bool value(int depth)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return depth < maxDepth && object(depth + 1);
        case '[':
            return depth < maxDepth && array(depth + 1);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool object(int depth)
    {
        // Skips the opening brace the caller saw. An empty object closes at once; otherwise
        // members repeat while a comma follows, so a trailing comma fails at the next string().
        ++m_at;
        skipSpace();
        if (take('}'))
            return true;
        do {
            skipSpace();
            if (!string())
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (!value(depth))
                return false;
            skipSpace();
        } while (take(','));
        return take('}');
    }

    bool array(int depth)
    {
        // Same shape as object: after a trailing comma, value() sees the closing bracket and
        // fails.
        ++m_at;
        skipSpace();
        if (take(']'))
            return true;
        do {
            skipSpace();
            if (!value(depth))
                return false;
            skipSpace();
        } while (take(','));
        return take(']');
    }

    bool digits()
    {
        const auto* start = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    bool number()
    {
        // An optional minus, then either a lone 0 or a digit run that starts with 1 to 9. A
        // fraction and an exponent each need at least one digit, so .5, 1., - and 1e are all
        // refused.
        take('-');
        if (take('0')) {
            // No leading zeros.
        } else if (m_at == m_end || *m_at < '1' || *m_at > '9' || !digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    bool string()
    {
        if (!take('"'))
            return false;
        // Bytes are scanned for a quote, a backslash or a control byte, and each run between them
        // is checked as UTF-8 when it ends. Every byte of a multi-byte character is 0x80 or above,
        // so cutting runs at these ASCII bytes never splits a character.
        const auto* runStart = m_at;
        while (m_at != m_end) {
            const unsigned char c = *m_at;
            if (c == '"' || c == '\\') {
                if (!isValidUtf8(QByteArrayView(runStart, m_at - runStart)))
                    return false;
                ++m_at;
                if (c == '"')
                    return true;
                // The escape after the backslash is checked for form only and then skipped, and a
                // fresh run starts after it.
                const qsizetype escape = TrackerJson::escapeLength(QByteArrayView(m_at, m_end - m_at));
                if (escape == 0)
                    return false;
                m_at += escape;
                runStart = m_at;
            } else if (c < 0x20) {
                return false;
            } else {
                ++m_at;
            }
        }
        // Input that runs out before the closing quote is refused.
        return false;
    }

    const unsigned char* m_at;
    const unsigned char* m_end;
};

} // namespace

namespace TrackerJson {

// Returns none when any part cannot be written, rather than the partial bytes.
std::optional<QByteArray> encode(const QJsonValue& value)
{
    QByteArray out;
    if (!appendValue(out, value))
        return std::nullopt;
    return out;
}

QJsonObject toJson(const Session& session)
{
    return QJsonObject {
        { Keys::activeSeconds, session.activeSeconds() },
        { Keys::endedAt, dateText(session.endedAt()) },
        { Keys::id, uuidText(session.id()) },
        { Keys::note, session.note() },
        { Keys::skillId, session.skillId() },
        { Keys::source, session.source() },
        { Keys::startedAt, dateText(session.startedAt()) },
    };
}

QJsonObject toJson(const OpenSessionMarker& marker)
{
    return QJsonObject {
        { Keys::activeSeconds, marker.activeSeconds() },
        { Keys::id, uuidText(marker.id()) },
        { Keys::lastSeenAt, dateText(marker.lastSeenAt()) },
        { Keys::skillId, marker.skillId() },
        { Keys::startedAt, dateText(marker.startedAt()) },
    };
}

std::optional<QByteArray> encode(const Session& session)
{
    // dateText gives a null string for an invalid date or for a year the written form cannot hold,
    // so such a session is not encoded at all and never produces a line whose dates would not read
    // back.
    if (dateText(session.startedAt()).isNull() || dateText(session.endedAt()).isNull())
        return std::nullopt;
    return encode(QJsonValue(toJson(session)));
}

std::optional<QByteArray> encode(const OpenSessionMarker& marker)
{
    // Same refusal as for a session, for the marker's start and last-seen dates.
    if (dateText(marker.startedAt()).isNull() || dateText(marker.lastSeenAt()).isNull())
        return std::nullopt;
    return encode(QJsonValue(toJson(marker)));
}

qsizetype escapeLength(QByteArrayView rest)
{
    if (rest.isEmpty())
        return 0;
    switch (rest.front()) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return 1;
    case 'u':
        if (rest.size() < 5)
            return 0;
        for (qsizetype i = 1; i <= 4; ++i) {
            if (!isHexDigit(static_cast<unsigned char>(rest[i])))
                return 0;
        }
        return 5;
    default:
        return 0;
    }
}

bool isJsonText(QByteArrayView utf8)
{
    return JsonGrammar(utf8).isOneText();
}

std::optional<QJsonValue> parse(QByteArrayView utf8)
{
    if (!isJsonText(utf8))
        return std::nullopt;
    // Qt's reader decodes each string with QString::fromUtf8, which drops a byte order mark at a string's start. The
    // grammar holds, so every one past the text's own leading mark is inside a string, where its escape means the
    // same and survives.
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    QByteArray bytes = utf8.toByteArray();
    const qsizetype from = bytes.startsWith(byteOrderMark) ? 3 : 0;
    for (qsizetype at = bytes.indexOf(byteOrderMark, from); at >= 0; at = bytes.indexOf(byteOrderMark, at + 6))
        bytes.replace(at, 3, "\\ufeff");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Qt's own verdict must also pass, even after the grammar check has.
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

std::optional<Session> decodeSession(const QJsonObject& object)
{
    // Every field is required with its exact type and form, and one missing, mistyped or malformed
    // field rejects the whole object. The values are not checked against SessionRules here.
    const auto activeSeconds = integerField(object, Keys::activeSeconds);
    const auto endedAt = dateField(object, Keys::endedAt);
    const auto id = uuidField(object, Keys::id);
    const auto note = stringField(object, Keys::note);
    const auto skillId = stringField(object, Keys::skillId);
    const auto source = stringField(object, Keys::source);
    const auto startedAt = dateField(object, Keys::startedAt);
    if (!activeSeconds || !endedAt || !id || !note || !skillId || !source || !startedAt)
        return std::nullopt;
    // The constructor turns the dates into stored milliseconds and the note into UTF-8.
    return Session(*id, *skillId, *startedAt, *endedAt, *activeSeconds, *note, *source);
}

std::optional<Session> decodeSession(QByteArrayView utf8)
{
    const auto value = parse(utf8);
    if (!value || !value->isObject())
        return std::nullopt;
    return decodeSession(value->toObject());
}

std::optional<OpenSessionMarker> decodeMarker(const QJsonObject& object)
{
    const auto activeSeconds = integerField(object, Keys::activeSeconds);
    const auto id = uuidField(object, Keys::id);
    const auto lastSeenAt = dateField(object, Keys::lastSeenAt);
    const auto skillId = stringField(object, Keys::skillId);
    const auto startedAt = dateField(object, Keys::startedAt);
    if (!activeSeconds || !id || !lastSeenAt || !skillId || !startedAt)
        return std::nullopt;
    return OpenSessionMarker(*id, *skillId, *startedAt, *activeSeconds, *lastSeenAt);
}

std::optional<OpenSessionMarker> decodeMarker(QByteArrayView utf8)
{
    const auto value = parse(utf8);
    if (!value || !value->isObject())
        return std::nullopt;
    return decodeMarker(value->toObject());
}

QString dateText(const QDateTime& date)
{
    // An invalid date gives a null string, which the encoders test with isNull.
    if (!date.isValid())
        return {};
    // The fraction of a second is dropped, not rounded, so a stored date never lies in the future of its value.
    const qint64 ms = date.toMSecsSinceEpoch();
    // Rounds toward negative infinity, so negative times also drop their fraction downward: ms
    // 1999 gives second 1, and ms -1 gives -1 rather than 0.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const int year = whole.date().year();
    // Only years that fit in four digits are written, which matches the four digits parseDate
    // reads.
    if (year < 0 || year > 9999)
        return {};
    return whole.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// The internet date-time form: 2025-03-04T09:30:00Z, or with an offset such as +02:00. A fraction of a
// second is accepted on reading (the system never writes one).
std::optional<QDateTime> parseDate(QStringView text)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // The separators are read only after the seconds' digitsAt succeeded, and that success proves
    // the text has at least 19 units.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || text[4] != u'-' || text[7] != u'-'
        || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    qsizetype pos = 19;
    int millisecond = 0;
    // Each fraction digit is added at a falling scale of 100, 10, 1 and then 0. So .25 gives 250
    // ms, and digits past the third are accepted but add nothing.
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        const qsizetype fractionStart = pos;
        int scale = 100;
        // Only ASCII digits count, because isDigit alone also accepts digits from other scripts.
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 0x80) {
            millisecond += (text[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == fractionStart)
            return std::nullopt;
    }
    if (pos >= text.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text[pos] == u'Z') {
        ++pos;
    } else if (text[pos] == u'+' || text[pos] == u'-') {
        const int offsetHours = digitsAt(text, pos + 1, 2);
        const int offsetMinutes = digitsAt(text, pos + 4, 2);
        // text[pos + 3] is read only after the minutes' digitsAt has proved the text is long
        // enough.
        if (offsetHours < 0 || offsetMinutes < 0 || text[pos + 3] != u':' || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (text[pos] == u'-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate rejects impossible days such as February 30, and a second of 60 is refused as well.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second, millisecond), QTimeZone::utc());
    // Subtracting the offset turns the local reading into UTC: 09:30:00+02:00 becomes 07:30:00Z.
    return local.addSecs(-offsetSeconds);
}

QString uuidText(const QUuid& id)
{
    // Uppercase and without braces, which is the form parseUuid reads back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Only the 36-character hyphenated form, in either case.
std::optional<QUuid> parseUuid(QStringView text)
{
    // Requires exactly 36 units, with hyphens at 8, 13, 18 and 23 and hex digits everywhere else;
    // any other form is refused before QUuid::fromString sees it.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isHexDigit(text[i].unicode()))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<QString> stringField(const QJsonObject& object, const QString& key)
{
    // An absent key gives an undefined value, which fails isString like any other non-string.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON number with an integral value that fits 64 bits ("1500", also "1500.0").
std::optional<qint64> integerField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // The CBOR path gives the exact integer where the conversion yields one. The double path
    // accepts only finite integral values below 9.2e18 in magnitude, so 1500.5 and 1e19 are
    // refused and the cast stays in range.
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger())
        return cbor.toInteger();
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<bool> boolField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QDateTime> dateField(const QJsonObject& object, const QString& key)
{
    const auto text = stringField(object, key);
    return text ? parseDate(*text) : std::nullopt;
}

std::optional<QUuid> uuidField(const QJsonObject& object, const QString& key)
{
    const auto text = stringField(object, key);
    return text ? parseUuid(*text) : std::nullopt;
}

} // namespace TrackerJson

namespace SessionRules {

namespace {

// A text never has more user-perceived characters than UTF-16 units, so short texts need no counting.
bool fitsIn(const QString& text, qsizetype limit)
{
    return text.size() <= limit || graphemeCount(text) <= limit;
}

bool isValidSkillId(const QString& skillId)
{
    return !skillId.isEmpty() && fitsIn(skillId, maxSkillIdLength);
}

bool isValidActive(qint64 seconds)
{
    return seconds >= 0 && seconds <= maxSeconds;
}

bool isValidSpan(const QDateTime& from, const QDateTime& to)
{
    // Both ends must be valid, the end must not come before the start, and the span may be at most
    // maxSeconds in milliseconds; equal times pass.
    if (!from.isValid() || !to.isValid() || to < from)
        return false;
    return from.msecsTo(to) <= maxSeconds * 1000;
}

bool isValidSpan(qint64 from, qint64 to)
{
    // The same rule applied to stored milliseconds, where noDate stands for an invalid date.
    return from != Session::noDate && to != Session::noDate && to >= from && to - from <= maxSeconds * 1000;
}

// UTF-8 never has fewer bytes than the text has user-perceived characters.
bool noteFits(const QByteArray& utf8)
{
    return utf8.size() <= maxStoredNoteLength || graphemeCount(Session::noteOfUtf8(utf8)) <= maxStoredNoteLength;
}

} // namespace

bool isValid(const Session& session)
{
    // Checks every field. The note's characters are counted only when its byte count exceeds the
    // limit, and the source must be one of the two known values.
    return isValidSkillId(session.skillId()) && isValidActive(session.activeSeconds())
        && isValidSpan(session.startedAtMSecs(), session.endedAtMSecs()) && noteFits(session.noteUtf8())
        && (session.source() == Session::sourceMacApp || session.source() == Session::sourceManual);
}

bool isValid(const OpenSessionMarker& marker)
{
    // A marker has no note or source, so only its skill id, active seconds and start-to-last-seen
    // span are checked.
    return isValidSkillId(marker.skillId()) && isValidActive(marker.activeSeconds())
        && isValidSpan(marker.startedAt(), marker.lastSeenAt());
}

} // namespace SessionRules

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // Each boundary found after the start closes one user-perceived character: e followed by a
    // combining acute accent and then x counts as two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingGraphemes(QStringView text, qsizetype count)
{
    // A count of zero or less, or an empty text, gives an empty string.
    if (count <= 0 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    // end keeps the last boundary reached, so asking for more characters than the text has returns
    // all of it: abc with 5 gives abc, and with 2 gives ab.
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end).toString();
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at != end) {
        // Runs of ASCII, the common case, eight bytes at a time.
        while (end - at >= 8) {
            // When the eight-byte load flags a byte, the cursor moves to the offset firstFlagged
            // reports, and the byte-by-byte check below takes over.
            if (const quint64 flags = Bytes::anyNonAscii(Bytes::load(at))) {
                at += Bytes::firstFlagged(flags);
                break;
            }
            at += 8;
        }
        if (at == end)
            break;
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The second byte's range depends on the lead (no overlong forms, no surrogates, at most U+10FFFF).
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong two-byte forms, and F5 and above or a stray
        // continuation byte start nothing valid, so all of these reach the refusal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of A0 or above (no overlong form), ED one of 9F at most (no
            // UTF-16 surrogates), F0 one of 90 or above (no overlong form), and F4 one of 8F at
            // most (nothing past U+10FFFF). So ED A0 80 is refused.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input fails before any of its bytes past the end is
        // read.
        if (end - at < length || at[1] < low || at[1] > high)
            return false;
        // Bytes after the second only need to be continuation bytes of the form 10xxxxxx.
        for (int i = 2; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

QList<QByteArrayView> splitLogLines(QByteArrayView log)
{
    QList<QByteArrayView> lines;
    // Collects every line forEachLogLine hands over, in the order given; the callback returns true
    // for each line.
    forEachLogLine(log, [&](QByteArrayView line) {
        lines.append(line);
        return true;
    });
    return lines;
}

} // namespace forvale
