#include "platform/linux/LinuxWorkspace.h"

namespace forvale {

LinuxWorkspace::LinuxWorkspace(QObject* parent)
    : LinuxWorkspace(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

LinuxWorkspace::LinuxWorkspace(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent)
    : Workspace(parent)
{
    // QtDBus delivers bus signals only to named slots. The screen savers publish their object under more than
    // one path (KDE has /ScreenSaver as well), so any path of the interface is heard.
    QDBusConnection system = systemBus;
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(loginPrepareForSleep(bool)));
    }
    QDBusConnection session = sessionBus;
    if (session.isConnected()) {
        session.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("ActiveChanged"), this, SLOT(freedesktopScreenSaverActiveChanged(bool)));
        session.connect(QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"),
            this, SLOT(gnomeScreenSaverActiveChanged(bool)));
    }
}

void LinuxWorkspace::loginPrepareForSleep(bool start)
{
    setAsleep(m_loginSleeping, start);
}

void LinuxWorkspace::freedesktopScreenSaverActiveChanged(bool active)
{
    setAsleep(m_freedesktopSaverActive, active);
}

void LinuxWorkspace::gnomeScreenSaverActiveChanged(bool active)
{
    setAsleep(m_gnomeSaverActive, active);
}

void LinuxWorkspace::setAsleep(bool& sourceAsleep, bool asleep)
{
    if (sourceAsleep == asleep)
        return;
    sourceAsleep = asleep;
    if (asleep)
        emit screensDidSleep();
    else
        emit screensDidWake();
}

} // namespace forvale
