#include "platform/linux/LinuxWorkspace+Frontmost.h"

#include "platform/linux/Logging.h"
#include "platform/linux/XcbPointer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace forvale {

namespace {

using PropertyReply = XcbPointer<xcb_get_property_reply_t>;

// The reply, or null when the server answered with an error (a window that closed meanwhile).
PropertyReply takeReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(connection, cookie, &error));
    XcbPointer<xcb_generic_error_t> released(error);
    return reply;
}

std::optional<quint32> cardinal(const PropertyReply& reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

std::optional<QByteArray> bytes(const PropertyReply& reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return std::nullopt;
    return QByteArray(
        static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

// ICCCM strings are Latin-1; anything else a client sets is taken as UTF-8.
QString text(const PropertyReply& reply, const QByteArray& value)
{
    return reply->type == XCB_ATOM_STRING ? QString::fromLatin1(value) : QString::fromUtf8(value);
}

// What the look-up needs of a desktop file's main group.
struct DesktopEntry {
    QString startupWMClass;
    QString name; // in the user's language where the file has it
    bool hidden = false; // "deleted": the file only hides one of the same id further down the search path
};

// The keys of a localized Name in the order they are preferred: "Name[de_AT]", "Name[de]", "Name".
QList<QByteArray> nameKeys()
{
    const QByteArray locale = QLocale::system().name().toLatin1();
    QList<QByteArray> keys;
    if (locale.contains('_'))
        keys << "Name[" + locale + ']';
    keys << "Name[" + locale.left(locale.indexOf('_') < 0 ? locale.size() : locale.indexOf('_')) + ']';
    keys << "Name";
    return keys;
}

// Desktop files are small; a larger one is read only this far.
constexpr qint64 maxDesktopFileBytes = 256 * 1024;

DesktopEntry readDesktopEntry(const QString& path, const QList<QByteArray>& nameKeys)
{
    DesktopEntry entry;
    qsizetype namePreference = nameKeys.size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : file.read(maxDesktopFileBytes).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "StartupWMClass")
            entry.startupWMClass = QString::fromUtf8(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
        else if (const qsizetype preference = nameKeys.indexOf(key); preference >= 0 && preference < namePreference) {
            entry.name = QString::fromUtf8(value);
            namePreference = preference;
        }
    }
    return entry;
}

// When a folder was last changed, in milliseconds since the epoch; -1 when it is not there.
qint64 folderChangedAt(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

// File systems stamp times in steps of up to a second: a folder changed within that of a scan may change again
// without its time moving.
constexpr qint64 folderTimeStepMs = 1000;

} // namespace

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const
{
    return m_frontmost->application();
}

void LinuxWorkspace::setNoActiveWindowGrace(std::chrono::milliseconds grace)
{
    m_frontmost->setNoActiveWindowGrace(grace);
}

bool LinuxWorkspace::watchFrontmostApplication()
{
    const QPointer<LinuxWorkspace> self(this);
    return m_frontmost->watch([self](const std::optional<RunningApplication>& application) {
        if (self)
            emit self->frontmostApplicationChanged(application);
    });
}

LinuxWorkspace::Frontmost::Frontmost()
{
    // Long enough for a window manager slowed by a busy machine to name the next window, short beside the tens
    // of seconds Auto mode counts in.
    m_noActiveWindow.setInterval(std::chrono::milliseconds(500));
    m_noActiveWindow.setSingleShot(true);
    QObject::connect(&m_noActiveWindow, &QTimer::timeout, &m_noActiveWindow, [this] { announce(active()); });
}

void LinuxWorkspace::Frontmost::setNoActiveWindowGrace(std::chrono::milliseconds grace)
{
    m_noActiveWindow.setInterval(grace);
}

LinuxWorkspace::Frontmost::~Frontmost()
{
    stopWatching();
    disconnect();
}

std::optional<RunningApplication> LinuxWorkspace::Frontmost::application()
{
    return application(active());
}

std::optional<RunningApplication> LinuxWorkspace::Frontmost::application(const Active& current)
{
    if (current.kind != Active::Kind::other)
        return std::nullopt;
    const QString id = applicationIdForClass(current.windowClass);
    const QString name = applications().names.value(id);
    return RunningApplication { id, name.isEmpty() ? id : name };
}

bool LinuxWorkspace::Frontmost::connect()
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    // A server that went away is reconnected to on the next question.
    disconnect();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        reportUnavailable("DISPLAY is not set");
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        reportUnavailable("cannot connect to the X display");
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        reportUnavailable("the X display has no such screen");
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // Made when missing, so a window manager that starts later is still heard.
    m_activeWindowAtom = atom("_NET_ACTIVE_WINDOW");
    m_pidAtom = atom("_NET_WM_PID");
    return true;
}

void LinuxWorkspace::Frontmost::disconnect()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_root = XCB_WINDOW_NONE;
}

