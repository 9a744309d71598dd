#pragma once

#include "tracking/AppPaths.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace forvale {

// One application recently brought to the front. Equal when all three fields are.
struct SeenApp {
    QString bundleId;
    QString name; // its display name when last seen, else its identifier
    QDateTime lastSeenAt;

    friend bool operator==(const SeenApp&, const SeenApp&) = default;
};

// "auto-rules.json": Auto mode's rules, which of them it made itself, the applications seen lately and the
// version of the skill taxonomy the automatic rules were made for. One compact JSON object with sorted keys;
// dates in UTC with whole seconds; a lone surrogate, which UTF-8 cannot hold, is written (and sorted) as U+FFFD. Pure
// encoding and decoding; `read` is the only file access.
namespace AutoRulesFile {

inline constexpr int currentTaxonomySeedVersion = 1;

struct StoredState {
    QMap<QString, QString> rules; // bundle id → skill id or "ignore"
    QList<SeenApp> seenApps;
    std::optional<QSet<QString>> automaticRuleBundleIds; // may be missing in an older file
    std::optional<qint64> taxonomySeedVersion;
};

// Fails only for a seen application whose date cannot be written.
std::optional<QByteArray> encode(const StoredState& state);
// Nothing when the text is not JSON, a required key is missing, or any listed key holds a value of another type.
// Dates may carry a fraction of a second or an offset; unlisted keys are ignored.
std::optional<StoredState> decode(const QByteArray& bytes);

struct ReadResult {
    enum class State {
        missing, // nothing at the path
        unreadable, // something is there but could not be read as a file
        read,
    };
    State state = State::missing;
    QByteArray bytes;
    std::optional<FileError> error; // why it was unreadable
};
// Reads the file without blocking on what is not a regular file (a FIFO or a device is unreadable, not waited
// for).
ReadResult read(const QString& path);

} // namespace AutoRulesFile

} // namespace forvale
