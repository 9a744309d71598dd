#include "tracking/IdleMonitor.h"

#include "platform/RepeatingTimer.h"
#include "tracking/AppSettings.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace forvale {

namespace {

// A drop by more than this between two readings means input arrived in between.
constexpr double inputJitterSeconds = 0.5;
// Two polls further apart than this in real time had no poll between them that the timer should have made.
constexpr double maxPollSpacingSeconds = 2.0 * static_cast<double>(IdleMonitor::pollInterval.count());
// How far before a question's window the last earlier sample is taken in.
constexpr qint64 windowLeadSeconds = 15;

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

bool inputArrivedBetween(double earlierIdle, double laterIdle)
{
    return laterIdle + inputJitterSeconds < earlierIdle;
}

// Whether input arrived between two readings and the absence it ended may have reached the threshold: as long as
// the earlier reading plus the time to the later one. Used to vouch for activity, where only proof counts.
bool idlePeriodMayHaveEndedBetween(
    double earlierIdle, const QDateTime& earlierDate, double laterIdle, const QDateTime& laterDate, double threshold)
{
    if (!inputArrivedBetween(earlierIdle, laterIdle))
        return false;
    return earlierIdle + std::max(0.0, secondsBetween(earlierDate, laterDate)) >= threshold;
}

} // namespace

IdleMonitor::IdleMonitor(Clock& clock, SteadyClock& steadyClock, AppSettings& settings, IdleSource& idleSource,
    Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_steadyClock(steadyClock)
    , m_settings(settings)
    , m_idleSource(idleSource)
    , m_workspace(workspace)
{
}

IdleMonitor::~IdleMonitor()
{
    stop();
}

void IdleMonitor::start()
{
    if (m_pollTimer)
        return;
    m_pollTimer = scheduleRepeatingTimer(
        pollInterval, pollTolerance, this, [this] { poll(); }, TimerTicks::polling);
    m_sleepConnection = connect(&m_workspace, &Workspace::screensDidSleep, this, [this] { noteScreensSlept(); });
    m_wakeConnection = connect(&m_workspace, &Workspace::screensDidWake, this, [this] { poll(); });
    poll();
}

void IdleMonitor::stop()
{
    // stop() may run inside a callback of the timer's own poll.
    cancelRepeatingTimer(std::exchange(m_pollTimer, nullptr));
    disconnect(m_sleepConnection);
    disconnect(m_wakeConnection);
}

double IdleMonitor::thresholdSeconds() const
{
    return m_settings.idleThresholdSeconds();
}

void IdleMonitor::poll()
{
    const double idle = m_idleSource.secondsSinceLastInput();
    const QDateTime now = m_clock.now();
    const qint64 nowMs = m_steadyClock.elapsedMs();
    const double threshold = thresholdSeconds();

    if (!m_samples.empty())
        reportAbsenceSince(m_samples.back(), idle, nowMs, threshold);

    m_samples.push_back({ now, nowMs, idle });
    const QDateTime oldestKept = now.addMSecs(-static_cast<qint64>(historyWindow * 1000));
    std::erase_if(m_samples, [&](const Sample& sample) { return sample.date < oldestKept; });

    if (idle >= threshold) {
        if (!m_isIdle)
            beginIdle(idle);
    } else if (m_isIdle) {
        resumeActivity();
    }
}

void IdleMonitor::reportAbsenceSince(const Sample& previous, double idle, qint64 nowMs, double threshold)
{
    const double sincePrevious = static_cast<double>(std::max<qint64>(0, nowMs - previous.steadyMs)) / 1000.0;
    // The absence as long as it may have lasted: from the previous reading's last input to now.
    const double gap = previous.idleSeconds + sincePrevious;

    // An absence that ended since the last poll, when a reading measured it at the threshold: the end of one the
    // earlier polls reported (or of a display sleep), or one measured under a threshold lowered since, reported
    // as a begin and a resume.
    if (inputArrivedBetween(previous.idleSeconds, idle) && previous.idleSeconds >= threshold) {
        if (!m_isIdle)
            beginIdle(gap);
        resumeActivity();
        return;
    }
    // Polls that came when the timer allows: an absence no reading measured that long is not one. When input came
    // in between is unknown, and adding the time since the last poll would pause a user who never stopped.
    if (sincePrevious <= maxPollSpacingSeconds)
        return;
    // No poll for longer than the timer allows (the process stalled, or the machine slept unannounced): nothing
    // vouches for the user in between, so the time since the previous reading's last input is an absence once it
    // reaches the threshold. It is over when the reading now is under the threshold. A reading still past the
    // threshold saw no input since the last one it reports: the absence began there, and the work between the
    // previous reading and that input (up to a freeze of this process, say) counts.
    if (gap < threshold)
        return;
    if (!m_isIdle)
        beginIdle(idle >= threshold ? std::min(gap, idle) : gap);
    if (idle < threshold)
        resumeActivity();
}

void IdleMonitor::noteScreensSlept()
{
    const QDateTime now = m_clock.now();
    m_lastScreenSleepAt = now;
    m_samples.push_back({ now, m_steadyClock.elapsedMs(), std::numeric_limits<double>::max() });
    m_isIdle = true;
    emit screensSlept();
}

void IdleMonitor::beginIdle(double seconds)
{
    m_isIdle = true;
    emit idleBegan(seconds);
}

void IdleMonitor::resumeActivity()
{
    m_isIdle = false;
    emit activityResumed();
}

bool IdleMonitor::wasActiveForLast(int minutes) const
{
    if (minutes < 1)
        return false;
    const QDateTime now = m_clock.now();
    const QDateTime cutoff = now.addSecs(-static_cast<qint64>(minutes) * 60);
    if (m_lastScreenSleepAt.isValid() && m_lastScreenSleepAt >= cutoff)
        return false;
    const bool historyReachesCutoff
        = std::any_of(m_samples.begin(), m_samples.end(), [&](const Sample& s) { return s.date <= cutoff; });
    if (!historyReachesCutoff)
        return false;

    const double threshold = thresholdSeconds();
    const QDateTime windowStart = cutoff.addSecs(-windowLeadSeconds);
    const Sample* earlier = nullptr;
    for (const Sample& sample : m_samples) {
        if (sample.date < windowStart)
            continue;
        if (sample.date >= cutoff && sample.idleSeconds >= threshold)
            return false;
        if (earlier) {
            if (sample.date < earlier->date)
                return false;
            if (idlePeriodMayHaveEndedBetween(
                    earlier->idleSeconds, earlier->date, sample.idleSeconds, sample.date, threshold))
                return false;
        }
        earlier = &sample;
    }
    return systemIdleSeconds() < threshold;
}

int IdleMonitor::coverageMinutes(const QDateTime& now) const
{
    if (m_samples.empty())
        return 0;
    const qint64 seconds = m_samples.front().date.secsTo(now);
    return seconds <= 0 ? 0 : static_cast<int>(seconds / 60);
}

} // namespace forvale
