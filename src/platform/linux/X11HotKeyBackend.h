#pragma once

#include "platform/HotKeyBackend.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace forvale {

// Alt+Super+B as a passive key grab on the X root window.
//
// The grab lives on a connection of its own, read through a socket notifier on the main thread, rather than on
// Qt's connection through a native event filter: key events of a grab go only to the client that made it, and an
// own connection works the same whichever platform plugin Qt runs on (xcb, offscreen, or Wayland with XWayland).
// Requests are checked one by one, so a refusal is read from its own reply instead of a process-wide error handler.
class X11HotKeyBackend final : public HotKeyBackend {
public:
    // `displayName` as in $DISPLAY (":0"); empty takes $DISPLAY.
    explicit X11HotKeyBackend(QString displayName = {});
    ~X11HotKeyBackend() override;

    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    // Returns xcb's connection error (1 when no X server answers, 5 when no display is named) on failure.
    int installHandler(std::function<void()> onPress) override;
    void removeHandler() override;
    // A grab refused with BadAccess is AlreadyUsed; any other X error is Failed with its error code.
    Registration registerKey() override;
    void unregisterKey() override;

private:
    void readEvents();
    void ungrab();
    void sync();

    QString m_displayName;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onPress;

    // What is grabbed: every keycode of B under every modifier set.
    std::vector<std::uint8_t> m_keycodes;
    std::vector<std::uint16_t> m_modifierSets;
    bool m_isGrabbed = false;

    // Held keys repeat; only the first press of a hold counts.
    bool m_isKeyDown = false;
    std::uint32_t m_lastReleaseTime = 0;
};

} // namespace forvale