xcb_atom_t LinuxWorkspace::Frontmost::atom(const char* name) const
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(name)), name);
    XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

LinuxWorkspace::Frontmost::Active LinuxWorkspace::Frontmost::active()
{
    if (!connect() || m_activeWindowAtom == XCB_ATOM_NONE)
        return {};
    const PropertyReply active
        = takeReply(m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1));
    const std::optional<quint32> window = cardinal(active, XCB_ATOM_WINDOW);
    if (!window) {
        reportUnavailable("the window manager does not set _NET_ACTIVE_WINDOW");
        return {};
    }
    m_reportedProblem.clear();
    if (*window == XCB_WINDOW_NONE)
        return {};

    // Asked together, so one round trip answers all three.
    const auto classCookie
        = xcb_get_property(m_connection, 0, *window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    const auto machineCookie
        = xcb_get_property(m_connection, 0, *window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    const bool asksPid = m_pidAtom != XCB_ATOM_NONE;
    const auto pidCookie = asksPid ? xcb_get_property(m_connection, 0, *window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1)
                                   : xcb_get_property_cookie_t {};
    const PropertyReply classReply = takeReply(m_connection, classCookie);
    const PropertyReply machineReply = takeReply(m_connection, machineCookie);
    const PropertyReply pidReply = asksPid ? takeReply(m_connection, pidCookie) : PropertyReply();

    // Our own windows are this application, which never counts as the one in front. A process id means
    // nothing on another machine, so a window that names another host is never ours.
    const std::optional<quint32> pid = cardinal(pidReply, XCB_ATOM_CARDINAL);
    if (pid && *pid == static_cast<quint32>(::getpid())) {
        const std::optional<QByteArray> machine = bytes(machineReply);
        if (!machine || machine->isEmpty()
            || text(machineReply, *machine).compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0)
            return { Active::Kind::own, {} };
    }

    // WM_CLASS holds the instance name, then the class name, each ending in a zero byte.
    const std::optional<QByteArray> wmClass = bytes(classReply);
    if (!wmClass)
        return {};
    const QList<QByteArray> parts = wmClass->split('\0');
    const QString className = parts.size() > 1 ? text(classReply, parts.at(1)) : QString();
    if (className.isEmpty())
        return {};
    // A window of this application in another process (a second copy's "already running" alert, the ceremony's
    // host) is still this application: Qt names every window's class after the application.
    if (className == QCoreApplication::applicationName())
        return { Active::Kind::own, {} };
    return { Active::Kind::other, className };
}

const LinuxWorkspace::Frontmost::Applications& LinuxWorkspace::Frontmost::applications()
{
    if (!m_applications) {
        // The XDG search path in order: the user's folder first, then each system folder. A desktop file id
        // seen once hides every later file of the same id.
        Applications found;
        QSet<QString> seen;
        const QList<QByteArray> names = nameKeys();
        const qint64 scannedAt = QDateTime::currentMSecsSinceEpoch();
        for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
            // Taken before the files are read, so a change while they are read shows as one afterwards.
            found.folders.insert(folder, folderChangedAt(folder));
            QDirIterator folders(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (folders.hasNext()) {
                const QString inner = folders.next();
                found.folders.insert(inner, folderChangedAt(inner));
            }
            const QDir base(folder);
            QStringList paths;
            QDirIterator files(folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext())
                paths << files.next();
            paths.sort();
            for (const QString& path : paths) {
                // applications/vendor/tool.desktop has the id "vendor-tool".
                QString id = base.relativeFilePath(path);
                id.chop(int(sizeof(".desktop")) - 1);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                const DesktopEntry entry = readDesktopEntry(path, names);
                if (entry.hidden)
                    continue;
                if (!entry.startupWMClass.isEmpty() && !found.byStartupClass.contains(entry.startupWMClass))
                    found.byStartupClass.insert(entry.startupWMClass, id);
                if (const QString folded = id.toCaseFolded(); !found.byFoldedId.contains(folded))
                    found.byFoldedId.insert(folded, id);
                if (!entry.name.isEmpty())
                    found.names.insert(id, entry.name);
            }
        }
        for (const qint64 changedAt : std::as_const(found.folders))
            found.mayMissAChange = found.mayMissAChange || std::abs(changedAt - scannedAt) < folderTimeStepMs;
        m_applications = std::move(found);
    }
    return *m_applications;
}

bool LinuxWorkspace::Frontmost::applicationsMayHaveChanged() const
{
    if (!m_applications || m_applications->mayMissAChange)
        return true;
    const QHash<QString, qint64>& folders = m_applications->folders;
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
        if (folderChangedAt(folder.key()) != folder.value())
            return true;
    }
    return false;
}

