#include "tracking/TrackerCore.h"

#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

namespace {

// A session the rules refuse is never written; the errors stand in for the platform's own descriptions.
FileError invalidSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record is not valid") };
}

FileError invalidRewrittenSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The changed session record is not valid") };
}

FileError unencodableSessionError()
{
    return { EINVAL, QStringLiteral("sessions.jsonl: The session record could not be encoded") };
}

// The whole log, or nothing when it is missing or cannot be read.
std::optional<QByteArray> readLog()
{
    return AppPaths::readWhole(AppPaths::sessionsFile());
}

// Whether the existing log stops in the middle of a line (its last byte is not a line feed). Only that
// last byte is read.
bool endsWithoutLineFeed(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool unterminated = false;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        char last = '\n';
        unterminated = ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
    }
    ::close(fd);
    return unterminated;
}

// Texts that many lines repeat (skill ids, sources) are made once per read of the log and shared.
class SharedTexts {
public:
    QString text(QByteArrayView ascii)
    {
        for (const auto& [bytes, text] : m_texts) {
            if (bytes == ascii)
                return text;
        }
        QString text = QString::fromLatin1(ascii);
        if (m_texts.size() < 32)
            m_texts.emplace_back(ascii.toByteArray(), text);
        return text;
    }

private:
    std::vector<std::pair<QByteArray, QString>> m_texts;
};

// Reading the log is the hot path of every window, so lines in the form the tracker itself writes are read
// here without building a JSON document per line. Anything else (other or repeated keys, unusual numbers or
// escapes, damaged text) goes to TrackerJson::decodeSession, so both paths accept exactly the same lines and
// give the same session; the fields are checked by the same TrackerJson functions.
class SessionLineReader {
public:
    explicit SessionLineReader(SharedTexts& shared)
        : m_shared(shared)
    {
    }

    std::optional<Session> read(QByteArrayView line)
    {
        if (auto session = readWrittenForm(line))
            return session;
        return TrackerJson::decodeSession(line);
    }

private:
    // A string value as it stands between its quotes.
    struct RawString {
        QByteArrayView bytes;
        bool hasEscape = false;
        bool isAscii = true;
    };

    std::optional<Session> readWrittenForm(QByteArrayView line)
    {
        enum Field { activeSeconds, endedAt, id, note, skillId, source, startedAt, fieldCount };
        static constexpr std::string_view names[fieldCount]
            = { "activeSeconds", "endedAt", "id", "note", "skillId", "source", "startedAt" };
        RawString strings[fieldCount];
        qint64 seconds = 0;
        bool seen[fieldCount] = {};

        m_at = line.data();
        m_end = line.data() + line.size();
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        for (int count = 0; count < fieldCount; ++count) {
            skipSpace();
            const auto key = rawString();
            if (!key || key->hasEscape)
                return std::nullopt;
            const std::string_view keyText(key->bytes.data(), static_cast<size_t>(key->bytes.size()));
            int field = 0;
            while (field < fieldCount && keyText != names[field])
                ++field;
            if (field == fieldCount || seen[field])
                return std::nullopt;
            seen[field] = true;
            skipSpace();
            if (!take(':'))
                return std::nullopt;
            skipSpace();
            if (field == activeSeconds) {
                const auto number = integer();
                if (!number)
                    return std::nullopt;
                seconds = *number;
            } else {
                const auto value = rawString();
                if (!value)
                    return std::nullopt;
                strings[field] = *value;
            }
            skipSpace();
            if (!take(count + 1 < fieldCount ? ',' : '}'))
                return std::nullopt;
        }
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;

        const auto uuid = withPlainText(strings[id], [](QStringView text) { return TrackerJson::parseUuid(text); });
        const auto started = withPlainText(strings[startedAt], date);
        const auto ended = withPlainText(strings[endedAt], date);
        if (!uuid || !*uuid || !started || !*started || !ended || !*ended)
            return std::nullopt;
        auto skill = sharedText(strings[skillId]);
        auto sourceText = sharedText(strings[source]);
        auto noteText = text(strings[note]);
        if (!skill || !sourceText || !noteText)
            return std::nullopt;
        return Session(
            **uuid, std::move(*skill), **started, **ended, seconds, std::move(*noteText), std::move(*sourceText));
    }

