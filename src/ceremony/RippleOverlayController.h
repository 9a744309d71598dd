#pragma once

#include "ceremony/CeremonyHandOver.h"
#include "ceremony/CeremonyVariant.h"
#include "platform/SerialQueue.h"
#include "platform/WindowFrames.h"
#include "controllers/AbstractRippleOverlayController.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace forvale {

class CeremonyFrameRenderer;
class CeremonyOverlayWindow;
class CeremonyPageHost;
class CeremonyScriptBridge;
class Clock;
class AppSettings;
class Workspace;

// Plays the full-screen overlays around a session: the start ceremony when it starts and the collapse ripple when
// it ends, a plain fade for both under Reduce Motion, nothing while the ceremony is switched off. Each play opens one
// borderless, click-through overlay per screen and guarantees they all close again, by its own timer or by the
// hard stop of its show. Every delayed step carries the generation of its play, so a newer play makes the older
// ones harmless. The native ceremony is prepared on the "ceremony-prep" queue; its time runs from the play, so a
// slow preparation shortens what is seen rather than delaying it. Every start answers with the native ceremony: the
// full one as it is, the quick one faster so that it ends within its show, the milestone with its hours beneath. When
// a page host is given, the start ceremonies also show the ceremony page, one page per screen, closed once every page
// has said it is done, its host got ready ahead when a start may come (preparePage). No start waits for it: the page
// takes over, the native ceremony fading out beneath it, when it begins within `takeOverDeadline` of the play, before
// the native title shows, by the time its host stamped on its first frame; a page later than that is taken away, its
// host kept for the next start. The hand-over's states are CeremonyHandOver's; this class does what it answers.
//
// X11 draws a translucent window black without a compositing manager, so without one no overlay opens at all.
// Main thread only.
class RippleOverlayController final : public QObject, public AbstractRippleOverlayController {
    Q_OBJECT
public:
    // Runs `step` once after `delay` on the main thread.
    using DelayScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

    struct Services {
        const Clock& clock;
        AppSettings& settings;
        const Workspace& workspace;
        // The frames of the screens to cover, in order, in logical pixels. Empty: every screen of the application.
        std::function<QList<QRect>()> screenFrames = {};
        // Empty: a single-shot timer owned by the controller.
        DelayScheduler schedule = {};
        // Null: the application has no ceremony page, and the native ceremony stands in. Must outlive the
        // controller.
        CeremonyPageHost* pageHost = nullptr;
        // Microseconds on the monotonic clock the page's host stamps its pages' first frames by. Empty:
        // CLOCK_MONOTONIC.
        std::function<qint64()> monotonicMicroseconds = {};
        // Makes the pixels the display reads itself for an overlay made ahead, which then puts the native
        // ceremony's frames on screen itself. Empty, or null frames: Qt paints the overlays.
        WindowFramesFactory windowFrames = {};
    };

    explicit RippleOverlayController(Services services, QObject* parent = nullptr);
    ~RippleOverlayController() override;

    void play(
        CeremonyShow show, const QColor& accent, quint32 hexRGB, const std::optional<QString>& skillName) override;
    void raiseOverlays() override;
    // Closes every overlay now. The pending hard stop and the generation stay as they are.
    void dismiss();

