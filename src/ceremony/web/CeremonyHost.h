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
// of the application's close. A page that takes over from the native ceremony (its configuration has the play's
// "start") draws the figure alone over the native plate, its window unseen (fully transparent to the compositing
// manager) until the moment its window holds on the display has caught up with the play's clock: the web engine takes
// tens to hundreds of milliseconds from drawing a frame to putting it there, so its frames on the screen are that
// much older than the native ones, and shown at once the figure stepped back. The host reads that moment off a
// marker the page draws in its corner and has the page draw as far ahead of the play's clock as its frames take to
// come (`ceremonyHandOver.lead`); once caught up the window shows and the page's "started" (stamped as it began) is
// passed on, the application then fading the native figure out beneath it. A page that has not caught up by
// `revealGrace` after `beginBy` stays unseen and says nothing more, for the application to close as late. Started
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

    // What a page draws in its window's top left corner with every frame, until it is shown: the play's milliseconds
    // the frame was drawn at, and how many ahead of them it drew (the moment it shows is their sum).
    struct Marker {
        int drawnAtMs = 0;
        int leadMs = 0;
        friend bool operator==(const Marker&, const Marker&) = default;
    };
    // Where the marker is drawn, in points from the window's top left corner: two cells of `markerArea.height()`
    // square side by side.
    static constexpr QRect markerArea { 0, 0, 8, 4 };
    // What a window whose pixels say nothing (no X server to ask, no alpha channel) counts as showing: caught up, as
    // there is nothing to wait for.
    static constexpr Marker cannotTell { 1 << 24, 0 };
    // Reads a marker from the two pixels at the middle of its cells (4 × 4 points each, side by side), as the X
    // server gives them (A << 24 | R << 16 | G << 8 | B): both opaque, each channel one 4-bit part of its number.
    static std::optional<Marker> readMarker(quint32 drawnAtPixel, quint32 leadPixel);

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
        // What the marker of the frame a page's window holds on the display says; none before the page's first
        // frame is there. Empty: read from the X server.
        std::function<std::optional<Marker>(const QWidget& window)> shownMarker = {};
        // Milliseconds since the epoch, the clock the page counts the play's time by. Empty: the system's.
        std::function<qint64()> epochMilliseconds = {};
        // Runs `script` in the page shown by `view`. Empty: through the web engine.
        std::function<void(QWidget& view, const QString& script)> tellPage = {};
    };

    // How often a page that began is looked at until the moment its window shows has caught up.
    static constexpr std::chrono::milliseconds frameCheckInterval { 4 };
    // How far past the play's clock the moment a page's window shows must be for it to show: the native frame on the
    // screen is never newer than the clock, and the page's frame then on the display is at least as new.
    static constexpr std::chrono::milliseconds caughtUpMargin { 8 };
    // How much further ahead than its frames took to come a page is asked to draw, for the frames that take longer.
    static constexpr std::chrono::milliseconds leadMargin { 24 };
    // How long after the play's `beginBy` a page that began in time may still catch up and show: well within the
    // application's wait for its word.
    static constexpr std::chrono::milliseconds revealGrace { 250 };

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
    // Shows the page's window and writes its held lines once the moment its window holds has caught up with the
    // play's clock (the play began at `startMs` since the epoch), asking the page to draw ahead meanwhile; gives up,
    // the window unseen and the lines dropped, at `revealByUs` on the monotonic clock.
    void awaitCaughtUp(CeremonyOverlayWindow* window, qint64 startMs, std::optional<qint64> revealByUs,
        const std::shared_ptr<std::optional<QList<QByteArray>>>& held);
    void closeWindows();
    void makeWarmPage();

    Services m_services;
    CeremonyHostProtocol::LineSplitter m_lines;
    int m_generation = 0;
    // How far ahead of the play's clock the last page that caught up drew (milliseconds): the next one starts three
    // quarters as far ahead, as its frames likely take about as long to come, and catches up sooner.
    qint64 m_learnedLead = 0;
    // The last play of what arrived at once, opened once all of it is read.
    std::optional<Play> m_pending;
    std::vector<QPointer<CeremonyOverlayWindow>> m_windows;
    QPointer<QWidget> m_warmPage;
    QTimer m_leaveTimer;
    QTimer m_rewarmTimer;
};

} // namespace forvale
