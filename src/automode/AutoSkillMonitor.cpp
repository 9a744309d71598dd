#include "automode/AutoSkillMonitor.h"

#include "platform/Preferences.h"

namespace forvale {

AutoSkillMonitor::AutoSkillMonitor(Services services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_preferences(services.preferences)
    , m_workspace(services.workspace)
    , m_idleSource(services.idleSource)
{
    m_preferences.registerDefaults({ { enabledKey, true } });
}

} // namespace forvale
