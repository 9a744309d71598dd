#pragma once

#include "platform/linux/LinuxWorkspace.h"

#include <QHash>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

namespace forvale {

// The application in front, read from the X server when asked. Uses xcb rather than Xlib: the active window
// may close between two requests, and xcb hands the resulting error back instead of ending the process.
struct LinuxWorkspace::Frontmost {
    Frontmost() = default;
    Frontmost(const Frontmost&) = delete;
    Frontmost& operator=(const Frontmost&) = delete;
    ~Frontmost();

    std::optional<QString> applicationId();

private:
    // The installed applications, by the window class they claim and by their id folded for comparison.
    struct Applications {
        QHash<QString, QString> byStartupClass;
        QHash<QString, QString> byFoldedId;
    };

    bool connect();
    void disconnect();
    xcb_atom_t atom(const char* name) const;
    // The class part of the active window's WM_CLASS; none when no window is active, it has no class, it is
    // ours, or the server cannot tell.
    std::optional<QString> activeWindowClass();
    QString applicationIdForClass(const QString& windowClass);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    std::optional<Applications> m_applications; // scanned on the first look-up
};

} // namespace forvale
