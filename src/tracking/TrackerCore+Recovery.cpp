#include "tracking/TrackerCore.h"

#include "platform/SerialQueue.h"

#include <algorithm>
#include <utility>

namespace forvale {

namespace {

// Runs on the I/O queue. A missing or unreadable file is left alone; garbage, an invalid marker and one worth
// under a minute are deleted, a failure to delete ignored.
std::optional<OpenSessionMarker> readLeftOverMarker(const QString& path)
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(path);
    if (!bytes)
        return std::nullopt;
    std::optional<OpenSessionMarker> marker = TrackerJson::decodeMarker(*bytes);
    if (!marker || !TrackerCore::recoveryCandidate(*marker)) {
        (void)AppPaths::removeIfPresent(path);
        return std::nullopt;
    }
    return marker;
}

// Runs on the I/O queue: deletes the file only when it holds the marker with this id.
std::optional<FileError> removeMarkerWithId(const QString& path, const QUuid& id)
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<OpenSessionMarker> marker = TrackerJson::decodeMarker(*bytes);
    if (!marker || marker->id() != id)
        return std::nullopt;
    return AppPaths::removeIfPresent(path);
}

} // namespace

qint64 TrackerCore::recoverableSeconds(const OpenSessionMarker& marker)
{
    const QDateTime& start = marker.startedAt();
    const QDateTime end = std::max(start, marker.lastSeenAt());
    const qint64 span = std::max<qint64>(0, start.msecsTo(end) / 1000);
    return std::min(span, std::max<qint64>(0, marker.activeSeconds()));
}

std::optional<Session> TrackerCore::recoveryCandidate(const OpenSessionMarker& marker)
{
    if (!SessionRules::isValid(marker))
        return std::nullopt;
    const qint64 seconds = recoverableSeconds(marker);
    if (seconds < minimumRecoverableSeconds)
        return std::nullopt;
    return Session(marker.id(), marker.skillId(), marker.startedAt(), std::max(marker.startedAt(), marker.lastSeenAt()),
        seconds, QString(), Session::sourceMacApp);
}

std::optional<OpenSessionMarker> TrackerCore::takeOrphanedMarker()
{
    const QString orphanPath = AppPaths::orphanedSessionMarker();
    const QString openPath = AppPaths::openSessionMarker();
    // While a session is open, "open-session.json" is its own marker, not a left-over.
    const bool openFileIsLeftOver = m_state == State::idle;

    struct Found {
        std::optional<OpenSessionMarker> offered;
        std::optional<OpenSessionMarker> next;
    };
    const Found found = ioQueue().syncResult<Found>([&] {
        // One still on offer from an earlier launch, which the user neither kept nor discarded.
        std::optional<OpenSessionMarker> held = readLeftOverMarker(orphanPath);
        std::optional<OpenSessionMarker> left = openFileIsLeftOver ? readLeftOverMarker(openPath) : std::nullopt;

        if (left && held && left->id() == held->id()) {
            // A copy left by a move that could not finish.
            (void)AppPaths::removeIfPresent(openPath);
            left.reset();
        }
        if (left && !held) {
            // Set aside, so the marker of a session started meanwhile cannot overwrite it. Should the copy
            // fail, it stays where it is and is still offered.
            const std::optional<QByteArray> bytes = TrackerJson::encode(*left);
            if (bytes && !AppPaths::writeProtected(*bytes, orphanPath))
                (void)AppPaths::removeIfPresent(openPath);
            return Found { left, std::nullopt };
        }
        return Found { held, left };
    });
    m_orphan = found.offered;
    // Two interrupted sessions (a crash while one was still on offer): one card at a time, so the later one
    // waits in memory and is set aside once the earlier one is settled, to be offered at the next launch.
    m_nextOrphan = found.next;
    return m_orphan;
}

std::optional<FileError> TrackerCore::removeOrphanedMarker(const QUuid& id)
{
    std::optional<OpenSessionMarker> next;
    if (m_orphan && m_orphan->id() == id) {
        m_orphan.reset();
        next = std::exchange(m_nextOrphan, std::nullopt);
    }
    const QString orphanPath = AppPaths::orphanedSessionMarker();
    const QString openPath = AppPaths::openSessionMarker();
    return ioQueue().syncResult<std::optional<FileError>>([&]() -> std::optional<FileError> {
        std::optional<FileError> failure = removeMarkerWithId(orphanPath, id);
        // Where it was found when it could not be set aside; by its id, so a running session's marker stays.
        if (auto error = removeMarkerWithId(openPath, id); error && !failure)
            failure = error;
        if (next) {
            const std::optional<QByteArray> bytes = TrackerJson::encode(*next);
            if (bytes && !AppPaths::writeProtected(*bytes, orphanPath))
                (void)removeMarkerWithId(openPath, next->id());
        }
        return failure;
    });
}

std::optional<Session> TrackerCore::recoverSession(const OpenSessionMarker& marker)
{
    const std::optional<Session> candidate = recoveryCandidate(marker);
    if (!candidate)
        return std::nullopt;

    // Logged already by a run that could not delete the marker afterwards: only the marker goes.
    const QList<Session> logged = allSessions();
    const auto found = std::find_if(
        logged.begin(), logged.end(), [&](const Session& session) { return session.id() == marker.id(); });
    if (found != logged.end()) {
        if (auto error = removeOrphanedMarker(marker.id()))
            noteStorageFailure(*error);
        return *found;
    }

    if (!appendToLog(*candidate))
        return std::nullopt; // the marker stays for another attempt
    if (auto error = removeOrphanedMarker(marker.id()))
        noteStorageFailure(*error);
    return candidate;
}

void TrackerCore::discardRecovery(const OpenSessionMarker& marker)
{
    (void)removeOrphanedMarker(marker.id());
}

} // namespace forvale