    // Runs `parse` on a short text of plain characters without making a QString of it; nothing for any
    // other text, which the general parser then reads.
    template <typename Parse>
    static auto withPlainText(const RawString& raw, Parse parse) -> std::optional<decltype(parse(QStringView()))>
    {
        constexpr qsizetype capacity = 64;
        if (raw.hasEscape || !raw.isAscii || raw.bytes.size() > capacity)
            return std::nullopt;
        char16_t units[capacity];
        for (qsizetype i = 0; i < raw.bytes.size(); ++i)
            units[i] = static_cast<unsigned char>(raw.bytes[i]);
        return parse(QStringView(units, raw.bytes.size()));
    }

    std::optional<QString> sharedText(const RawString& raw)
    {
        if (!raw.hasEscape && raw.isAscii)
            return m_shared.text(raw.bytes);
        return text(raw);
    }

    // "2025-03-04T09:30:00Z", the one form the tracker writes, without the general parser's detour through
    // local date and time; every other form goes to TrackerJson::parseDate.
    static std::optional<QDateTime> date(QStringView text)
    {
        static const QTimeZone utc = QTimeZone::utc();
        auto digits = [&](qsizetype pos, int count) {
            int value = 0;
            for (qsizetype i = pos; i < pos + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
            || text[16] != u':' || text[19] != u'Z')
            return TrackerJson::parseDate(text);
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        const int hour = digits(11, 2);
        const int minute = digits(14, 2);
        const int second = digits(17, 2);
        if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
            return TrackerJson::parseDate(text);
        const QDate calendarDay(year, month, day);
        if (!calendarDay.isValid() || hour > 23 || minute > 59 || second > 59)
            return TrackerJson::parseDate(text);
        static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
        const qint64 secondsSinceEpoch
            = (calendarDay.toJulianDay() - epochDay) * 86400 + hour * 3600 + minute * 60 + second;
        return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, utc);
    }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // A whole number as JSON writes it, of at most 15 digits so that every reader gets it exactly.
    std::optional<qint64> integer()
    {
        const bool negative = take('-');
        const char* start = m_at;
        qint64 value = 0;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9' && m_at - start < 16)
            value = value * 10 + (*m_at++ - '0');
        const qsizetype digits = m_at - start;
        if (digits == 0 || digits > 15 || (digits > 1 && *start == '0'))
            return std::nullopt;
        if (m_at != m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E' || (*m_at >= '0' && *m_at <= '9')))
            return std::nullopt;
        return negative ? -value : value;
    }

    std::optional<RawString> rawString()
    {
        if (!take('"'))
            return std::nullopt;
        RawString raw;
        const char* start = m_at;
        while (m_at != m_end && *m_at != '"') {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte < 0x20)
                return std::nullopt;
            if (byte == '\\') {
                raw.hasEscape = true;
                if (++m_at == m_end)
                    return std::nullopt;
            } else if (byte >= 0x80) {
                raw.isAscii = false;
            }
            ++m_at;
        }
        if (m_at == m_end)
            return std::nullopt;
        raw.bytes = QByteArrayView(start, m_at++ - start);
        return raw;
    }

