/*
 * Builds the request a later launch sends to the running copy, and turns it into and back from
 * both of its wire forms: the `Activate` platform data map and one text line for the socket.
 * `make` fills a fresh random id and a deadline on the boot-time clock. Every text value read
 * back, from either form, passes through `sanitised`. `isStale` compares that deadline with now
 * and asks the `isWithdrawn` callback that the receiving side sets.
 */
#include "platform/linux/ReopenRequest.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <ctime>

namespace forvale {
namespace {

constexpr char startupIdVariable[] = "DESKTOP_STARTUP_ID";
constexpr char activationTokenVariable[] = "XDG_ACTIVATION_TOKEN";

constexpr char requestWord[] = "reopen";
constexpr char idKey[] = "id";
constexpr char deadlineKey[] = "deadline";
constexpr char startupIdKey[] = "startup-id";
constexpr char activationTokenKey[] = "activation-token";

// Whatever reaches the X server's messages or another program's environment is short printable text, or nothing.
QByteArray sanitised(const QByteArray& id)
{
    // An id of exactly `longestId` (255) bytes is still kept; one of 256 becomes empty.
    if (id.size() > ReopenRequest::longestId)
        return {};
    // Space and control bytes fail the first test and DEL the second. Bytes from 0x80 up fail one
    // test or the other, whether char is signed or not.
    const bool printable = std::all_of(id.cbegin(), id.cend(), [](char c) { return c > ' ' && c < 0x7f; });
    return printable ? id : QByteArray();
}

// The answer must still reach the asker before it stops waiting: the running copy acts only up to this much before.
std::chrono::milliseconds answerMargin(std::chrono::milliseconds patience)
{
    // For the default 5000 ms, min(250, 1000) gives 250 ms. For 500 ms, patience / 5 gives 100 ms,
    // so a short wait keeps most of its time.
    return std::min(std::chrono::milliseconds(250), patience / 5);
}

} // namespace

StartupIds StartupIds::fromEnvironment()
{
    return StartupIds { sanitised(qgetenv(startupIdVariable)), sanitised(qgetenv(activationTokenVariable)) };
}

QProcessEnvironment StartupIds::withoutThem(QProcessEnvironment environment)
{
    // A default-made environment is empty and only inherits. Removing from it would change
    // nothing, so the real environment is copied in first.
    if (environment.inheritsFromParent())
        environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(startupIdVariable));
    environment.remove(QString::fromLatin1(activationTokenVariable));
    return environment;
}

ReopenRequest ReopenRequest::make(const StartupIds& startup, std::chrono::milliseconds patience)
{
    ReopenRequest request;
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    // 16 random bytes give 32 hex digits: printable and under `longestId`, so `sanitised` keeps
    // the id on the receiving side.
    request.id = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    // For 5000 ms of patience, the deadline is now plus 4750 ms, that is 4 750 000 µs.
    request.deadlineUs = bootTimeUs()
        + std::chrono::duration_cast<std::chrono::microseconds>(patience - answerMargin(patience)).count();
    request.startup = startup;
    return request;
}

qint64 ReopenRequest::bootTimeUs()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Widening before multiplying keeps seconds times a million from overflowing a 32-bit
    // `time_t`.
    return qint64(now.tv_sec) * 1'000'000 + qint64(now.tv_nsec) / 1000;
}

bool ReopenRequest::isStale() const
{
    // Without a deadline, only a withdrawal can make the request stale. An unset `isWithdrawn`
    // counts as not withdrawn.
    return (deadlineUs && bootTimeUs() >= *deadlineUs) || (isWithdrawn && isWithdrawn());
}

QVariantMap ReopenRequest::platformData() const
{
    QVariantMap data;
    // Empty fields are left out. `fromPlatformData` then reads a missing key as empty text or no
    // deadline.
    if (!startup.desktopStartupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), QString::fromLatin1(startup.desktopStartupId));
    if (!startup.activationToken.isEmpty())
        data.insert(QStringLiteral("activation-token"), QString::fromLatin1(startup.activationToken));
    if (!id.isEmpty())
        data.insert(QStringLiteral("forvale-request"), QString::fromLatin1(id));
    if (deadlineUs)
        data.insert(QStringLiteral("forvale-deadline"), *deadlineUs);
    return data;
}

ReopenRequest ReopenRequest::fromPlatformData(const QVariantMap& data)
{
    const auto text
        = [&data](const char* key) { return sanitised(data.value(QLatin1String(key)).toString().toLatin1()); };
    ReopenRequest request;
    request.startup = StartupIds { text("desktop-startup-id"), text("activation-token") };
    request.id = text("forvale-request");
    bool isNumber = false;
    // A missing or non-numeric value leaves `isNumber` false, so the request keeps no deadline.
    const qint64 deadline = data.value(QStringLiteral("forvale-deadline")).toLongLong(&isNumber);
    if (isNumber)
        request.deadlineUs = deadline;
    return request;
}

QByteArray ReopenRequest::line() const
{
    QByteArray line = requestWord;
    // Percent-encoding turns any space or line feed in a value into %XX. The `split(' ')` and the
    // one-line-feed check in `fromLine` depend on this. A request with only an id reads "reopen
    // id=<32 hex digits>\n".
    const auto add = [&line](const char* key, const QByteArray& value) {
        if (!value.isEmpty())
            line += ' ' + QByteArray(key) + '=' + value.toPercentEncoding();
    };
    add(idKey, id);
    if (deadlineUs)
        add(deadlineKey, QByteArray::number(*deadlineUs));
    add(startupIdKey, startup.desktopStartupId);
    add(activationTokenKey, startup.activationToken);
    return line + '\n';
}

std::optional<ReopenRequest> ReopenRequest::fromLine(const QByteArray& line)
{
    // Exactly one line feed, as the very last byte.
    if (!line.endsWith('\n') || line.count('\n') != 1)
        return std::nullopt;
    // `split` always gives at least one element, so `front()` is defined. A bare "\n" gives one
    // empty word, which is refused.
    const QList<QByteArray> words = line.chopped(1).split(' ');
    if (words.front() != requestWord)
        return std::nullopt;
    ReopenRequest request;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf('=');
        // No '=' (-1) or an empty key (0) refuses the whole line. A double space also gives an
        // empty word and is refused.
        if (equals <= 0)
            return std::nullopt;
        const QByteArray key = words[i].first(equals);
        const QByteArray value = QByteArray::fromPercentEncoding(words[i].sliced(equals + 1));
        // A bad deadline refuses the line, while a bad id only becomes empty. A key given twice
        // keeps its last value.
        if (key == deadlineKey) {
            bool isNumber = false;
            request.deadlineUs = value.toLongLong(&isNumber);
            if (!isNumber)
                return std::nullopt;
        } else if (key == idKey) {
            request.id = sanitised(value);
        } else if (key == startupIdKey) {
            request.startup.desktopStartupId = sanitised(value);
        } else if (key == activationTokenKey) {
            request.startup.activationToken = sanitised(value);
        }
        // Any other field is a later version's, for it alone.
    }
    return request;
}

} // namespace forvale
