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

#include <optional>

namespace forvale {

// One finished work session, as one line of "sessions.jsonl". A plain value: no checks run on
// construction (see SessionRules::isValid) and callers compare sessions by id.
class Session {
public:
    static inline const QString sourceMacApp = QStringLiteral("mac_app"); // timed, or restored after a crash
    static inline const QString sourceManual = QStringLiteral("manual"); // typed in by hand

    Session() = default;
    Session(QUuid id, QString skillId, QDateTime startedAt, QDateTime endedAt, qint64 activeSeconds, QString note,
        QString source);

    QUuid id() const { return m_id; }
    const QString& skillId() const { return m_skillId; }
    const QDateTime& startedAt() const { return m_startedAt; }
    const QDateTime& endedAt() const { return m_endedAt; }
    qint64 activeSeconds() const { return m_activeSeconds; } // the only measure of time totals use
    const QString& note() const { return m_note; } // empty when there is none
    const QString& source() const { return m_source; }

private:
    QUuid m_id;
    QString m_skillId;
    QDateTime m_startedAt;
    QDateTime m_endedAt;
    qint64 m_activeSeconds = 0;
    QString m_note;
    QString m_source;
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

// One JSON text (surrounding white space allowed), else nothing.
std::optional<QJsonValue> parse(QByteArrayView utf8);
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

bool isValidUtf8(QByteArrayView bytes);
// The pieces of a UTF-8 log between newlines of every kind (LF, CR, CR LF, VT, FF, U+0085, U+2028,
// U+2029); empty pieces are dropped. The views point into `utf8`.
QList<QByteArrayView> splitLogLines(QByteArrayView utf8);

} // namespace forvale
