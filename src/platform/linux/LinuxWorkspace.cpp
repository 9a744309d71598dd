#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxWorkspace+Frontmost.h"
#include "platform/linux/Logging.h"

#include <QDBusError>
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
    // QtDBus finds a slot's argument types by their names, and knows the name of its own variant type only once
    // something has used it: before any message of ours carried one, the portal's notice was never connected.
    qRegisterMetaType<QDBusVariant>();
    QDBusConnection system = systemBus;
    if (!system.isConnected())
        qCWarning(lcPlatformLinux, "No system bus: sleep is not heard of");
    if (system.isConnected()) {
        listen(system, "the system's sleep", QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), SLOT(loginPrepareForSleep(bool)));
    }
    QDBusConnection session = sessionBus;
    if (!session.isConnected())
        qCWarning(
            lcPlatformLinux, "No session bus: the screen saver and the desktop's animation setting are not heard of");
    if (session.isConnected()) {
        // The screen savers publish their object under more than one path (KDE has /ScreenSaver as well), so any
        // path of the interface is heard.
        listen(session, "the screen saver", QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("ActiveChanged"), SLOT(freedesktopScreenSaverActiveChanged(bool)));
        listen(session, "the GNOME screen saver", QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"),
            QStringLiteral("ActiveChanged"), SLOT(gnomeScreenSaverActiveChanged(bool)));
        listen(session, "the desktop's animation setting", QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"), SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
}

bool LinuxWorkspace::listen(QDBusConnection& bus, const char* what, const QString& service, const QString& path,
    const QString& interface, const QString& name, const char* slot)
{
    // QtDBus delivers bus signals only to named slots.
    if (bus.connect(service, path, interface, name, this, slot))
        return true;
    const QString reason = bus.lastError().isValid() ? bus.lastError().message() : QStringLiteral("refused");
    qCWarning(lcPlatformLinux, "Cannot listen to %s (%s.%s): %s; its changes are not followed", what,
        qUtf8Printable(interface), qUtf8Printable(name), qUtf8Printable(reason));
    return false;
}

LinuxWorkspace::~LinuxWorkspace() = default;

namespace {

// The portal wraps a setting's value in a second variant.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// FORVALE_REDUCE_MOTION set to 1 or true, 0 or false: it rules over the desktop's setting.
std::optional<bool> forcedReduceMotion()
{
    const QString forced = qEnvironmentVariable("FORVALE_REDUCE_MOTION").trimmed().toLower();
    if (forced == QLatin1String("1") || forced == QLatin1String("true"))
        return true;
    if (forced == QLatin1String("0") || forced == QLatin1String("false"))
        return false;
    return std::nullopt;
}

} // namespace

void LinuxWorkspace::revealFile(const QString& path, RevealDone done)
{
    revealInFileManager(m_sessionBus, path, std::move(done));
}

bool LinuxWorkspace::reduceMotion() const
{
    if (const std::optional<bool> forced = forcedReduceMotion())
        return *forced;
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
    const QVariant value = unwrapped(reply.arguments().constFirst());
    return value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
}

void LinuxWorkspace::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations"))
        return;
    const QVariant enabled = unwrapped(value.variant());
    if (enabled.metaType() != QMetaType::fromType<bool>())
        return;
    const bool reduces = !enabled.toBool();
    // Not asked before: whoever asks next gets the new answer, and whatever moves now is told.
    const std::optional<bool> was = m_desktopReducesMotion;
    m_desktopReducesMotion = reduces;
    if (was == reduces)
        return;
    const bool forced = forcedReduceMotion().has_value();
    qCInfo(lcPlatformLinux, "The desktop turned animations %s%s", reduces ? "off" : "on",
        forced ? "; FORVALE_REDUCE_MOTION still decides" : "");
    if (!forced)
        emit reduceMotionChanged();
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
