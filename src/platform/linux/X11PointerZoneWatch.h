#pragma once

#include "platform/PointerZoneWatch.h"

#include <QString>

#include <cstdint>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace forvale {

// The zone as an input-only window on top of everything, reporting the pointer's entering it. It draws nothing, so
// it needs no compositing manager; like any window it takes the clicks made inside it, and the zone is a strip
// where the pointer's arrival opens the capsule anyway. On a connection of its own, read through a socket notifier
// on the main thread, as the hot key's grab is.
class X11PointerZoneWatch final : public PointerZoneWatch {
public:
    // `displayName` as in $DISPLAY (":0"); empty takes $DISPLAY.
    explicit X11PointerZoneWatch(QString displayName = {});
    ~X11PointerZoneWatch() override;

    X11PointerZoneWatch(const X11PointerZoneWatch&) = delete;
    X11PointerZoneWatch& operator=(const X11PointerZoneWatch&) = delete;

    bool watch(const QObject* owner, const QRect& zone, std::function<void()> onEnter) override;
    void stop(const QObject* owner) override;

    // The input-only window while it exists (0 otherwise), for tests.
    std::uint32_t window() const { return m_window; }

private:
    bool connectOnce();
    void readEvents();

    QString m_displayName;
    xcb_connection_t* m_connection = nullptr;
    bool m_failed = false;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
    QRect m_zone;
    bool m_isMapped = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onEnter;
    const QObject* m_owner = nullptr;
};

} // namespace forvale