    static std::optional<QString> text(const RawString& raw)
    {
        if (raw.isAscii && !raw.hasEscape)
            return QString::fromLatin1(raw.bytes);
        // One pass into one buffer: a text never has more UTF-16 units than its UTF-8 bytes.
        QString text(raw.bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // Escapes are plain characters, so the runs between them are whole UTF-8 sequences each.
        auto appendRun = [&](QByteArrayView run) {
            out = decoder.appendToBuffer(out, run);
            return !decoder.hasError();
        };
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < raw.bytes.size(); ++i) {
            if (raw.bytes[i] != '\\')
                continue;
            if (!appendRun(raw.bytes.sliced(runStart, i - runStart)))
                return std::nullopt;
            const auto unit = escaped(raw.bytes, i);
            if (!unit)
                return std::nullopt;
            *out++ = QChar(*unit);
            runStart = i + 1;
        }
        if (!appendRun(raw.bytes.sliced(runStart)))
            return std::nullopt;
        text.resize(out - text.constData());
        return text;
    }

    // The character of the escape at `at`, which is left on its last byte. The escapes JSON defines; a \u
    // escape of half a surrogate pair is left to the general parser.
    static std::optional<char16_t> escaped(QByteArrayView raw, qsizetype& at)
    {
        switch (raw[++at]) {
        case '"':
            return u'"';
        case '\\':
            return u'\\';
        case '/':
            return u'/';
        case 'b':
            return u'\b';
        case 'f':
            return u'\f';
        case 'n':
            return u'\n';
        case 'r':
            return u'\r';
        case 't':
            return u'\t';
        case 'u':
            break;
        default:
            return std::nullopt;
        }
        if (at + 4 >= raw.size())
            return std::nullopt;
        char16_t unit = 0;
        for (int digit = 1; digit <= 4; ++digit) {
            const char c = raw[at + digit];
            const int value = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (value < 0)
                return std::nullopt;
            unit = static_cast<char16_t>(unit * 16 + value);
        }
        if (QChar::isSurrogate(unit))
            return std::nullopt;
        at += 4;
        return unit;
    }

    SharedTexts& m_shared;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
};

QString trimmedNote(const QString& note)
{
    return leadingGraphemes(note.trimmed(), SessionRules::maxWrittenNoteLength);
}

struct RewriteResult {
    bool found = false;
    std::optional<FileError> error;
};

// Runs on the I/O queue. Replaces every line that carries the id with the transform's session, or drops
// it when the transform gives none; every other line, unreadable ones included, is kept byte for byte.
RewriteResult rewriteSession(const QUuid& id, const std::function<std::optional<Session>(const Session&)>& transform)
{
    const auto bytes = readLog();
    if (!bytes || !isValidUtf8(*bytes))
        return {};
    const QList<QByteArrayView> lines = splitLogLines(*bytes);
    if (lines.isEmpty())
        return {};

    QByteArray content;
    content.reserve(bytes->size() + 1);
    bool found = false;
    SharedTexts shared;
    SessionLineReader reader(shared);
    for (const QByteArrayView line : lines) {
        const auto session = reader.read(line);
        if (!session || session->id() != id) {
            content += line;
            content += '\n';
            continue;
        }
        found = true;
        const auto replacement = transform(*session);
        if (!replacement)
            continue;
        if (!SessionRules::isValid(*replacement))
            return { true, invalidRewrittenSessionError() };
        const auto encoded = TrackerJson::encode(*replacement);
        if (!encoded)
            return { true, unencodableSessionError() };
        content += *encoded;
        content += '\n';
    }
    if (!found)
        return {};
    const QString path = AppPaths::sessionsFile();
    return { true, content.isEmpty() ? AppPaths::removeIfPresent(path) : AppPaths::writeProtected(content, path) };
}

} // namespace

QString TrackerCore::dataWarningText(qsizetype unreadableCount)
{
    return QString::number(unreadableCount)
        + (unreadableCount == 1 ? QStringLiteral(" unreadable session record is")
                                : QStringLiteral(" unreadable session records are"))
        + QStringLiteral(" preserved in the export but excluded from totals.");
}

