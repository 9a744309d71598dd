#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace forvale {

// One finished work session, as one line of "sessions.jsonl". A plain value: no checks run on
// construction (see SessionRules::isValid) and callers compare sessions by id.
//
// Lean on purpose, since the tracker holds every logged session in memory: the dates are milliseconds since
// the epoch (handed out as UTC dates), the note is kept as UTF-8, and skill ids and sources are shared texts
// when they come from the log.
class Session {
public:
    static inline const QString sourceMacApp = QStringLiteral("mac_app"); // timed, or restored after a crash
    static inline const QString sourceManual = QStringLiteral("manual"); // typed in by hand
    // The stored form of a missing date (a session made without one is never valid).
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    Session() = default;
    Session(QUuid id, QString skillId, const QDateTime& startedAt, const QDateTime& endedAt, qint64 activeSeconds,
        const QString& note, QString source);
    // The stored form directly: dates in milliseconds since the epoch (or `noDate`), the note as UTF-8.
    static Session fromStored(QUuid id, QString skillId, qint64 startedAtMSecs, qint64 endedAtMSecs,
        qint64 activeSeconds, QByteArray noteUtf8, QString source);

    QUuid id() const { return m_id; }
    const QString& skillId() const { return m_skillId; }
    QDateTime startedAt() const { return dateOf(m_startedAt); } // in UTC; invalid when there is none
    QDateTime endedAt() const { return dateOf(m_endedAt); }
    // The same moments in milliseconds since the epoch, for loops over a long history.
    qint64 startedAtMSecs() const { return m_startedAt; }
    qint64 endedAtMSecs() const { return m_endedAt; }
    qint64 activeSeconds() const { return m_activeSeconds; } // the only measure of time totals use
    // Empty when there is none; a leading U+FEFF is the user's own character and stays.
    QString note() const;
    // A note's stored bytes as text, kept as `note()` keeps them.
    static QString noteOfUtf8(QByteArrayView utf8);
    const QByteArray& noteUtf8() const { return m_note; }
    bool hasNote() const { return !m_note.isEmpty(); }
    const QString& source() const { return m_source; }

    // The same session with another note (and no place in the log: its line would be another).
    Session withNote(const QString& note) const;

    // Where the line this session was read from lies in the log as of that read: its first byte and its length
    // without the line feed. Kept by the tracker's history so that a change of one line copies the rest of the file
    // around it; none when not known, or too far or too long to keep. Not part of the value.
    struct LinePlace {
        qint64 offset = 0;
        qint64 length = 0;
    };
    std::optional<LinePlace> linePlace() const;
    void setLinePlace(qint64 offset, qint64 length);
    // Moves the place by `delta` bytes, for a change earlier in the file.
    void moveLinePlace(qint64 delta);

    // Every field the same (wherever the lines lie): two lines that read so are copies of one another.
    bool operator==(const Session& other) const
    {
        return m_id == other.m_id && m_startedAt == other.m_startedAt && m_endedAt == other.m_endedAt
            && m_activeSeconds == other.m_activeSeconds && m_skillId == other.m_skillId && m_source == other.m_source
            && m_note == other.m_note;
    }

private:
    static QDateTime dateOf(qint64 msecs);
    // The offset in the high 40 bits (a terabyte), the length in the low 24 (16 MiB; a line is never empty), so a
    // place costs the history one word per session; 0 when there is none.
    static constexpr int linePlaceLengthBits = 24;

    QUuid m_id;
    qint64 m_startedAt = noDate;
    qint64 m_endedAt = noDate;
    qint64 m_activeSeconds = 0;
    QString m_skillId;
    QString m_source;
    QByteArray m_note;
    quint64 m_linePlace = 0;
};

// Which line of the log a change is for. Lines may share an id (a copied, merged or hand-edited log): a reader that
// holds the session names it as it read it, and which of the lines that read exactly so it is (0 for the first in
// the log, the order the history keeps among equal sessions); a change by id alone is for an id on one line only.
struct SessionRef {
    QUuid id;
    std::optional<Session> asRead;
    qsizetype copy = 0;

    static SessionRef byId(const QUuid& id) { return { id, std::nullopt, 0 }; }
    static SessionRef of(const Session& session, qsizetype copy) { return { session.id(), session, copy }; }
    bool operator==(const SessionRef& other) const = default;
};

// The running session's snapshot in "open-session.json", so a crash loses at most a minute.
class OpenSessionMarker {
public:
    OpenSessionMarker() = default;
    OpenSessionMarker(QUuid id, QString skillId, QDateTime startedAt, qint64 activeSeconds, QDateTime lastSeenAt);

    QUuid id() const { return m_id; }
    const QString& skillId() const { return m_skillId; }
    const QDateTime& startedAt() const { return m_startedAt; }
    qint64 activeSeconds() const { return m_activeSeconds; }
    const QDateTime& lastSeenAt() const { return m_lastSeenAt; } // last tick while running, the pause while paused

private:
    QUuid m_id;
    QString m_skillId;
    QDateTime m_startedAt;
    qint64 m_activeSeconds = 0;
    QDateTime m_lastSeenAt;
};

