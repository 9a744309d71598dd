#include "tracking/TrackerCore.h"

#include "tracking/SessionLog.h"

#include "platform/MainThread.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/RepeatingTimer.h"
#include "platform/SerialQueue.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <utility>

namespace forvale {

namespace {

constexpr std::chrono::milliseconds tickInterval { 1000 };
constexpr std::chrono::milliseconds tickTolerance { 200 };
constexpr qint64 welcomeBackShownSeconds = 60;

double stateMachineSecondsBetween(qint64 fromMs, qint64 toMs)
{
    return static_cast<double>(toMs - fromMs) / 1000.0;
}

} // namespace

double TrackerCore::currentActiveSeconds() const
{
    double seconds = m_accumulatedSeconds;
    if (m_state == State::running && m_segmentStart)
        seconds += stateMachineSecondsBetween(*m_segmentStart, m_steadyClock.elapsedMs());
    return seconds;
}

qint64 TrackerCore::displayActiveSeconds() const
{
    const double seconds = currentActiveSeconds();
    return seconds > 0 ? static_cast<qint64>(seconds) : 0;
}

std::optional<int> TrackerCore::start(const Skill& skill, int backfillMinutes, StartReason reason, SessionKind kind)
{
    Q_ASSERT(isMainThread());
    if (m_state != State::idle)
        return std::nullopt;
    const QDateTime now = m_clock.now();
    // A skill id no record may carry would give a session that could never be logged, hence never stopped.
    if (!SessionRules::isValid(OpenSessionMarker(QUuid(), skill.id(), now, 0, now)))
        return std::nullopt;
    // Its marker could never be written nor the session logged: it could not be stopped and would be lost.
    if (!checkDataFolder())
        return std::nullopt;
    // Its marker would overwrite an interrupted session that could not be set aside.
    if (!placeUnplacedOrphans())
        return std::nullopt;

    int applied = 0;
    if (backfillMinutes >= 1 && backfillMinutes <= maxBackfillMinutes && idleMonitor
        && idleMonitor->wasActiveForLast(backfillMinutes) && backfillMinutes <= backfillRoomMinutes())
        applied = backfillMinutes;

    const qint64 nowMs = m_steadyClock.elapsedMs();
    m_sessionId = QUuid::createUuid();
    m_kind = kind;
    m_accumulatedSeconds = 60.0 * applied; // the backdated minutes count as active time
    m_startedAtMs = nowMs - 60'000 * qint64(applied);
    m_segmentStart = nowMs;
    m_lastKnownGoodAt = nowMs;
    publish(m_currentSkillId, std::optional<QString>(skill.id()), &TrackerCore::currentSkillIdChanged);
    publish(m_startedAt, std::optional<QDateTime>(now.addSecs(-60 * qint64(applied))), &TrackerCore::startedAtChanged);
    publish(m_state, State::running, &TrackerCore::stateChanged);

    m_settings.setLastUsedSkillId(skill.id());
    startTicking();
    if (!writeMarker()) {
        resetToIdle();
        return std::nullopt;
    }
    // Copies: a listener may change the tracker (stop at once) while it still reads them.
    const Skill started = skill; // NOLINT(performance-unnecessary-copy-initialization): the copy is the point
    const QDateTime startedAt = *m_startedAt;
    emit sessionStarted(started, startedAt, reason);
    return applied;
}

void TrackerCore::pause(const QDateTime& moment)
{
    Q_ASSERT(isMainThread());
    if (m_state != State::running)
        return;
    if (m_segmentStart) {
        // The moment is a wall-clock reading of this same turn (now, or the last input), so its distance from
        // now holds whatever the clock did earlier in the session.
        const qint64 nowMs = m_steadyClock.elapsedMs();
        const qint64 backMs = moment.isValid() ? moment.msecsTo(m_clock.now()) : 0;
        // Within the running segment: a moment before it began adds nothing (an idle period reported right
        // after a resume), one in the future counts as now.
        const qint64 pausePoint = std::max(std::min(nowMs - backMs, nowMs), *m_segmentStart);
        m_accumulatedSeconds += stateMachineSecondsBetween(*m_segmentStart, pausePoint);
        m_lastKnownGoodAt = pausePoint;
    }
    m_segmentStart.reset();
    m_welcomeBackShownAt.reset();
    publish(m_welcomeBack, std::optional<QString>(), &TrackerCore::welcomeBackChanged);
    publish(m_state, State::paused, &TrackerCore::stateChanged);
    writeMarker();
    stopTicking();
}

void TrackerCore::resume()
{
    Q_ASSERT(isMainThread());
    if (m_state != State::paused)
        return;
    const qint64 now = m_steadyClock.elapsedMs();
    if (m_lastKnownGoodAt) {
        const qint64 gapMinutes = std::max<qint64>(0, (now - *m_lastKnownGoodAt) / 60000);
        m_welcomeBackShownAt = now;
        publish(m_welcomeBack,
            std::optional<QString>(
                QStringLiteral("welcome back, paused ") + QString::number(gapMinutes) + QLatin1Char('m')),
            &TrackerCore::welcomeBackChanged);
    }
    m_segmentStart = now;
    m_lastKnownGoodAt = now;
    publish(m_state, State::running, &TrackerCore::stateChanged);
    writeMarker();
    startTicking();
}

TrackerCore::ClosedSpan TrackerCore::closedSpan(qint64 endMs) const
{
    const qint64 startMs = m_startedAtMs.value_or(endMs);
    // No record may span more than seven days: a session left paused over a holiday ends at the limit (at its
    // pause point when that comes first) so that it can still be logged.
    const qint64 limitMs = startMs + SessionRules::maxSeconds * 1000;
    qint64 end = endMs;
    if (end > limitMs) {
        end = limitMs;
        if (m_state == State::paused && m_lastKnownGoodAt && *m_lastKnownGoodAt < limitMs)
            end = *m_lastKnownGoodAt;
    }
    const qint64 spanMs = std::max<qint64>(0, end - startMs);
    return { m_startedAt->addMSecs(spanMs), std::min(displayActiveSeconds(), spanMs / 1000) };
}

std::optional<Session> TrackerCore::stop(StopReason reason)
{
    Q_ASSERT(isMainThread());
    if (m_state == State::idle || !m_currentSkillId || !m_startedAt)
        return std::nullopt;
    if (!m_sessionId)
        m_sessionId = QUuid::createUuid();
    const ClosedSpan span = closedSpan(m_steadyClock.elapsedMs());
    const Session session(*m_sessionId, *m_currentSkillId, *m_startedAt, span.endedAt, span.activeSeconds, QString(),
        Session::sourceMacApp);

    // A session that could not be logged stays open, with its tick and marker, so no time is lost. Practice has
    // neither line nor marker.
    if (m_kind != SessionKind::practice) {
        if (!appendToLog(session))
            return std::nullopt;
        if (auto error = removeMarker())
            noteStorageFailure(*error);
    }
    resetToIdle();
    emit sessionEnded(session, reason);
    return session;
}

bool TrackerCore::applyBackfill(int minutes)
{
    Q_ASSERT(isMainThread());
    if (m_state == State::idle || !m_startedAt || minutes < 1 || minutes > maxBackfillMinutes)
        return false;
    const qint64 elapsedMs = m_steadyClock.elapsedMs() - m_startedAtMs.value_or(m_steadyClock.elapsedMs());
    const qint64 elapsedMinutes = std::max<qint64>(0, elapsedMs / 60000);
    if (!idleMonitor)
        return false;
    // The whole stretch from the new start until now must have been active.
    const qint64 asked = std::min<qint64>(minutes + elapsedMinutes, std::numeric_limits<int>::max());
    if (!idleMonitor->wasActiveForLast(static_cast<int>(asked)) || minutes > backfillRoomMinutes())
        return false;
    m_accumulatedSeconds += 60.0 * minutes;
    if (m_startedAtMs)
        *m_startedAtMs -= 60'000 * qint64(minutes);
    publish(m_startedAt, std::optional<QDateTime>(m_startedAt->addSecs(-60 * qint64(minutes))),
        &TrackerCore::startedAtChanged);
    writeMarker();
    return true;
}

int TrackerCore::backfillRoomMinutes()
{
    return backfillRoomMinutes(allSessions());
}

int TrackerCore::backfillRoomMinutes(const SessionHistory& logged) const
{
    if (logged.isEmpty())
        return maxBackfillMinutes;
    const QDateTime from = m_state == State::idle || !m_startedAt ? m_clock.now() : *m_startedAt;
    // Sorted by end: the last one ends latest. One that ends after `from` (a clock set back) leaves no room.
    const qint64 roomMs = from.toMSecsSinceEpoch() - logged.last().endedAtMSecs();
    return static_cast<int>(std::clamp<qint64>(roomMs / 60'000, 0, maxBackfillMinutes));
}

void TrackerCore::resetToIdle()
{
    stopTicking();
    m_sessionId.reset();
    m_kind = SessionKind::real;
    m_accumulatedSeconds = 0;
    m_startedAtMs.reset();
    m_segmentStart.reset();
    m_lastKnownGoodAt.reset();
    m_welcomeBackShownAt.reset();
    m_markerWrittenAt.reset();
    publish(m_currentSkillId, std::optional<QString>(), &TrackerCore::currentSkillIdChanged);
    publish(m_startedAt, std::optional<QDateTime>(), &TrackerCore::startedAtChanged);
    publish(m_welcomeBack, std::optional<QString>(), &TrackerCore::welcomeBackChanged);
    publish(m_state, State::idle, &TrackerCore::stateChanged);
}

void TrackerCore::discardOpenSessionForErase()
{
    Q_ASSERT(isMainThread());
    resetToIdle();
    // Interrupted sessions go with the data: none holds up the next start.
    m_unplacedOrphans.clear();
    // So do copies of the log a note edit replaced while another program still wrote to them: nothing of theirs may
    // come back into a log started afresh.
    m_rewriteQueue->drain();
    ioQueue().sync([log = m_log] { log->forgetReplaced(); });
    delete std::exchange(m_copyNotice, nullptr);
    delete std::exchange(m_carryTimer, nullptr);
}

void TrackerCore::startTicking()
{
    stopTicking();
    m_tickTimer = scheduleRepeatingTimer(
        tickInterval, tickTolerance, this, [this] { tick(); }, TimerTicks::elapsedTime);
}

void TrackerCore::stopTicking()
{
    // The tick may be on the stack: an observer of what it published can stop the session.
    cancelRepeatingTimer(std::exchange(m_tickTimer, nullptr));
}

void TrackerCore::tick()
{
    const qint64 now = m_steadyClock.elapsedMs();
    if (m_state == State::running)
        m_lastKnownGoodAt = now;
    if (m_welcomeBackShownAt && now - *m_welcomeBackShownAt >= welcomeBackShownSeconds * 1000) {
        m_welcomeBackShownAt.reset();
        publish(m_welcomeBack, std::optional<QString>(), &TrackerCore::welcomeBackChanged);
    }
    if (!m_markerWrittenAt || now - *m_markerWrittenAt >= markerWriteIntervalSeconds * 1000)
        writeMarker(MarkerWrite::refresh);
}

bool TrackerCore::writeMarker(MarkerWrite kind)
{
    m_markerWrittenAt = m_steadyClock.elapsedMs();
    if (m_state == State::idle || !m_currentSkillId || !m_startedAt)
        return false;
    // Nothing of practice goes to disk: a crash leaves nothing to offer back.
    if (m_kind == SessionKind::practice)
        return true;
    if (!m_sessionId)
        m_sessionId = QUuid::createUuid();
    // Its last sign of life is dated from the start, like the record it would become.
    const ClosedSpan span = closedSpan(m_lastKnownGoodAt.value_or(*m_markerWrittenAt));
    const OpenSessionMarker marker(*m_sessionId, *m_currentSkillId, *m_startedAt, span.activeSeconds, span.endedAt);

    const QString path = AppPaths::openSessionMarker();
    const std::optional<QByteArray> bytes = TrackerJson::encode(marker);
    if (!bytes) {
        noteStorageFailure(FileError::fromErrno(EINVAL, path));
        return false;
    }
    // The bytes are fixed now, so each write stores the snapshot of its call, in the order of the calls.
    queueMarkerWrite(*bytes, path);
    // A change clears the last failure before its write is known, as every save does. The minute's refresh leaves
    // a failure shown until a write works: it must not blink off each minute while the disk stays full, nor take
    // away the reason a stop failed while that session still waits to be saved. Nor does a marker written tell
    // anything of a log that cannot be read.
    if (kind == MarkerWrite::change && m_storageErrorFrom != StorageErrorFrom::logRead)
        clearStorageError();
    return true;
}

std::optional<FileError> TrackerCore::removeMarker()
{
    const QString path = AppPaths::openSessionMarker();
    return ioQueue().syncResult<std::optional<FileError>>([&] { return AppPaths::removeIfPresent(path); });
}

} // namespace forvale
