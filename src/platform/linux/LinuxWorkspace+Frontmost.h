#pragma once

#include "platform/linux/LinuxWorkspace.h"

#include <QByteArray>
#include <QHash>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace forvale {

// The application in front, read from the X server when asked, and announced when it changes. Uses xcb rather
// than Xlib: the active window may close between two requests, and xcb hands the resulting error back instead of
// ending the process. Questions and notices use two connections of their own, so a reply never waits behind an
// event or an event behind a reply.
struct LinuxWorkspace::Frontmost {
    using Announce = std::function<void(const std::optional<RunningApplication>& application)>;

    Frontmost();
    Frontmost(const Frontmost&) = delete;
    Frontmost& operator=(const Frontmost&) = delete;
    ~Frontmost();

    std::optional<RunningApplication> application();
    // Listens for changes of the root window's _NET_ACTIVE_WINDOW; false without an X server.
    bool watch(Announce announce);
    void setNoActiveWindowGrace(std::chrono::milliseconds grace);

private:
    // What is in front: no window, one of ours, or another client's window of a class.
    struct Active {
        enum class Kind {
            none,
            own,
            other,
        };
        Kind kind = Kind::none;
        QString windowClass;
    };
    // What tells two applications apart: ours is one application, no window another.
    struct Identity {
        Active::Kind kind = Active::Kind::none;
        QString applicationId;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    // The installed applications, by the window class they claim and by their id folded for comparison, and
    // their names; and the folders they were read from as they stood then.
    struct Applications {
        QHash<QString, QString> byStartupClass;
        QHash<QString, QString> byFoldedId;
        QHash<QString, QString> names;
        // Every applications folder of the search path and every folder under them, with the time it was last
        // changed (-1: missing). Adding, removing or renaming a desktop file changes its folder's time.
        QHash<QString, qint64> folders;
        // A folder changed so shortly before the scan that a change after it could carry the same time.
        bool mayMissAChange = false;
    };

    bool connect();
    void disconnect();
    xcb_atom_t atom(const char* name) const;
    Active active();
    std::optional<RunningApplication> application(const Active& active);
    const Applications& applications();
    // Whether a desktop file may have been added, removed or renamed since the scan.
    bool applicationsMayHaveChanged() const;
    QString applicationIdForClass(const QString& windowClass);
    void readEvents();
    void stopWatching();
    void announceIfChanged();
    void announce(const Active& current);
    // Warns once for each problem in a row, not at every question: Auto mode asks often.
    void reportUnavailable(const char* problem);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    // Scanned on the first look-up, and again when a class that no application claims comes to the front after
    // the folders changed: an application installed while we run is then known by its desktop file from its first
    // window on, as it will be after a restart. Classes that no desktop file claims cost a look at the folders'
    // times each, not a scan.
    std::optional<Applications> m_applications;
    QByteArray m_reportedProblem; // the last problem warned of, until an answer comes again

    xcb_connection_t* m_events = nullptr;
    xcb_atom_t m_eventsActiveWindowAtom = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> m_eventsNotifier;
    Announce m_announce;
    std::optional<Identity> m_announced;
    // Runs while no window has been active for less than the grace: a window manager names none for a moment
    // as it moves the focus from one window to the next.
    QTimer m_noActiveWindow;
};

} // namespace forvale