QString LinuxWorkspace::Frontmost::applicationIdForClass(const QString& windowClass)
{
    const auto lookUp = [&windowClass](const Applications& installed) -> std::optional<QString> {
        if (const auto claimed = installed.byStartupClass.constFind(windowClass);
            claimed != installed.byStartupClass.cend())
            return *claimed;
        if (const auto named = installed.byFoldedId.constFind(windowClass.toCaseFolded());
            named != installed.byFoldedId.cend())
            return *named;
        return std::nullopt;
    };
    if (const std::optional<QString> id = lookUp(applications()))
        return *id;
    // A class no application claims: one installed since the scan would be known by its desktop file id after a
    // restart, so it is looked for now, before its window is first recorded under the class.
    if (!applicationsMayHaveChanged())
        return windowClass;
    m_applications.reset();
    return lookUp(applications()).value_or(windowClass);
}

// ---- Notices

bool LinuxWorkspace::Frontmost::watch(Announce announce)
{
    m_announce = std::move(announce);
    if (m_events && !xcb_connection_has_error(m_events))
        return true;
    stopWatching();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        qCWarning(lcPlatformLinux, "Changes of the frontmost application unavailable: DISPLAY is not set");
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* events = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(events)) {
        xcb_disconnect(events);
        qCWarning(lcPlatformLinux, "Changes of the frontmost application unavailable: cannot connect to \"%s\"",
            display.constData());
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(events));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(events);
        qCWarning(lcPlatformLinux, "Changes of the frontmost application unavailable: \"%s\" has no such screen",
            display.constData());
        return false;
    }
    const char* name = "_NET_ACTIVE_WINDOW";
    XcbPointer<xcb_intern_atom_reply_t> atomReply(xcb_intern_atom_reply(
        events, xcb_intern_atom(events, 0, static_cast<quint16>(std::strlen(name)), name), nullptr));
    // Property notices of the root window: the window manager names the active window there. Other clients'
    // masks on the root are their own, so this takes nothing from them.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(events, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(events);
    m_events = events;
    m_eventsActiveWindowAtom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    m_eventsNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events), QSocketNotifier::Read);
    QObject::connect(
        m_eventsNotifier.get(), &QSocketNotifier::activated, m_eventsNotifier.get(), [this] { readEvents(); });
    // What is in front now is the base the first change is measured against.
    const Active current = active();
    m_announced = Identity { current.kind,
        current.kind == Active::Kind::other ? applicationIdForClass(current.windowClass) : QString() };
    return true;
}

void LinuxWorkspace::Frontmost::readEvents()
{
    bool isActiveWindowChanged = false;
    while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_events) }) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            isActiveWindowChanged = isActiveWindowChanged || notice->atom == m_eventsActiveWindowAtom;
        }
    }
    if (xcb_connection_has_error(m_events)) {
        // The server went away; nothing more will come on this connection.
        qCWarning(lcPlatformLinux, "Changes of the frontmost application unavailable: the X connection was lost");
        stopWatching();
        return;
    }
    if (isActiveWindowChanged)
        announceIfChanged();
}

void LinuxWorkspace::Frontmost::announceIfChanged()
{
    const Active current = active();
    // Openbox, for one, clears the active window before it names the next: that moment is no change of its own,
    // and announcing it would restart every countdown of the application that is still in front.
    if (current.kind == Active::Kind::none && m_announced && m_announced->kind != Active::Kind::none) {
        if (!m_noActiveWindow.isActive())
            m_noActiveWindow.start();
        return;
    }
    announce(current);
}

void LinuxWorkspace::Frontmost::announce(const Active& current)
{
    m_noActiveWindow.stop();
    const std::optional<RunningApplication> frontmost = application(current);
    const Identity identity { current.kind, frontmost ? frontmost->id : QString() };
    // Another window of the same application is no new application.
    if (identity == m_announced)
        return;
    m_announced = identity;
    if (m_announce)
        m_announce(frontmost);
}

void LinuxWorkspace::Frontmost::reportUnavailable(const char* problem)
{
    if (m_reportedProblem == problem)
        return;
    m_reportedProblem = problem;
    qCWarning(lcPlatformLinux, "Frontmost application unavailable: %s", problem);
}

void LinuxWorkspace::Frontmost::stopWatching()
{
    m_noActiveWindow.stop();
    m_eventsNotifier.reset();
    if (m_events)
        xcb_disconnect(m_events);
    m_events = nullptr;
    m_announced.reset();
}

} // namespace forvale