    // How long a show may keep its overlays at most.
    static std::chrono::milliseconds hardStopDelay(CeremonyShow show);
    // How long the fade and the ripple keep their windows: their drawing plus a quarter of a second.
    static constexpr std::chrono::milliseconds fadeCloseDelay { 1150 };
    static constexpr std::chrono::milliseconds rippleCloseDelay { 850 };
    // Between a play's end and the windows made ahead after it: taking the overlays apart, returning their memory
    // and making the next ones each hold the UI thread for milliseconds, and together came past a frame.
    static constexpr std::chrono::milliseconds windowsAheadGap { 250 };
    // How long after a full or milestone play the page may take to begin and still take over from the native
    // ceremony, which shows its title only from 1.7 s on.
    static constexpr std::chrono::milliseconds pageTakeOverDeadline { 1000 };
    // How long a quick start's native ceremony takes, the whole of it: over within its show, as the capsule flashes.
    static constexpr std::chrono::milliseconds quickNativeLength { 1300 };
    // How many times faster than the clock a show's native ceremony runs.
    static double nativeSpeed(CeremonyShow show);
    // How long after a play of `show` its page may begin and still take over: before the native title shows.
    static std::chrono::milliseconds takeOverDeadline(CeremonyShow show);
    // What the native milestone ceremony shows beneath its title, as the page does: "10 HOURS".
    static QString milestoneFigure(int hours);
    // How long after a start its page is handed to the host: once the native ceremony's first frames are up, since
    // a cold web engine starting beside them competes with them for the processor and the display server. A host
    // already up gets it at once: it only builds and shows the page. Either way not before the native ceremony is on
    // the screen, as the page draws no plate of its own over it. The take-over deadline still counts from the play.
    static constexpr std::chrono::milliseconds pageHandOffDelay { 250 };
    // After this many pages in a row that did not begin in time, the machine is taken to be too slow for them: a host
    // started for nothing takes the processor from the native ceremony. Then only every `pageRetryEvery`-th start
    // tries the page, until one begins in time.
    static constexpr int latePagesBeforeRest = CeremonyHandOver::latePagesBeforeRest;
    static constexpr int pageRetryEvery = CeremonyHandOver::pageRetryEvery;
    // How long after its creation the controller builds the first full play's native ceremony ahead of it.
    static constexpr std::chrono::milliseconds prepareAheadDelay { 500 };
    // How long the native ceremony's figure takes to fade out under a page that took over; its plate stays.
    static constexpr std::chrono::milliseconds handOverFade { 250 };
    // How long after its creation the controller gets the page's host ready, once the launch is well over: the
    // start that follows a launch most often comes within the host's wait.
    static constexpr std::chrono::milliseconds preparePageDelay { 60000 };

    // State, for the owner and for tests.
    const std::vector<QPointer<CeremonyOverlayWindow>>& windows() const { return m_windows; }
    int generation() const { return m_generation; }
    std::chrono::milliseconds hardStopCeiling() const { return m_hardStopCeiling; }
    int lastVariantIndex() const { return m_lastVariantIndex; }
    int webViewCount() const { return m_handOver.pageCount(); }
    int webDoneCount() const { return m_handOver.doneCount(); }
    bool didRearmHardStop() const { return m_handOver.tookOver(); }
    // Pages in a row that did not begin in time.
    int latePagesInARow() const { return m_handOver.latePagesInARow(); }
    // The page of the current play is handed to the host and was neither closed nor replaced.
    bool isPageShowing() const { return m_handOver.isPageShowing(); }
    // An overlay of a play is on screen.
    bool isShowingOverlays() const;
    // The next full play's native ceremony is built and waits.
    bool isPreparedAhead() const { return m_ready.has_value(); }
    // The overlays made on the display for it (or for the one being built), not shown, one per screen.
    std::vector<const CeremonyOverlayWindow*> windowsAhead() const;

    // A start may come soon (the panel opened, an Auto mode question): the page's host gets ready for it, so that
    // its page can begin in time. Not while a start would show no page: the ceremony off, Reduce Motion, no
    // compositing manager, pages coming late. Waits for nothing.
    void preparePage();

