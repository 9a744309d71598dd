/*
 * Turns each change of the application in front into at most one timed decision and carries it out
 * when its countdown ends. An activation records the application, looks up its ruling (stored,
 * else suggested and stored as automatic, else a tag question) and arms one `PendingWork` for
 * auto-start, retag or prompt. Each arm gets a fresh id, so a timer or scheduler step left over
 * from a cancelled countdown finds a different id and does nothing. A retag countdown interrupted
 * by another activation keeps its remainder in the bank fields, and the countdown resumes from
 * there if the same application returns soon enough.
 */
#include "automode/AutoSkillMonitor.h"

#include "platform/Clock.h"
#include "platform/IdleSource.h"
#include "tracking/AppSettings.h"
#include "platform/Workspace.h"

#include <QMetaObject>
#include <QPointer>

namespace forvale {

namespace {

std::chrono::milliseconds seconds(double value)
{
    // Truncates to whole milliseconds: a banked 14.7319 s becomes 14731 ms.
    return std::chrono::milliseconds(static_cast<qint64>(value * 1000.0));
}

} // namespace

AutoSkillMonitor::AutoSkillMonitor(Services services, QObject* parent)
    : AbstractAutoSkillMonitor(parent)
    , m_clock(services.clock)
    , m_settings(services.settings)
    , m_workspace(services.workspace)
    , m_idleSource(services.idleSource)
    , m_schedule(std::move(services.schedule))
{
    // Settings writes the switch and says nothing more; the monitor follows on the next turn of the event loop.
    connect(&m_settings, &AppSettings::autoModeEnabledChanged, this,
        [this] { QMetaObject::invokeMethod(this, &AutoSkillMonitor::refreshFromDefaults, Qt::QueuedConnection); });
    // The last application is kept even while stopped, so `applicationWorkedIn` has a fallback at
    // any time.
    connect(&m_workspace, &Workspace::frontmostApplicationChanged, this,
        [this](const std::optional<RunningApplication>& application) {
            if (application && !application->id.isEmpty())
                m_lastApplication = application;
            if (m_isRunning)
                handleActivation(application);
        });
    // A countdown stands for time in front of an application: it must never run early.
    m_countdown.setSingleShot(true);
    m_countdown.setTimerType(Qt::PreciseTimer);
    // A `stop` or `cancelPendingWork` empties `m_pendingWork`, so a timeout arriving after either
    // does nothing.
    connect(&m_countdown, &QTimer::timeout, this, [this] {
        if (m_pendingWork)
            pendingWorkDue(m_pendingWork->id);
    });
}

bool AutoSkillMonitor::isEnabled() const
{
    return m_settings.isAutoModeEnabled();
}

void AutoSkillMonitor::refreshFromDefaults()
{
    const bool isOn = isEnabled();
    if (isOn && !m_isRunning)
        start();
    else if (!isOn && m_isRunning)
        stop();
}

void AutoSkillMonitor::start()
{
    loadIfNeeded();
    // Without word of the application in front (no X server) Auto mode stays off.
    if (!m_workspace.watchFrontmostApplication())
        return;
    // Set only once watching succeeded; a failure leaves the monitor stopped, and the next change
    // of the switch tries again.
    m_isRunning = true;
    // An application already in front counts from now.
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (frontmost && !frontmost->id.isEmpty())
        m_lastApplication = frontmost;
    // Called even with nothing in front, so any earlier countdown is banked and cancelled.
    handleActivation(frontmost);
}

void AutoSkillMonitor::stop()
{
    m_isRunning = false;
    cancelPendingWork();
    clearRetagDwell();
}

void AutoSkillMonitor::noteManualSkillChoice()
{
    if (const std::optional<RunningApplication> application = applicationWorkedIn())
        m_sessionOverrides.insert(application->id);
}

std::optional<RunningApplication> AutoSkillMonitor::applicationWorkedIn() const
{
    std::optional<RunningApplication> application = m_workspace.frontmostApplication();
    if (!application || application->id.isEmpty())
        application = m_lastApplication;
    return application;
}

void AutoSkillMonitor::clearSessionOverrides()
{
    m_sessionOverrides.clear();
}

// ---- Activations

void AutoSkillMonitor::handleActivation(const std::optional<RunningApplication>& application)
{
    // Banking must come first: it measures the armed retag's elapsed time, and the arm below
    // replaces that countdown.
    bankArmedRetag();
    cancelPendingWork();
    // Our own windows and a desktop with nothing in front arrive as none: they interrupt a countdown (its
    // remainder waits in the bank) without starting another.
    if (!isEnabled() || !application || application->id.isEmpty())
        return;
    // Copies: what follows saves and signals.
    const QString bundleId = application->id;
    const QString name = application->name.isEmpty() ? bundleId : application->name;
    recordSeenApp(bundleId, name);

    // Order of rulings: the stored rule, else the keyword suggestion (which is then stored as
    // automatic), else a question about the application.
    std::optional<QString> ruling = this->ruling(bundleId);
    if (!ruling) {
        ruling = suggestedSkillId(bundleId, name, skills());
        if (!ruling) {
            considerTagPrompt(bundleId, name);
            return;
        }
        storeAutomaticRule(bundleId, *ruling);
    }
    if (*ruling == ignoreRuling)
        return;

    switch (currentSessionState()) {
    case TrackerState::idle:
        if (m_settings.isAutoStartEnabled())
            arm(std::chrono::seconds(autoStartDwellSeconds), { 0, CountdownKind::autoStart, bundleId, *ruling, {} });
        return;
    case TrackerState::paused:
        return;
    case TrackerState::running:
        break;
    }
    // A session already on this skill, or one the user set by hand for this application, needs no
    // retag.
    if (currentSessionSkillId() == *ruling || m_sessionOverrides.contains(bundleId))
        return;
    const QDateTime now = m_clock.now();
    double delay = retagDwellSeconds;
    // Example: armed for 45 s, left after 30 s, so 15 s are banked. Back 10 s later (within 20 s),
    // the countdown runs 15 s; back after 25 s, it runs a full 45 s. Either way the bank is used
    // up.
    if (m_bankedRetagBundleId == bundleId) {
        // Back within the grace period: the countdown goes on where it stopped.
        if (m_bankedRetagPausedAt.isValid() && m_bankedRetagPausedAt.msecsTo(now) <= retagGraceSeconds * 1000
            && m_bankedRetagRemaining > 0)
            delay = m_bankedRetagRemaining;
        m_bankedRetagBundleId.reset();
    }
    m_armedRetagBundleId = bundleId;
    m_armedRetagAt = now;
    m_armedRetagRemaining = delay;
    arm(seconds(delay), { 0, CountdownKind::retag, bundleId, *ruling, {} });
}

void AutoSkillMonitor::bankArmedRetag()
{
    if (m_armedRetagBundleId && m_armedRetagAt.isValid()) {
        const QDateTime now = m_clock.now();
        // Example: armed at 45 s and interrupted 44.6 s later leaves 0.4 s, which is not above
        // 0.5, so nothing is banked.
        const double remaining = m_armedRetagRemaining - static_cast<double>(m_armedRetagAt.msecsTo(now)) / 1000.0;
        if (remaining > minimumBankedSeconds) {
            m_bankedRetagBundleId = m_armedRetagBundleId;
            m_bankedRetagRemaining = remaining;
            m_bankedRetagPausedAt = now;
        } else {
            m_bankedRetagBundleId.reset();
        }
    }
    // The armed fields are cleared whether or not a bank was made, because the countdown they
    // describe is over.
    m_armedRetagBundleId.reset();
    m_armedRetagAt = QDateTime();
    m_armedRetagRemaining = 0;
}

void AutoSkillMonitor::clearRetagDwell()
{
    m_armedRetagBundleId.reset();
    m_armedRetagAt = QDateTime();
    m_armedRetagRemaining = 0;
    m_bankedRetagBundleId.reset();
    m_bankedRetagRemaining = 0;
    m_bankedRetagPausedAt = QDateTime();
}

// ---- Countdowns

void AutoSkillMonitor::arm(std::chrono::milliseconds delay, PendingWork work)
{
    cancelPendingWork();
    // The id is taken from an ever-growing counter, so it never equals the id of a step from an
    // older arm still in the scheduler.
    work.id = ++m_lastWorkId;
    const quint64 id = work.id;
    m_pendingWork = std::move(work);
    if (!m_schedule) {
        m_countdown.start(delay);
        return;
    }
    // The scheduler may outlive the monitor; the guard skips a step that arrives after the monitor
    // is destroyed.
    m_schedule(delay, [self = QPointer<AutoSkillMonitor>(this), id] {
        if (self)
            self->pendingWorkDue(id);
    });
}

void AutoSkillMonitor::cancelPendingWork()
{
    m_pendingWork.reset();
    m_countdown.stop();
}

void AutoSkillMonitor::pendingWorkDue(quint64 id)
{
    // A countdown cancelled or replaced since does nothing.
    if (!m_pendingWork || m_pendingWork->id != id)
        return;
    // A copy is taken and the slot emptied first, because handling the work can arm a new
    // countdown.
    const PendingWork work = *m_pendingWork;
    m_pendingWork.reset();
    if (work.kind == CountdownKind::tagPrompt)
        tagPromptDue(work);
    else
        runOut(work);
}

void AutoSkillMonitor::runOut(const PendingWork& work)
{
    // Conditions are checked again now: the user may have moved on, changed the rule or deleted the skill.
    if (!isEnabled() || m_workspace.frontmostApplicationId() != work.bundleId || ruling(work.bundleId) != work.skillId)
        return;
    if (work.kind == CountdownKind::autoStart) {
        // Only with someone at the keyboard.
        if (currentSessionState() == TrackerState::idle && m_settings.isAutoStartEnabled()
            && m_idleSource.secondsSinceLastInput() < autoStartDwellSeconds)
            emit autoStartSuggested(work.skillId);
        return;
    }
    if (currentSessionState() == TrackerState::running && currentSessionSkillId() != work.skillId) {
        // A retag that fired must not be resumed from a stale bank later.
        clearRetagDwell();
        emit retagSuggested(work.skillId);
    }
}

// ---- The session, as the model reports it

TrackerState AutoSkillMonitor::currentSessionState() const
{
    // Without the model's callbacks the session counts as idle with no skill, so only auto-start
    // countdowns are armed.
    return sessionState ? sessionState() : TrackerState::idle;
}

std::optional<QString> AutoSkillMonitor::currentSessionSkillId() const
{
    return sessionSkillId ? sessionSkillId() : std::nullopt;
}

std::optional<QString> AutoSkillMonitor::currentSessionBundleId() const
{
    return sessionBundleId ? sessionBundleId() : std::nullopt;
}

} // namespace forvale
