#include "automode/AutoSkillMonitor.h"

#include "platform/Clock.h"
#include "platform/IdleSource.h"
#include "tracking/AppSettings.h"
#include "platform/Workspace.h"

#include <QMetaMethod>

namespace forvale {

void AutoSkillMonitor::considerTagPrompt(const QString& bundleId, const QString& name)
{
    // Nobody to ask: no countdown at all.
    if (!isSignalConnected(QMetaMethod::fromSignal(&AbstractAutoSkillMonitor::tagPromptSuggested)))
        return;
    if (!mayPromptForTag(bundleId))
        return;
    arm(std::chrono::seconds(tagPromptDwellSeconds), { 0, CountdownKind::tagPrompt, bundleId, {}, name });
}

void AutoSkillMonitor::tagPromptDue(const PendingWork& work)
{
    if (!isEnabled() || m_workspace.frontmostApplicationId() != work.bundleId)
        return;
    // Filed meanwhile (by the user or Settings), asked meanwhile, or the application the session started in.
    if (ruling(work.bundleId) || !mayPromptForTag(work.bundleId) || currentSessionBundleId() == work.bundleId)
        return;
    // Only with someone at the keyboard; otherwise the next activation starts a new countdown.
    if (m_idleSource.secondsSinceLastInput() >= tagPromptDwellSeconds)
        return;
    m_promptedThisLaunch.insert(work.bundleId);
    emit tagPromptSuggested(work.bundleId, work.name);
}

bool AutoSkillMonitor::mayPromptForTag(const QString& bundleId) const
{
    if (m_promptedThisLaunch.contains(bundleId))
        return false;
    const QDateTime now = m_clock.now();
    if (const auto cooldown = m_promptCooldownUntil.constFind(bundleId);
        cooldown != m_promptCooldownUntil.cend() && now < *cooldown)
        return false;
    return !m_lastPromptResolvedAt.isValid()
        || m_lastPromptResolvedAt.msecsTo(now) >= qint64(tagPromptGlobalSpacingSeconds) * 1000;
}

bool AutoSkillMonitor::mayOfferCorrectionPrompt(const QString& bundleId) const
{
    return mayPromptForTag(bundleId);
}

void AutoSkillMonitor::noteTagPromptResolved(const QString& bundleId)
{
    const QDateTime now = m_clock.now();
    m_promptedThisLaunch.insert(bundleId);
    m_promptCooldownUntil.insert(bundleId, now.addSecs(tagPromptCooldownSeconds));
    m_lastPromptResolvedAt = now;
}

void AutoSkillMonitor::forgetPromptOffer(const QString& bundleId)
{
    // The cool-downs stay.
    m_promptedThisLaunch.remove(bundleId);
}

std::optional<AbstractAutoSkillMonitor::App> AutoSkillMonitor::frontmostAppForCorrection() const
{
    const std::optional<RunningApplication> application = applicationWorkedIn();
    if (!application)
        return std::nullopt;
    const QString name = application->name.isEmpty() ? application->id : application->name;
    // A browser serves every kind of work, so it is never filed under one skill.
    if (isBrowser(application->id, name))
        return std::nullopt;
    return App { application->id, name };
}

void AutoSkillMonitor::forgetPromptMemory()
{
    m_promptedThisLaunch.clear();
    m_promptCooldownUntil.clear();
    m_lastPromptResolvedAt = QDateTime();
}

} // namespace forvale
