#pragma once

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace forvale {

// The desktop session on Linux. The displays count as asleep while logind prepares the system for sleep
// and while the session's screen saver is active; a bus that is not there is simply not listened to.
//
// The application in front is the X root window's _NET_ACTIVE_WINDOW, read when asked over a connection of
// our own to $DISPLAY; its identifier is the id of the desktop file that claims the window's class (the file
// name without ".desktop", "vendor-tool" for applications/vendor/tool.desktop), else the class itself, and its
// name the desktop file's (localized) Name. Our own windows, and a desktop without X, answer none. Changes are
// announced from the root window's property notices once watched; no active window at all only once it has
// lasted a moment, as window managers name none between two windows.
//
// Reduce Motion follows FORVALE_REDUCE_MOTION when it is "1"/"true" or "0"/"false", else the desktop's
// "enable animations" setting as the settings portal reports it: read once, then followed by the portal's notices of
// a changed setting.
class LinuxWorkspace final : public Workspace {
    Q_OBJECT
public:
    // Listens on the system and session buses.
    explicit LinuxWorkspace(QObject* parent = nullptr);
    LinuxWorkspace(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent = nullptr);
    ~LinuxWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool watchFrontmostApplication() override;
    // How long no active window must last to be announced; half a second unless set.
    void setNoActiveWindowGrace(std::chrono::milliseconds grace);
    bool reduceMotion() const override;
    // On X, whether a client owns the _NET_WM_CM_S<screen> selection, asked afresh each time over a short
    // connection of its own (a compositor may start or stop while we run); always true on Wayland.
    bool hasCompositingManager() const override;
    // org.freedesktop.FileManager1.ShowItems, else the folder opened; see `revealInFileManager`.
    void revealFile(const QString& path, RevealDone done) override;
    // On X, asks the window manager (EWMH) to show the window on every desktop and keep it there.
    void keepOnEveryDesktop(quintptr windowId) const override;
    bool setInputRegion(quintptr windowId, const QList<QRect>& rectangles) const override;

private slots:
    void loginPrepareForSleep(bool start);
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
    void freedesktopScreenSaverActiveChanged(bool active);
    void gnomeScreenSaverActiveChanged(bool active);

private:
    struct Frontmost;

    // Connects a bus signal to one of the slots above; a refusal is logged with what is then not followed.
    bool listen(QDBusConnection& bus, const char* what, const QString& service, const QString& path,
        const QString& interface, const QString& name, const char* slot);
    void setAsleep(bool& sourceAsleep, bool asleep);
    bool desktopReducesMotion() const;

    // Each source reports only its own changes, so a repeated report of the same state is not a new event.
    bool m_loginSleeping = false;
    bool m_freedesktopSaverActive = false;
    bool m_gnomeSaverActive = false;

    QDBusConnection m_sessionBus;
    mutable std::optional<bool> m_desktopReducesMotion; // the portal's answer, once asked
    std::unique_ptr<Frontmost> m_frontmost; // connects to X on the first question
    // The compositing manager's selection on Qt's X connection, once learnt.
    mutable quint32 m_compositorSelection = 0;
    // _NET_WM_DESKTOP, _NET_WM_STATE and _NET_WM_STATE_STICKY on Qt's X connection, once learnt.
    mutable std::optional<std::array<quint32, 3>> m_everyDesktopAtoms;
};

} // namespace forvale