    // A page of the current play began its animation, at `stampUs` on the monotonic clock by its host's word (else
    // now): the first time, in time, it takes over and the hard stop counts again from now; late, it goes. The native
    // figure fades out beneath `page` (one of the play's frames, in order), each page's as it begins; none: every
    // screen's at once.
    void pageStarted(std::optional<qint64> stampUs = std::nullopt, std::optional<int> page = std::nullopt);
    // One page of the current play finished; the last one closes every overlay.
    void pageDone();

private:
    void armHardStop(int generation);
    CeremonyVariant pickVariant();
    QList<QRect> screenFrames() const;
    void openOverlay(const QRect& frame, QWidget* content);
    void after(std::chrono::milliseconds delay, std::function<void(RippleOverlayController&)> step);
    // Opens the native ceremony of a full play, at once when it was built ahead; the variant it plays.
    CeremonyVariant beginNativeCeremony(
        const QList<QRect>& frames, const std::optional<QString>& skillName, int generation);
    // `caption`: none, the variant's; empty, no caption.
    void prepareNativeCeremony(const QList<QRect>& frames, CeremonyVariant variant,
        const std::optional<QString>& skillName, int generation, quint32 seed,
        const std::optional<QString>& caption = {});
    // Builds the next full play's native ceremony on the queue, for the screens now and this title.
    void prepareAhead(const QString& title);
    void retitleNativeCeremony(const QString& title, int generation);
    // Makes the overlays of the ceremony built ahead on the display, unless it has them.
    void makeWindowsAhead();
    std::vector<std::unique_ptr<CeremonyOverlayWindow>> makeWindows(const QList<QRect>& frames) const;
    // The overlays made ahead, when they are for these frames; the ceremony built ahead keeps its renderers.
    std::vector<std::unique_ptr<CeremonyOverlayWindow>> takeWindowsAhead(const QList<QRect>& frames);
    // The screens' frames, whether or not anything composites.
    QList<QRect> coveredFrames() const;
    void playWebCeremony(const QList<QRect>& frames, CeremonyShow show, CeremonyVariant variant, quint32 hexRGB,
        const std::optional<QString>& skillName, int generation);
    // Whether this start hands its page to the host: not while pages keep coming late, but now and then.
    bool triesPage();
    void pageMessage(int generation, int page, const QJsonValue& body);
    // Does what the hand-over answered for play `generation`.
    void apply(int generation, CeremonyHandOver::Actions actions);
    qint64 monotonicNow() const;
    // A page of a play that took over began: the native ceremony's figure fades out under it (on the screen of
    // `page`, or on every screen), its plate staying.
    void handOverToPage(std::optional<int> page);
    // Hands the play's page to its host once its time has come and the native ceremony is on the screen.
    void handOffPage(int generation);
    void closePage();
    // Tells the page's host when the first overlay has gone up or the last one gone.
    void overlaysChanged();
    // `current`: the screens' frames now; a frame no longer among them is left out.
    void showNativeCeremony(int generation, const QList<QRect>& frames, const QList<QRect>& current,
        std::vector<std::unique_ptr<CeremonyFrameRenderer>>& renderers,
        std::vector<std::unique_ptr<CeremonyOverlayWindow>> windows);

    const Clock& m_clock;
    AppSettings& m_settings;
    const Workspace& m_workspace;
    std::function<QList<QRect>()> m_screenFrames;
    DelayScheduler m_schedule;
    CeremonyPageHost* m_pageHost;
    WindowFramesFactory m_windowFrames;

    std::chrono::milliseconds m_hardStopCeiling { 3200 };
    std::vector<QPointer<CeremonyOverlayWindow>> m_windows;
    bool m_toldOverlaysShowing = false; // what the page's host was last told
    int m_generation = 0;
    int m_hardStopToken = 0; // a newer hard stop cancels the pending one
    int m_lastVariantIndex = -1;
    std::function<qint64()> m_monotonicMicroseconds;
    QDateTime m_playStart;
    // The play's page, until it goes to its host; `due` once its hand-off delay is over.
    struct PendingPage {
        int generation = 0;
        QList<QRect> frames;
        CeremonyShow show = CeremonyShow::full();
        CeremonyVariant variant = CeremonyVariant::nova;
        quint32 hexRGB = 0;
        std::optional<QString> skillName;
        bool due = false;
    };
    std::optional<PendingPage> m_pendingPage;
    // The frames of the pages handed to the host, by page.
    QList<QRect> m_pageFrames;
    CeremonyHandOver m_handOver;
    // Where the current play's native ceremony came from, for the log.
    const char* m_nativeSource = "";
    // How fast the current play's native ceremony runs.
    double m_nativeSpeed = 1;
    // What the current play's native ceremony drew its dots with; the page draws the same ones.
    quint32 m_playSeed = 0;
    // One per page of the current play, by frame.
    std::vector<std::unique_ptr<CeremonyScriptBridge>> m_pageBridges;

    // The next full play's native ceremony, built ahead of it.
    struct Prepared {
        int variantIndex = 0;
        quint32 seed = 0;
        QList<QRect> frames;
        QString title;
        std::vector<std::unique_ptr<CeremonyFrameRenderer>> renderers;
        // The overlays to show them in, made on the display ahead of the play and not shown.
        std::vector<std::unique_ptr<CeremonyOverlayWindow>> windows;
    };
    std::optional<Prepared> m_ready;
    // The one being built ahead now (no renderers or windows yet), and the play, by generation and title, that
    // takes it as soon as it is built.
    std::optional<Prepared> m_preparing;
    struct AwaitingPlay {
        int generation = 0;
        QString title;
    };
    std::optional<AwaitingPlay> m_awaitingAhead;

    // Declared last, so it is destroyed first: a preparation still running finishes while the rest is intact.
    std::unique_ptr<SerialQueue> m_prepQueue;
};

} // namespace forvale
