#include "tracking/TrackerCore.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "tracking/SessionLog.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>

namespace forvale {

namespace {

// Whether a session is in the log already. A marker of one is a copy that a crash between the log's append and the
// marker's removal left behind: the session is saved, and offering it again would only ask about it twice.
using IsLogged = std::function<bool(const QUuid&)>;

// Reads the history only when a marker is there to check: after a clean exit there is none, and the launch need not
// wait for the whole log.
IsLogged loggedIn(const std::shared_ptr<SessionLog>& log)
{
    return [log, history = std::optional<SessionHistory>()](const QUuid& id) mutable {
        if (!history)
            history = log->history();
        return std::any_of(
            history->begin(), history->end(), [&](const Session& session) { return session.id() == id; });
    };
}

// Runs on the I/O queue. A missing or unreadable file is left alone; garbage, an invalid marker, one worth under a
// minute and one of a session already logged are deleted, a failure to delete ignored.
std::optional<OpenSessionMarker> readLeftOverMarker(const QString& path, const IsLogged& isLogged)
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(path);
    if (!bytes)
        return std::nullopt;
    std::optional<OpenSessionMarker> marker = TrackerJson::decodeMarker(*bytes);
    if (!marker || !TrackerCore::recoveryCandidate(*marker) || isLogged(marker->id())) {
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

// Runs on the I/O queue: true when the file holds the marker with this id.
bool holdsMarker(const QString& path, const QUuid& id)
{
    const std::optional<QByteArray> bytes = AppPaths::readWhole(path);
    if (!bytes)
        return false;
    const std::optional<OpenSessionMarker> marker = TrackerJson::decodeMarker(*bytes);
    return marker && marker->id() == id;
}

// Runs on the I/O queue. Moves an interrupted session out of the running session's marker file into a file of its
// own. A rename writes no byte, so it also works on a full disk; a link (the user's own, into a synced folder) is
// not moved away from where it leads: its marker is copied, then removed.
std::optional<FileError> setAside(const OpenSessionMarker& marker, const QString& openPath)
{
    const QString target = AppPaths::orphanedSessionMarker(marker.id());
    if (!QFileInfo(openPath).isSymLink())
        return AppPaths::rename(openPath, target);
    const std::optional<QByteArray> bytes = TrackerJson::encode(marker);
    if (!bytes)
        return FileError::fromErrno(EINVAL, target);
    if (auto error = AppPaths::writeProtected(*bytes, target))
        return error;
    (void)removeMarkerWithId(openPath, marker.id());
    return std::nullopt;
}

struct ArrangedOrphans {
    // Every interrupted session on disk, earliest first.
    QList<OpenSessionMarker> offered;
    // Those still lying in the running session's marker file, and why they could not be moved.
    QList<OpenSessionMarker> unplaced;
    std::optional<FileError> failure;
};

// Runs on the I/O queue. Every interrupted session keeps a file of its own until the user answers for it; one left
// in the running session's marker file (`openPath`, empty while a session runs there) moves to its own. A copy left
// by an earlier move that could not finish is recognised by its id.
ArrangedOrphans arrangeOrphans(const QString& openPath, const IsLogged& isLogged)
{
    ArrangedOrphans arranged;
    QSet<QUuid> found;
    for (const QString& path : AppPaths::orphanedSessionMarkers()) {
        const std::optional<OpenSessionMarker> marker = readLeftOverMarker(path, isLogged);
        if (!marker)
            continue;
        if (found.contains(marker->id())) {
            (void)AppPaths::removeIfPresent(path);
            continue;
        }
        found.insert(marker->id());
        arranged.offered.append(*marker);
    }
    if (!openPath.isEmpty()) {
        if (const std::optional<OpenSessionMarker> left = readLeftOverMarker(openPath, isLogged)) {
            if (found.contains(left->id())) {
                (void)removeMarkerWithId(openPath, left->id());
            } else {
                arranged.offered.append(*left);
                // Should the move fail, it is offered from where it lies, and no session may start over it.
                if (auto error = setAside(*left, openPath)) {
                    arranged.unplaced.append(*left);
                    arranged.failure = error;
                }
            }
        }
    }
    std::stable_sort(arranged.offered.begin(), arranged.offered.end(),
        [](const OpenSessionMarker& a, const OpenSessionMarker& b) { return a.startedAt() < b.startedAt(); });
    return arranged;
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

QList<OpenSessionMarker> TrackerCore::takeOrphanedMarkers()
{
    Q_ASSERT(isMainThread());
    // While a session is open, "open-session.json" is its own marker, not a left-over.
    const QString openPath = m_state == State::idle ? AppPaths::openSessionMarker() : QString();
    const ArrangedOrphans arranged
        = ioQueue().syncResult<ArrangedOrphans>([&, log = m_log] { return arrangeOrphans(openPath, loggedIn(log)); });
    // While a session runs none can lie where its marker is: no session starts over one.
    if (!openPath.isEmpty())
        m_unplacedOrphans = arranged.unplaced;
    if (arranged.failure)
        noteStorageFailure(*arranged.failure);
    return arranged.offered;
}

std::optional<OpenSessionMarker> TrackerCore::takeOrphanedMarker()
{
    const QList<OpenSessionMarker> markers = takeOrphanedMarkers();
    if (markers.isEmpty())
        return std::nullopt;
    return markers.constFirst();
}

bool TrackerCore::placeUnplacedOrphans()
{
    if (m_unplacedOrphans.isEmpty())
        return true;
    // Only while idle: the marker file holds no running session's marker then.
    const ArrangedOrphans arranged = ioQueue().syncResult<ArrangedOrphans>(
        [open = AppPaths::openSessionMarker(), log = m_log] { return arrangeOrphans(open, loggedIn(log)); });
    m_unplacedOrphans = arranged.unplaced;
    if (arranged.failure)
        noteStorageFailure(*arranged.failure);
    return m_unplacedOrphans.isEmpty();
}

bool TrackerCore::isInterruptedSessionStored(const QUuid& id) const
{
    Q_ASSERT(isMainThread());
    return ioQueue().syncResult<bool>([&] {
        QStringList paths = AppPaths::orphanedSessionMarkers();
        // Still where the crash left it when it could not be set aside; a running session's marker has another id.
        paths.append(AppPaths::openSessionMarker());
        return std::any_of(paths.cbegin(), paths.cend(), [&](const QString& path) { return holdsMarker(path, id); });
    });
}

std::optional<FileError> TrackerCore::removeOrphanedMarker(const QUuid& id)
{
    m_unplacedOrphans.removeIf([&](const OpenSessionMarker& marker) { return marker.id() == id; });
    return ioQueue().syncResult<std::optional<FileError>>([&] {
        std::optional<FileError> failure;
        QStringList paths = AppPaths::orphanedSessionMarkers();
        paths.append(AppPaths::openSessionMarker());
        // Wherever it lies; by its id, so the running session's marker and every other session stay.
        for (const QString& path : std::as_const(paths)) {
            if (auto error = removeMarkerWithId(path, id); error && !failure)
                failure = error;
        }
        return failure;
    });
}

std::optional<Session> TrackerCore::recoverSession(const OpenSessionMarker& marker)
{
    Q_ASSERT(isMainThread());
    std::optional<Session> candidate = recoveryCandidate(marker);
    if (!candidate)
        return std::nullopt;

    // Logged already by a run that could not delete the marker afterwards: only the marker goes.
    const SessionHistory logged = allSessions();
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
    Q_ASSERT(isMainThread());
    (void)removeOrphanedMarker(marker.id());
}

} // namespace forvale
