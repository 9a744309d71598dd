#pragma once

#include "platform/linux/ReopenRequest.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWindow;

namespace forvale {

// The running copy stands in for a later launch the desktop is following. A launcher shows a busy cursor until the
// program it started says it is up, and a window manager that keeps windows from taking the focus lets a window
// activate only for the user's latest action. So on X, before the panel comes up the copy learns the X server's time
// now (a property change on a window of its own, whose notice Qt reads as the time of the latest event), which the
// panel's request for the focus then carries; after, it tells the launcher the launch is over ("remove" on
// `_NET_STARTUP_INFO`, as the freedesktop startup notification has it). On Wayland the activation token is handed
// to Qt, which activates the panel with it. Elsewhere (offscreen) there is nothing to do. Main thread only.
class StartupNotification : public QObject {
public:
    explicit StartupNotification(QObject* parent = nullptr);
    ~StartupNotification() override;

    // Runs `reopen` once the server's time has reached Qt, at once when there is no X server, a second later at most
    // when it does not answer; `reopen` tells whether it reopened, and only then is the launcher told.
    void present(const StartupIds& ids, std::function<bool()> reopen);

private:
    class TimeNotice;
    struct Waiting {
        StartupIds ids;
        std::function<bool()> reopen;
    };

    bool askServerTime();
    void serverTimeKnown();
    void endLaunch(const QByteArray& startupId);

    std::vector<Waiting> m_waiting;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<TimeNotice> m_timeNotice;
    QTimer* m_giveUp = nullptr;
    quint32 m_timeAtom = 0;
    quint32 m_beginAtom = 0;
    quint32 m_moreAtom = 0;
};

} // namespace forvale
