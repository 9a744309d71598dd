#include "tracking/TrackerCore.h"

#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "tracking/SessionLog.h"

#include <algorithm>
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

// Runs on the I/O queue: true once the file holds exactly this marker.
bool storeMarker(const OpenSessionMarker& marker, const QString& path)
{
    const std::optional<QByteArray> bytes = TrackerJson::encode(marker);
    return bytes && !AppPaths::writeProtected(*bytes, path);
}

// Where interrupted sessions lie: the one on offer, one waiting behind it, and the running session's marker
// file, where a crash leaves them. Resolved on the main thread.
struct OrphanFiles {
    QString offered = AppPaths::orphanedSessionMarker();
    QString waiting = AppPaths::nextOrphanedSessionMarker();
    QString open = AppPaths::openSessionMarker();
};

struct ArrangedOrphans {
    std::optional<OpenSessionMarker> offered;
    // Loose markers no file could take; they stay in memory and wherever they still lie.
    QList<OpenSessionMarker> unplaced;
};

// Runs on the I/O queue. Fills the two files for interrupted sessions in order: the waiting one moves up when
// nothing is on offer, then each loose marker (left in the running session's marker file, or held in memory)
// takes the next free file and only then leaves the marker file, so a session started later cannot overwrite
// it. Copies left behind by a move that could not finish are recognised by id.
ArrangedOrphans arrangeOrphans(
    const OrphanFiles& files, const QList<OpenSessionMarker>& loose, const IsLogged& isLogged)
{
    std::optional<OpenSessionMarker> offered = readLeftOverMarker(files.offered, isLogged);
    std::optional<OpenSessionMarker> waiting = readLeftOverMarker(files.waiting, isLogged);
    if (offered && waiting && waiting->id() == offered->id()) {
        (void)AppPaths::removeIfPresent(files.waiting);
        waiting.reset();
    }
    bool offeredFileFree = !offered;
    bool waitingFileFree = !waiting;
    if (!offered && waiting) {
        // Should the copy fail, it is offered from where it lies.
        if (storeMarker(*waiting, files.offered)) {
            (void)AppPaths::removeIfPresent(files.waiting);
            waitingFileFree = true;
        }
        offeredFileFree = false;
        offered = std::exchange(waiting, std::nullopt);
    }

    ArrangedOrphans arranged;
    const auto holds
        = [](const std::optional<OpenSessionMarker>& slot, const QUuid& id) { return slot && slot->id() == id; };
    for (const OpenSessionMarker& marker : loose) {
        if (holds(offered, marker.id()) || holds(waiting, marker.id()) || isLogged(marker.id())) {
            (void)removeMarkerWithId(files.open, marker.id());
            continue;
        }
        if (std::any_of(arranged.unplaced.cbegin(), arranged.unplaced.cend(),
                [&](const OpenSessionMarker& other) { return other.id() == marker.id(); }))
            continue;
        const bool toOffered = offeredFileFree;
        if ((toOffered || waitingFileFree) && storeMarker(marker, toOffered ? files.offered : files.waiting)) {
            (void)removeMarkerWithId(files.open, marker.id());
            (toOffered ? offered : waiting) = marker;
            (toOffered ? offeredFileFree : waitingFileFree) = false;
        } else {
            // The copy failed, or both files hold sessions still unanswered: the marker stays where it lies and
            // in memory, and takes a file once one is free. Until then a session started meanwhile overwrites
            // it on disk, so it is lost should the application quit before the first one is settled.
            arranged.unplaced.append(marker);
        }
    }
    arranged.offered = offered;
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

std::optional<OpenSessionMarker> TrackerCore::takeOrphanedMarker()
{
    Q_ASSERT(isMainThread());
    const OrphanFiles files;
    // While a session is open, "open-session.json" is its own marker, not a left-over.
    const bool openFileIsLeftOver = m_state == State::idle;
    QList<OpenSessionMarker> loose = m_unplacedOrphans;

    // One card at a time: the earliest session is offered; a later one waits in its own file and moves up once
    // the earlier one is settled, to be offered at the next launch.
    const ArrangedOrphans arranged = ioQueue().syncResult<ArrangedOrphans>([&, log = m_log] {
        const IsLogged isLogged = loggedIn(log);
        if (openFileIsLeftOver) {
            if (std::optional<OpenSessionMarker> left = readLeftOverMarker(files.open, isLogged))
                loose.append(*left);
        }
        return arrangeOrphans(files, loose, isLogged);
    });
    m_orphan = arranged.offered;
    m_unplacedOrphans = arranged.unplaced;
    return m_orphan;
}

std::optional<FileError> TrackerCore::removeOrphanedMarker(const QUuid& id)
{
    const bool settlesOffer = m_orphan && m_orphan->id() == id;
    if (settlesOffer)
        m_orphan.reset();
    QList<OpenSessionMarker> loose = m_unplacedOrphans;
    loose.removeIf([&](const OpenSessionMarker& marker) { return marker.id() == id; });
    const OrphanFiles files;

    struct Outcome {
        std::optional<FileError> failure;
        QList<OpenSessionMarker> unplaced;
    };
    const Outcome outcome = ioQueue().syncResult<Outcome>([&, log = m_log] {
        Outcome result { std::nullopt, loose };
        // Wherever it lies; by its id, so the running session's marker and any other session stay.
        for (const QString& path : { files.offered, files.waiting, files.open }) {
            if (auto error = removeMarkerWithId(path, id); error && !result.failure)
                result.failure = error;
        }
        // The next one moves up, to be offered at the next launch.
        if (settlesOffer)
            result.unplaced = arrangeOrphans(files, loose, loggedIn(log)).unplaced;
        return result;
    });
    m_unplacedOrphans = outcome.unplaced;
    return outcome.failure;
}

std::optional<Session> TrackerCore::recoverSession(const OpenSessionMarker& marker)
{
    Q_ASSERT(isMainThread());
    const std::optional<Session> candidate = recoveryCandidate(marker);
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