// The one JSON form of every file the tracker writes: compact, keys sorted, dates as whole-second UTC
// ISO 8601 ("2025-03-04T09:30:00Z"), UUIDs upper-case, "/" written as "\/". U+0085, U+2028 and U+2029 are
// written escaped so that a note holding one cannot split its own log line. Decoding is strict: a missing,
// null or wrongly typed key makes the object undecodable; keys not listed are ignored.
namespace TrackerJson {

// Fails only for values no JSON can hold (an invalid date, a non-finite number).
std::optional<QByteArray> encode(const QJsonValue& value);
std::optional<QByteArray> encode(const Session& session);
std::optional<QByteArray> encode(const OpenSessionMarker& marker);

// One JSON text (surrounding white space allowed), else nothing. Held to JSON's own grammar in UTF-8: raw
// control characters in strings, unknown escapes and numbers such as ".5" are refused, as a JSON reader does.
std::optional<QJsonValue> parse(QByteArrayView utf8);
// Whether the bytes are one JSON text in UTF-8, an optional byte order mark and white space around it allowed.
bool isJsonText(QByteArrayView utf8);
// How many bytes after a string's backslash its escape takes: 1 for \" \\ \/ \b \f \n \r \t, 5 for \u and four hex
// digits, 0 where `rest` starts no escape JSON knows. The grammar check and the log's line reader both ask it.
qsizetype escapeLength(QByteArrayView rest);
std::optional<Session> decodeSession(QByteArrayView utf8);
std::optional<Session> decodeSession(const QJsonObject& object);
std::optional<OpenSessionMarker> decodeMarker(QByteArrayView utf8);
std::optional<OpenSessionMarker> decodeMarker(const QJsonObject& object);

QJsonObject toJson(const Session& session);
QJsonObject toJson(const OpenSessionMarker& marker);

QString dateText(const QDateTime& date); // null text for an invalid date
std::optional<QDateTime> parseDate(QStringView text);
QString uuidText(const QUuid& id); // 36 characters, upper-case
std::optional<QUuid> parseUuid(QStringView text);

// Strict field reads: nothing when the key is missing, null or of another type.
std::optional<QString> stringField(const QJsonObject& object, const QString& key);
std::optional<qint64> integerField(const QJsonObject& object, const QString& key);
std::optional<bool> boolField(const QJsonObject& object, const QString& key);
std::optional<QDateTime> dateField(const QJsonObject& object, const QString& key);
std::optional<QUuid> uuidField(const QJsonObject& object, const QString& key);

} // namespace TrackerJson

// Which stored records count. Lengths are user-perceived characters (see graphemeCount).
namespace SessionRules {

inline constexpr qsizetype maxSkillIdLength = 64;
inline constexpr qint64 maxSeconds = 604800; // seven days: the most active time and the longest span
inline constexpr qsizetype maxStoredNoteLength = 2000; // still valid when read
inline constexpr qsizetype maxWrittenNoteLength = 500; // what a writer keeps of a user's note

bool isValid(const Session& session);
bool isValid(const OpenSessionMarker& marker);

} // namespace SessionRules

// User-perceived characters (extended grapheme clusters): a ZWJ emoji or a flag counts as one.
qsizetype graphemeCount(QStringView text);
// The first `count` user-perceived characters of the text.
QString leadingGraphemes(QStringView text, qsizetype count);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isValidUtf8(QByteArrayView bytes);
// The pieces of a log between newlines of every kind (LF, CR, CR LF, VT, FF, U+0085, U+2028, U+2029); empty
// pieces are dropped. The views point into `log`. Bytes that are not UTF-8 split like any others, so a damaged
// line costs only itself.
QList<QByteArrayView> splitLogLines(QByteArrayView log);
// The same pieces, handed one by one to `take` (which returns false to stop early).
template <typename Take> void forEachLogLine(QByteArrayView log, Take take);

namespace Bytes {

// Eight bytes at a time: whether any of them is below `n` (at most 128), equal to `c`, or not ASCII.
inline quint64 load(const void* at)
{
    quint64 word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
inline constexpr quint64 ones = 0x0101010101010101ULL;
inline constexpr quint64 highBits = 0x8080808080808080ULL;
inline quint64 anyBelow(quint64 word, unsigned n)
{
    return (word - ones * n) & ~word & highBits;
}
inline quint64 anyEqual(quint64 word, unsigned char c)
{
    return anyBelow(word ^ (ones * c), 1);
}
inline quint64 anyNonAscii(quint64 word)
{
    return word & highBits;
}
// The first byte a non-zero result above flags (only bytes after a true match can be flagged falsely).
inline int firstFlagged(quint64 flags)
{
    return std::countr_zero(flags) / 8;
}

} // namespace Bytes

template <typename Take> void forEachLogLine(QByteArrayView log, Take take)
{
    const auto* data = reinterpret_cast<const unsigned char*>(log.data());
    const qsizetype size = log.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        // Plain text goes by in words: every break starts with a byte below 0x0E or a non-ASCII one.
        while (i + 8 <= size) {
            const quint64 word = Bytes::load(data + i);
            if (const quint64 flags = Bytes::anyBelow(word, 0x0E) | Bytes::anyNonAscii(word)) {
                i += Bytes::firstFlagged(flags);
                break;
            }
            i += 8;
        }
        if (i == size)
            break;
        const unsigned char c = data[i];
        // Every break starts with one of these bytes; anything else is inside a line.
        if (c > '\r' && c != 0xC2 && c != 0xE2) {
            ++i;
            continue;
        }
        qsizetype breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f')
            breakLength = 1;
        else if (c == '\r')
            breakLength = i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
        else if (c == 0xC2 && i + 1 < size && data[i + 1] == 0x85)
            breakLength = 2; // U+0085
        else if (c == 0xE2 && i + 2 < size && data[i + 1] == 0x80 && (data[i + 2] == 0xA8 || data[i + 2] == 0xA9))
            breakLength = 3; // U+2028, U+2029
        if (breakLength == 0) {
            ++i;
            continue;
        }
        if (i > start && !take(log.sliced(start, i - start)))
            return;
        i += breakLength;
        start = i;
    }
    if (size > start)
        take(log.sliced(start, size - start));
}

} // namespace forvale
