#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>

namespace forvale {

// The desktop session on Linux. The displays count as asleep while logind prepares the system for sleep
// and while the session's screen saver is active; a bus that is not there is simply not listened to.
class LinuxWorkspace final : public Workspace {
    Q_OBJECT
public:
    // Listens on the system and session buses.
    explicit LinuxWorkspace(QObject* parent = nullptr);
    LinuxWorkspace(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent = nullptr);

private slots:
    void loginPrepareForSleep(bool start);
    void freedesktopScreenSaverActiveChanged(bool active);
    void gnomeScreenSaverActiveChanged(bool active);

private:
    void setAsleep(bool& sourceAsleep, bool asleep);

    // Each source reports only its own changes, so a repeated report of the same state is not a new event.
    bool m_loginSleeping = false;
    bool m_freedesktopSaverActive = false;
    bool m_gnomeSaverActive = false;
};

} // namespace forvale