QList<Session> TrackerCore::allSessions()
{
    const auto bytes = ioQueue().syncResult<std::optional<QByteArray>>(readLog);
    if (!bytes || bytes->isEmpty() || !isValidUtf8(*bytes)) {
        publish(m_dataWarning, std::optional<QString>(), &TrackerCore::dataWarningChanged);
        return {};
    }

    const QList<QByteArrayView> lines = splitLogLines(*bytes);
    QList<Session> sessions;
    sessions.reserve(lines.size());
    std::vector<qint64> ends;
    ends.reserve(lines.size());
    qsizetype unreadable = 0;
    SharedTexts shared;
    SessionLineReader reader(shared);
    for (const QByteArrayView line : lines) {
        auto session = reader.read(line);
        if (session && SessionRules::isValid(*session)) {
            ends.push_back(session->endedAt().toMSecsSinceEpoch());
            sessions.append(std::move(*session));
        } else {
            ++unreadable;
        }
    }
    publish(m_dataWarning, unreadable == 0 ? std::optional<QString>() : std::optional(dataWarningText(unreadable)),
        &TrackerCore::dataWarningChanged);

    // Sorted by end, ties in file order. Appends keep a log mostly in that order already.
    if (std::is_sorted(ends.cbegin(), ends.cend()))
        return sessions;
    std::vector<qsizetype> order(ends.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return ends[a] < ends[b]; });
    QList<Session> sorted;
    sorted.reserve(sessions.size());
    for (const qsizetype index : order)
        sorted.append(std::move(sessions[index]));
    return sorted;
}

bool TrackerCore::appendToLog(const Session& session)
{
    if (!SessionRules::isValid(session)) {
        noteStorageFailure(invalidSessionError());
        return false;
    }
    const auto encoded = TrackerJson::encode(session);
    if (!encoded) {
        noteStorageFailure(unencodableSessionError());
        return false;
    }
    const QByteArray line = *encoded + '\n';

    const auto error = ioQueue().syncResult<std::optional<FileError>>([&]() -> std::optional<FileError> {
        const QString path = AppPaths::sessionsFile();
        // A log cut off mid-line (by a crash or an older writer) must not swallow this session into the
        // fragment, so the fragment gets its line feed first.
        const QByteArray bytes = endsWithoutLineFeed(path) ? '\n' + line : line;
        if (auto failure = AppPaths::appendDurably(bytes, path).error)
            return failure;
        // The line is on disk at this point: a failure here must not make the caller log it again.
        ::chmod(QFile::encodeName(path).constData(), 0600);
        return std::nullopt;
    });
    if (error) {
        noteStorageFailure(*error);
        return false;
    }
    clearStorageError();
    notifySessionsChanged();
    return true;
}

bool TrackerCore::logManual(const QString& skillId, int minutes, const QString& note)
{
    const QList<Skill>& skills = Skill::all();
    if (minutes < 1
        || std::none_of(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == skillId; }))
        return false;
    const qint64 seconds = 60LL * std::min(minutes, maxManualMinutes);
    const QDateTime now = m_clock.now();
    return appendToLog(Session(
        QUuid::createUuid(), skillId, now.addSecs(-seconds), now, seconds, trimmedNote(note), Session::sourceManual));
}

bool TrackerCore::updateNote(const QUuid& sessionId, const QString& note)
{
    const QString newNote = trimmedNote(note);
    return changeLoggedSession(sessionId, [&](const Session& session) -> std::optional<Session> {
        return Session(session.id(), session.skillId(), session.startedAt(), session.endedAt(), session.activeSeconds(),
            newNote, session.source());
    });
}

bool TrackerCore::deleteSession(const QUuid& id)
{
    return changeLoggedSession(id, [](const Session&) { return std::optional<Session>(); });
}

bool TrackerCore::changeLoggedSession(const QUuid& id, const SessionTransform& transform)
{
    const RewriteResult result = ioQueue().syncResult<RewriteResult>([&] { return rewriteSession(id, transform); });
    if (result.error) {
        noteStorageFailure(*result.error);
        return false;
    }
    if (!result.found)
        return false;
    clearStorageError();
    notifySessionsChanged();
    return true;
}

} // namespace forvale
