#pragma once

#include "ceremony/CeremonyHostProtocol.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace forvale {

class CeremonyOverlayWindow;

// The ceremony's host process: shows the page of each play it is told of (CeremonyHostProtocol), one overlay window
// per screen, and tells of every message the pages post. Pages never pile up: a play's pages are cut to the screens
// (CeremonyHostProtocol::placePages), the pages of the play before are taken apart before the next opens, and of
// the plays that arrive together only the last opens. A page that begins too late to take over from the application's
// native ceremony (at the play's `beginBy` or later) is not brought up over it: its play's windows hide at once, ahead
// of the application's close. A page that began in time is told of ("started", stamped as it began) only once its
// window on the display holds a frame whose plate is as dark as it gets: the application fades its native ceremony
// out beneath the page at that word, and the web engine takes tens to hundreds of milliseconds from drawing a frame
// to putting it there, so the frames on the screen are that much older than the native ones. Told at once, the
// native plate faded while the page's was not there yet, or still lighter, and the desktop showed through. Started
// ahead of its first play, it brings the web engine up with a page that is never shown (warmUp), kept, so that each
// play only has to show its own. Once a play is closed and no other comes within `linger`, when no first play comes
// within `firstPlayWait`, or when the application goes away (its input ends), it asks to leave. Main thread only.
class CeremonyHost final : public QObject {
    Q_OBJECT
public:
    // How long the host stays after a play closed, and how long it waits for its first play: minutes, not seconds,
    // as a start comes some while after what announced it (the panel opened, an Auto mode question) and often soon
    // after another; not more, as a host at rest holds the web engine's processes.
    static constexpr std::chrono::milliseconds defaultLinger { 180000 };
    static constexpr std::chrono::milliseconds defaultFirstPlayWait { 180000 };
    // How long after a play closed the host brings an unseen page up again, so that the next play finds the web
    // engine's processes up rather than starting them: after the close, not with it, as a page closed for being late
    // leaves the application's native ceremony still playing.
    static constexpr std::chrono::milliseconds defaultRewarmDelay { 2000 };

    struct Services {
        // Sends one line to the application.
        std::function<void(const QByteArray&)> write;
        // Ends the process.
        std::function<void()> leave;
        // The screens' frames, in logical pixels. Empty: every screen of the application.
        std::function<QList<QRect>()> screens = {};
        // One page's view over `frame`, its configuration script and its message port (which the view takes over);
        // null when there is none. Empty: the ceremony page in the web engine.
        std::function<QWidget*(const QRect& frame, const QString& script, QObject* port)> createPage = {};
        std::chrono::milliseconds linger = defaultLinger;
        std::chrono::milliseconds firstPlayWait = defaultFirstPlayWait;
        // Microseconds on the clock the application judges a page's start by. Empty: CLOCK_MONOTONIC.
        std::function<qint64()> monotonicMicroseconds = {};
        std::chrono::milliseconds rewarmDelay = defaultRewarmDelay;
        // Whether a page's window on the display holds a frame whose plate covers at least `plateCoverage` (0 to
        // 255) of what lies beneath. Empty: read from the X server, or true where there is none to ask.
        std::function<bool(const QWidget& window, int plateCoverage)> showsFrame = {};
    };

    // How often a page that began is looked at until its plate is dark in its window.
    static constexpr std::chrono::milliseconds frameCheckInterval { 4 };

    explicit CeremonyHost(Services services, QObject* parent = nullptr);
    ~CeremonyHost() override;

    // Some bytes of the application's input; they may end or begin anywhere in a line.
    void receive(const QByteArray& bytes);
    // The application's input ended.
    void inputEnded();
    // Brings the web engine up (its profile, its processes, the page's resources) with a page that is never shown,
    // unless a play came first; the page stays while the host does. A host whose play came first brings it up
    // `rewarmDelay` after the play's close.
    void warmUp();
    bool isWarm() const { return m_warmPage != nullptr; }

    // Turns the web engine's sandbox off where it cannot run (as root, or where the kernel gives no user
    // namespaces), with a warning; it stays on everywhere else. Before the web engine starts.
    static void prepareSandbox();
    // Every page of ours is the same site: one renderer process serves them all, so a play's page starts in the one
    // the warm page keeps running rather than in a process of its own started for it (half a second at load). Before
    // the web engine starts.
    static void prepareEngineFlags();

    const std::vector<QPointer<CeremonyOverlayWindow>>& windows() const { return m_windows; }

private:
    struct Play {
        int generation = 0;
        QList<QRect> frames;
        QJsonObject configuration;
        std::optional<qint64> beginBy;
    };

    void handle(const QByteArray& line);
    void open(const Play& play);
    // Writes the page's held lines once its window holds a frame with the plate at its darkest.
    void awaitFrame(CeremonyOverlayWindow* window, const std::shared_ptr<std::optional<QList<QByteArray>>>& held);
    void closeWindows();
    void makeWarmPage();

    Services m_services;
    CeremonyHostProtocol::LineSplitter m_lines;
    int m_generation = 0;
    // How dark the open play's plate gets (0 to 255): a page takes over once its window shows it so.
    int m_plateCoverage = 255;
    // The last play of what arrived at once, opened once all of it is read.
    std::optional<Play> m_pending;
    std::vector<QPointer<CeremonyOverlayWindow>> m_windows;
    QPointer<QWidget> m_warmPage;
    QTimer m_leaveTimer;
    QTimer m_rewarmTimer;
};

} // namespace forvale
