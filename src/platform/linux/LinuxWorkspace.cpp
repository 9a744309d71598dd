#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxWorkspace+Frontmost.h"
#include "platform/linux/Logging.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace forvale {

LinuxWorkspace::LinuxWorkspace(QObject* parent)
    : LinuxWorkspace(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

LinuxWorkspace::LinuxWorkspace(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent)
    : Workspace(parent)
    , m_sessionBus(sessionBus)
    , m_frontmost(std::make_unique<Frontmost>())
{
    // QtDBus delivers bus signals only to named slots. The screen savers publish their object under more than
    // one path (KDE has /ScreenSaver as well), so any path of the interface is heard.
    QDBusConnection system = systemBus;
    if (!system.isConnected())
        qCWarning(lcPlatformLinux, "No system bus: sleep is not heard of");
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(loginPrepareForSleep(bool)));
    }
    QDBusConnection session = sessionBus;
    if (!session.isConnected())
        qCWarning(lcPlatformLinux, "No session bus: the screen saver is not heard of");
    if (session.isConnected()) {
        session.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("ActiveChanged"), this, SLOT(freedesktopScreenSaverActiveChanged(bool)));
        session.connect(QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"),
            this, SLOT(gnomeScreenSaverActiveChanged(bool)));
    }
}

LinuxWorkspace::~LinuxWorkspace() = default;

void LinuxWorkspace::revealFile(const QString& path, RevealDone done)
{
    revealInFileManager(m_sessionBus, path, std::move(done));
}

bool LinuxWorkspace::reduceMotion() const
{
    const QString forced = qEnvironmentVariable("FORVALE_REDUCE_MOTION").trimmed().toLower();
    if (forced == QLatin1String("1") || forced == QLatin1String("true"))
        return true;
    if (forced == QLatin1String("0") || forced == QLatin1String("false"))
        return false;
    if (!m_desktopReducesMotion)
        m_desktopReducesMotion = desktopReducesMotion();
    return *m_desktopReducesMotion;
}

bool LinuxWorkspace::desktopReducesMotion() const
{
    if (!m_sessionBus.isConnected())
        return false;
    QDBusMessage read = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    read << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Asked on the main thread while something waits to animate, so a portal that is slow to start is not
    // waited for: animations then play as usual.
    const QDBusMessage reply = m_sessionBus.call(read, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcPlatformLinux, "The settings portal did not answer (%s); animations play as usual",
            qUtf8Printable(reply.errorMessage()));
        return false;
    }
    // The portal wraps the value in a second variant.
    QVariant value = reply.arguments().constFirst();
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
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
