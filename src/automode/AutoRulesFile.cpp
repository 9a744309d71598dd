/*
 * Converts Auto mode's stored state to the rules file's JSON bytes and back, and reads those bytes
 * from disk. `encode` passes every text through `storable` and every date through TrackerJson, and
 * writes the two optional parts only when they are set. `decode` rejects the whole file at the
 * first value of the wrong type rather than keeping part of it. `read` only fetches bytes and
 * classifies the outcome as missing, unreadable or read; turning the bytes into state is left to
 * `decode`, and nothing here writes the file.
 */
#include "automode/AutoRulesFile.h"

#include "tracking/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forvale::AutoRulesFile {

namespace {

namespace Keys {
const QString automaticRuleBundleIds = QStringLiteral("automaticRuleBundleIds");
const QString rules = QStringLiteral("rules");
const QString seenApps = QStringLiteral("seenApps");
const QString taxonomySeedVersion = QStringLiteral("taxonomySeedVersion");
const QString bundleId = QStringLiteral("bundleId");
const QString lastSeenAt = QStringLiteral("lastSeenAt");
const QString name = QStringLiteral("name");
} // namespace Keys

// The rules file is a few kilobytes; anything larger than any stored file of ours is not ours.
constexpr qint64 maxFileBytes = PrivateFile::maxBytes;

// Every field is required: a missing or non-string field, or a date that does not parse, discards
// the entry, and `decode` then rejects the whole file.
std::optional<SeenApp> decodeSeenApp(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto bundleId = TrackerJson::stringField(object, Keys::bundleId);
    const auto name = TrackerJson::stringField(object, Keys::name);
    const auto lastSeenAt = TrackerJson::stringField(object, Keys::lastSeenAt);
    if (!bundleId || !name || !lastSeenAt)
        return std::nullopt;
    const auto date = TrackerJson::parseDate(*lastSeenAt);
    if (!date)
        return std::nullopt;
    return SeenApp { *bundleId, *name, *date };
}

// A text as the file holds it: UTF-8 cannot carry a lone surrogate (JSON's escapes can spell one), so it becomes
// U+FFFD before anything is sorted or written, and the file's own bytes read and written again stay the same.
QString storable(const QString& text)
{
    QString out = text;
    // A valid high-then-low pair is stepped over as one unit, so only unpaired halves are
    // replaced: "a", a lone high surrogate, "b" becomes "a", U+FFFD, "b". A low surrogate reaching
    // this check was not preceded by a high one.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!out.at(i).isSurrogate())
            continue;
        if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

FileError notRegularFileError(const QString& path)
{
    // Only the file name goes into the message, with EINVAL as its code, for whatever at the path
    // is not a regular file.
    return { EINVAL, QFileInfo(path).fileName() + QStringLiteral(": Not a regular file") };
}

} // namespace

std::optional<QByteArray> encode(const StoredState& state)
{
    // Two ids that differ only in what UTF-8 cannot hold become one: the later in the map's order is kept.
    QJsonObject rules;
    for (auto rule = state.rules.cbegin(); rule != state.rules.cend(); ++rule)
        rules.insert(storable(rule.key()), storable(rule.value()));

    QJsonArray seenApps;
    for (const SeenApp& app : state.seenApps) {
        const QString date = TrackerJson::dateText(app.lastSeenAt);
        // A null text means the date could not be written, and one such application fails the
        // whole encoding rather than dropping that entry.
        if (date.isNull())
            return std::nullopt;
        seenApps.append(QJsonObject {
            { Keys::bundleId, storable(app.bundleId) },
            { Keys::lastSeenAt, date },
            { Keys::name, storable(app.name) },
        });
    }

    QJsonObject root {
        { Keys::rules, rules },
        { Keys::seenApps, seenApps },
    };
    // The key is left out when the set is unset, so `decode` gives back an unset value rather than
    // an empty set.
    if (state.automaticRuleBundleIds) {
        // A set: sorted only so the same state always gives the same bytes, as written.
        QSet<QString> ids;
        for (const QString& id : *state.automaticRuleBundleIds)
            ids.insert(storable(id));
        QStringList automatic(ids.cbegin(), ids.cend());
        std::sort(automatic.begin(), automatic.end());
        root.insert(Keys::automaticRuleBundleIds, QJsonArray::fromStringList(automatic));
    }
    // Likewise written only when set, so `decode` leaves it unset when the key is absent.
    if (state.taxonomySeedVersion)
        root.insert(Keys::taxonomySeedVersion, *state.taxonomySeedVersion);
    return TrackerJson::encode(QJsonValue(root));
}

std::optional<StoredState> decode(const QByteArray& bytes)
{
    const auto value = TrackerJson::parse(bytes);
    // Unparsable text and any top-level value other than an object both yield nothing.
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject root = value->toObject();
    StoredState state;

    const QJsonValue rules = root.value(Keys::rules);
    if (!rules.isObject())
        return std::nullopt;
    const QJsonObject ruleObject = rules.toObject();
    for (auto rule = ruleObject.constBegin(); rule != ruleObject.constEnd(); ++rule) {
        if (!rule.value().isString())
            return std::nullopt;
        // Keys and values are kept exactly as read; `storable` is applied only on the way out.
        state.rules.insert(rule.key(), rule.value().toString());
    }

    const QJsonValue seenApps = root.value(Keys::seenApps);
    if (!seenApps.isArray())
        return std::nullopt;
    for (const QJsonValue element : seenApps.toArray()) {
        const auto app = decodeSeenApp(element);
        if (!app)
            return std::nullopt;
        state.seenApps.append(*app);
    }

    // An absent key leaves the set unset, which tells an older file apart from one with no
    // automatic rules. A present key of another type, or any non-string element, fails the whole
    // decode.
    if (const QJsonValue automatic = root.value(Keys::automaticRuleBundleIds); !automatic.isUndefined()) {
        if (!automatic.isArray())
            return std::nullopt;
        QSet<QString> ids;
        for (const QJsonValue element : automatic.toArray()) {
            if (!element.isString())
                return std::nullopt;
            ids.insert(element.toString());
        }
        state.automaticRuleBundleIds = ids;
    }

    // A present key that integerField rejects fails the decode instead of being ignored.
    if (root.contains(Keys::taxonomySeedVersion)) {
        const auto version = TrackerJson::integerField(root, Keys::taxonomySeedVersion);
        if (!version)
            return std::nullopt;
        state.taxonomySeedVersion = version;
    }
    return state;
}

ReadResult read(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info { };
    // A missing path gives the default result: state missing, no bytes, no error.
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT)
            return {};
        return { ReadResult::State::unreadable, {}, FileError::fromErrno(errno, path) };
    }
    if (!S_ISREG(info.st_mode))
        return { ReadResult::State::unreadable, {}, notRegularFileError(path) };

    // Non-blocking, in case something else took the file's place since the look above.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // ENOENT is checked again, since the file may have been removed between stat and open.
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return { ReadResult::State::unreadable, {}, FileError::fromErrno(errno, path) };
    }
    // Every failure after open goes through here, so the descriptor is closed on each of those
    // paths.
    auto fail = [&](const FileError& error) {
        ::close(fd);
        return ReadResult { ReadResult::State::unreadable, {}, error };
    };
    // The opened descriptor is checked again, since the path may now name something other than
    // what stat saw.
    if (::fstat(fd, &info) != 0)
        return fail(FileError::fromErrno(errno, path));
    if (!S_ISREG(info.st_mode))
        return fail(notRegularFileError(path));
    // The size cap is applied before any reading; a file over it reports EFBIG.
    if (info.st_size > maxFileBytes)
        return fail(FileError::fromErrno(EFBIG, path));

    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileError::fromErrno(errno, path));
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
        // The cap is checked again as bytes arrive, since the file can grow after fstat; reading
        // stops as soon as the cap is passed.
        if (bytes.size() > maxFileBytes)
            return fail(FileError::fromErrno(EFBIG, path));
    }
    ::close(fd);
    // An empty regular file gives State::read with empty bytes, unlike a missing one.
    return { ReadResult::State::read, bytes, std::nullopt };
}

} // namespace forvale::AutoRulesFile
