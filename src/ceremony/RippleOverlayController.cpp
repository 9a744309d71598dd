#include "ceremony/RippleOverlayController.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyHostProtocol.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/CeremonyPageHost.h"
#include "ceremony/CeremonyScriptBridge.h"
#include "ceremony/Logging.h"
#include "ceremony/TimedOverlayView.h"
#include "platform/Clock.h"
#include "platform/DelayedStep.h"
#include "platform/FreedMemory.h"
#include "platform/MainThread.h"
#include "platform/Workspace.h"
#include "tracking/AppSettings.h"
#include "tracking/ForvaleCopy.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <map>

namespace forvale {

RippleOverlayController::RippleOverlayController(Services services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_settings(services.settings)
    , m_workspace(services.workspace)
    , m_screenFrames(std::move(services.screenFrames))
    , m_schedule(std::move(services.schedule))
    , m_pageHost(services.pageHost)
    , m_windowFrames(std::move(services.windowFrames))
    , m_monotonicMicroseconds(std::move(services.monotonicMicroseconds))
{
    if (m_pageHost) {
        m_pageHost->onMessage
            = [this](int generation, int page, const QJsonValue& body) { pageMessage(generation, page, body); };
        m_pageHost->onFailure = [this](int generation) {
            qCWarning(lcCeremony, "The ceremony page's host went away");
            apply(generation, m_handOver.hostFailed(generation));
        };
    }
    // The first full play's native ceremony is built once the launch is over, so that it too opens at once.
    after(prepareAheadDelay,
        [](RippleOverlayController& controller) { controller.prepareAhead(ForvaleCopy::ceremonyTitle()); });
    if (m_pageHost)
        after(preparePageDelay, [](RippleOverlayController& controller) { controller.preparePage(); });
}

RippleOverlayController::~RippleOverlayController()
{
    if (m_pageHost) {
        m_pageHost->onMessage = nullptr;
        m_pageHost->onFailure = nullptr;
        apply(m_generation, m_handOver.destroyed());
    }
    m_prepQueue.reset();
    for (const QPointer<CeremonyOverlayWindow>& window : std::exchange(m_windows, {}))
        delete window.data();
}

std::chrono::milliseconds RippleOverlayController::hardStopDelay(CeremonyShow show)
{
    switch (show.kind()) {
    case CeremonyShow::Kind::milestone:
        return std::chrono::milliseconds(3400);
    case CeremonyShow::Kind::full:
        return std::chrono::milliseconds(3200);
    case CeremonyShow::Kind::quick:
        return std::chrono::milliseconds(1500);
    case CeremonyShow::Kind::collapse:
        return std::chrono::milliseconds(3200);
    }
    return std::chrono::milliseconds(3200);
}

double RippleOverlayController::nativeSpeed(CeremonyShow show)
{
    if (show.kind() != CeremonyShow::Kind::quick)
        return 1;
    return CeremonyGridModel::endTime * 1000.0 / static_cast<double>(quickNativeLength.count());
}

std::chrono::milliseconds RippleOverlayController::takeOverDeadline(CeremonyShow show)
{
    return std::chrono::milliseconds(
        static_cast<qint64>(static_cast<double>(pageTakeOverDeadline.count()) / nativeSpeed(show)));
}

QString RippleOverlayController::milestoneFigure(int hours)
{
    hours = std::max(1, hours);
    return hours == 1 ? QStringLiteral("1 HOUR") : QStringLiteral("%1 HOURS").arg(hours);
}

void RippleOverlayController::play(
    CeremonyShow show, const QColor& accent, quint32 hexRGB, const std::optional<QString>& skillName)
{
    if (m_settings.isCeremonyDisabled())
        return;

    dismiss();
    m_pendingPage.reset();
    const int generation = ++m_generation;
    // Every rendering of this play measures its time from here, the native ceremony's late start included.
    m_playStart = m_clock.now();
    const bool reduce = m_workspace.reduceMotion();
    m_hardStopCeiling = hardStopDelay(show);
    m_handOver.play(generation, monotonicNow(), takeOverDeadline(show));
    armHardStop(generation);

    if (reduce || show.kind() == CeremonyShow::Kind::collapse) {
        // Under Reduce Motion every show, the start ceremonies too, is the fade. It borrows the windows made ahead
        // for the next full start, which gets new ones once it is over: they are up at once and draw through the
        // pixels the display reads itself, where a window made at the play took the first half second or more.
        const QList<QRect> frames = screenFrames();
        std::vector<std::unique_ptr<CeremonyOverlayWindow>> ahead = takeWindowsAhead(frames);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            TimedOverlayView* content = reduce
                ? static_cast<TimedOverlayView*>(new ReducedMotionFadeView(m_clock, m_playStart, accent))
                : static_cast<TimedOverlayView*>(new CollapseRippleView(m_clock, m_playStart, accent));
            const auto at = static_cast<std::size_t>(i);
            if (at < ahead.size() && ahead[at]) {
                CeremonyOverlayWindow* window = ahead[at].release();
                window->setTimedContent(content);
                window->show();
                m_windows.emplace_back(window);
                overlaysChanged();
            } else {
                openOverlay(frames[i], content);
            }
        }
        const std::chrono::milliseconds closeDelay = reduce ? fadeCloseDelay : rippleCloseDelay;
        after(closeDelay, [generation](RippleOverlayController& controller) {
            if (controller.m_generation == generation)
                controller.dismiss();
        });
        // Made again soon after they are free, for a start that may follow the stop within seconds; not in the
        // step that takes the ripple down, which has its own work.
        if (!ahead.empty())
            after(closeDelay + windowsAheadGap,
                [](RippleOverlayController& controller) { controller.makeWindowsAhead(); });
        return;
    }

    // Asked once: each answer is a round trip to the display, which may be slow to answer while the play starts.
    const QList<QRect> frames = screenFrames();
    // No start waits for the page: the native ceremony begins at once, and the page takes over if it begins in
    // time. The full one may have been built ahead; the quick and milestone forms are supernovas built now, the
    // prepared full one left for the next full start.
    m_nativeSpeed = nativeSpeed(show);
    CeremonyVariant variant = CeremonyVariant::nova;
    if (show.kind() == CeremonyShow::Kind::full) {
        variant = beginNativeCeremony(frames, skillName, generation);
    } else {
        m_nativeSource = "built at the play";
        m_playSeed = QRandomGenerator::global()->generate();
        prepareNativeCeremony(frames, variant, skillName, generation, m_playSeed,
            show.kind() == CeremonyShow::Kind::milestone ? milestoneFigure(show.hours()) : QString());
        // It borrows the windows made ahead for the next full start, which gets new ones once it is over.
        after(hardStopDelay(show) + windowsAheadGap,
            [](RippleOverlayController& controller) { controller.makeWindowsAhead(); });
    }
    if (!m_pageHost || !m_pageHost->playsHere() || !triesPage())
        return;
    // A web engine starting while the native ceremony puts up its first frames takes the processor and the display
    // from them; the page may begin later and still take over in time. It draws no plate of its own (the native
    // ceremony's stays beneath it), so it waits for the native ceremony to be on the screen too.
    m_pendingPage = PendingPage { generation, frames, show, variant, hexRGB, skillName, false };
    after(m_pageHost->isPrepared() ? std::chrono::milliseconds(0) : pageHandOffDelay,
        [generation](RippleOverlayController& controller) {
            if (controller.m_pendingPage && controller.m_pendingPage->generation == generation) {
                controller.m_pendingPage->due = true;
                controller.handOffPage(generation);
            }
        });
}

void RippleOverlayController::handOffPage(int generation)
{
    if (!m_pendingPage || m_pendingPage->generation != generation || generation != m_generation || !m_pendingPage->due
        || !isShowingOverlays())
        return;
    const PendingPage page = *std::exchange(m_pendingPage, std::nullopt);
    playWebCeremony(page.frames, page.show, page.variant, page.hexRGB, page.skillName, generation);
}

CeremonyVariant RippleOverlayController::beginNativeCeremony(
    const QList<QRect>& frames, const std::optional<QString>& skillName, int generation)
{
    const QString title = ForvaleCopy::ceremonyTitle(skillName.value_or(QString()));
    CeremonyVariant variant = CeremonyVariant::nova;
    if (m_ready && !frames.isEmpty() && m_ready->frames == frames && m_ready->variantIndex != m_lastVariantIndex) {
        // Built ahead, so it opens now. Only its title may be another skill's: that one goes, and the right one,
        // not seen before 1.7 s, follows from the queue.
        Prepared ready = std::move(*std::exchange(m_ready, std::nullopt));
        m_nativeSource = ready.windows.empty() ? "built ahead, its windows made at the play" : "built ahead";
        m_lastVariantIndex = ready.variantIndex;
        m_playSeed = ready.seed;
        variant = *CeremonyVariants::fromRawValue(ready.variantIndex);
        if (ready.title != title) {
            for (const std::unique_ptr<CeremonyFrameRenderer>& renderer : ready.renderers)
                renderer->setTitle({});
            retitleNativeCeremony(title, generation);
        }
        showNativeCeremony(generation, frames, frames, ready.renderers, std::move(ready.windows));
    } else if (m_preparing && !frames.isEmpty() && m_preparing->frames == frames
        && m_preparing->variantIndex != m_lastVariantIndex) {
        // Still being built ahead (a start soon after the launch): taken as it comes, which is sooner than another
        // built behind it on the same queue.
        m_awaitingAhead = AwaitingPlay { generation, title };
        m_nativeSource = "taken from the build under way at the play";
        m_lastVariantIndex = m_preparing->variantIndex;
        m_playSeed = m_preparing->seed;
        variant = *CeremonyVariants::fromRawValue(m_preparing->variantIndex);
    } else {
        m_ready.reset();
        m_nativeSource = "built at the play";
        variant = pickVariant();
        m_playSeed = QRandomGenerator::global()->generate();
        prepareNativeCeremony(frames, variant, skillName, generation, m_playSeed);
    }
    // The next one is built once this one is over: built now, it would take the processor from this one's first
    // frames.
    after(hardStopDelay(CeremonyShow::full()) + windowsAheadGap,
        [title](RippleOverlayController& controller) { controller.prepareAhead(title); });
    return variant;
}

void RippleOverlayController::prepareAhead(const QString& title)
{
    if (m_preparing || (m_ready && !m_ready->windows.empty()) || m_settings.isCeremonyDisabled()
        || !m_workspace.hasCompositingManager())
        return;
    // Built already, its windows lent to a play that took them.
    if (m_ready) {
        makeWindowsAhead();
        return;
    }
    const QList<QRect> frames = coveredFrames();
    if (frames.isEmpty())
        return;
    // The variant of the next full play, picked now as pickVariant() would pick it then.
    std::vector<int> candidates;
    for (CeremonyVariant candidate : CeremonyVariants::allCases) {
        if (CeremonyVariants::rawValue(candidate) != m_lastVariantIndex)
            candidates.push_back(CeremonyVariants::rawValue(candidate));
    }
    const int variantIndex = candidates[QRandomGenerator::global()->bounded(static_cast<quint32>(candidates.size()))];
    const quint32 seed = QRandomGenerator::global()->generate();
    m_preparing = Prepared { variantIndex, seed, frames, title, {}, {} };
    if (!m_prepQueue)
        m_prepQueue = std::make_unique<SerialQueue>(QStringLiteral("ceremony-prep"));
    m_prepQueue->async([this, frames, variantIndex, seed, title] {
        auto ready = std::make_shared<Prepared>(Prepared { variantIndex, seed, frames, title, {}, {} });
        const CeremonyVariant variant = *CeremonyVariants::fromRawValue(variantIndex);
        for (const QRect& frame : frames) {
            CeremonyGridModel model = CeremonyGridModel::build(variant, QSizeF(frame.size()), std::nullopt, seed);
            auto renderer = std::make_unique<CeremonyFrameRenderer>(std::move(model));
            // The model already holds the title without a skill, the one a launch prepares: it is not drawn twice.
            if (title != ForvaleCopy::ceremonyTitle())
                renderer->setTitle(
                    CeremonyGridModel::renderTitle(title, CeremonyGridModel::titleFontSize(frame.width())));
            ready->renderers.push_back(std::move(renderer));
        }
        // Handed over whole: the main thread moves the windows out of it, so it must not end here, after that.
        postToThreadOf(this, [this, ready = std::move(ready)] {
            ready->windows = std::move(std::exchange(m_preparing, std::nullopt)->windows);
            const std::optional<AwaitingPlay> play = std::exchange(m_awaitingAhead, std::nullopt);
            if (!play) {
                m_ready = std::move(*ready);
                makeWindowsAhead();
                return;
            }
            if (play->generation != m_generation || m_handOver.tookOver())
                return;
            if (ready->title != play->title) {
                for (const std::unique_ptr<CeremonyFrameRenderer>& renderer : ready->renderers)
                    renderer->setTitle({});
                retitleNativeCeremony(play->title, play->generation);
            }
            showNativeCeremony(
                play->generation, ready->frames, screenFrames(), ready->renderers, std::move(ready->windows));
        });
    });
    // The windows are made meanwhile, on this thread: a start that comes before the build is done then only maps
    // them once it is, where a window made and first painted at once took hundreds of milliseconds on a busy machine.
    m_preparing->windows = makeWindows(frames);
}

void RippleOverlayController::makeWindowsAhead()
{
    if (!m_ready || !m_ready->windows.empty())
        return;
    m_ready->windows = makeWindows(m_ready->frames);
}

std::vector<std::unique_ptr<CeremonyOverlayWindow>> RippleOverlayController::makeWindows(
    const QList<QRect>& frames) const
{
    // Made on the display now, so that a play only maps them.
    std::vector<std::unique_ptr<CeremonyOverlayWindow>> windows;
    for (const QRect& frame : frames) {
        auto window = std::make_unique<CeremonyOverlayWindow>(frame, new QWidget);
        window->createAhead(m_windowFrames);
        windows.push_back(std::move(window));
    }
    return windows;
}

std::vector<std::unique_ptr<CeremonyOverlayWindow>> RippleOverlayController::takeWindowsAhead(
    const QList<QRect>& frames)
{
    if (!m_ready || m_ready->frames != frames)
        return {};
    return std::exchange(m_ready->windows, {});
}

std::vector<const CeremonyOverlayWindow*> RippleOverlayController::windowsAhead() const
{
    std::vector<const CeremonyOverlayWindow*> windows;
    const std::optional<Prepared>& ahead = m_ready ? m_ready : m_preparing;
    if (ahead) {
        for (const std::unique_ptr<CeremonyOverlayWindow>& window : ahead->windows)
            windows.push_back(window.get());
    }
    return windows;
}

void RippleOverlayController::retitleNativeCeremony(const QString& title, int generation)
{
    // The screens are asked here: they live on this thread, and may change while the queue works.
    m_prepQueue->async([this, title, generation, frames = coveredFrames()] {
        auto titles = std::make_shared<std::map<int, CeremonyGridModel::TextImage>>();
        for (const QRect& frame : frames)
            (*titles)[frame.width()]
                = CeremonyGridModel::renderTitle(title, CeremonyGridModel::titleFontSize(frame.width()));
        postToThreadOf(this, [this, titles, generation] {
            if (generation != m_generation)
                return;
            for (const QPointer<CeremonyOverlayWindow>& window : m_windows) {
                auto* layers = window ? dynamic_cast<CeremonyLayerView*>(window->content()) : nullptr;
                const auto found = layers ? titles->find(window->width()) : titles->end();
                if (found != titles->end())
                    layers->setTitle(found->second);
            }
        });
    });
}

void RippleOverlayController::raiseOverlays()
{
    for (const QPointer<CeremonyOverlayWindow>& window : m_windows) {
        if (window)
            window->raise();
    }
}

void RippleOverlayController::dismiss()
{
    // A play still waiting for its ceremony to be built shows nothing once stopped.
    m_awaitingAhead.reset();
    const std::vector<QPointer<CeremonyOverlayWindow>> closing = std::exchange(m_windows, {});
    for (const QPointer<CeremonyOverlayWindow>& window : closing) {
        if (!window)
            continue;
        // Hidden at once, which stops its drawing; taken apart once the event loop is back.
        window->hide();
        window->deleteLater();
    }
    overlaysChanged();
    // Its frames were built on the preparation's thread, in memory the allocator keeps for that thread unless told.
    const auto last
        = std::find_if(closing.rbegin(), closing.rend(), [](const auto& window) { return !window.isNull(); });
    if (last != closing.rend()) {
        connect(last->data(), &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [] { returnFreedMemoryToSystem(); }); });
    }
    closePage();
}

void RippleOverlayController::closePage()
{
    apply(m_generation, m_handOver.dismissed());
}

void RippleOverlayController::playWebCeremony(const QList<QRect>& frames, CeremonyShow show, CeremonyVariant variant,
    quint32 hexRGB, const std::optional<QString>& skillName, int generation)
{
    m_pageBridges.clear();
    if (frames.isEmpty())
        return;
    // The page draws the moment of the play the native ceremony draws, with the same dots.
    // The native ceremony stays beneath it with its plate: the page draws the figure alone.
    const QJsonObject configuration
        = CeremonyPageConfig::configuration(show, variant, hexRGB, skillName, m_settings.isCeremonyBlackout(),
            CeremonyPageConfig::Moment { m_playStart.toMSecsSinceEpoch(), m_playSeed, true });
    QElapsedTimer handing;
    handing.start();
    // The host keeps a page that begins too late to take over off the screen itself, without waiting for our word.
    if (!m_pageHost->play(generation, frames, configuration, m_handOver.beginByUs()))
        return;
    qCDebug(lcCeremony, "The play was handed to the page's host in %lld µs", handing.nsecsElapsed() / 1000);
    m_pageFrames = frames;
    for (qsizetype i = 0; i < frames.size(); ++i)
        m_pageBridges.push_back(std::make_unique<CeremonyScriptBridge>(this, generation, static_cast<int>(i)));
    m_handOver.pageHanded(generation, static_cast<int>(frames.size()));
    // Counted from the play, not from the hand-off.
    const auto untilDeadline = std::max(std::chrono::milliseconds(0),
        takeOverDeadline(show) - std::chrono::milliseconds(m_playStart.msecsTo(m_clock.now())));
    after(untilDeadline, [generation](RippleOverlayController& controller) {
        controller.apply(generation, controller.m_handOver.deadlinePassed(generation));
    });
}

void RippleOverlayController::pageMessage(int generation, int page, const QJsonValue& body)
{
    // A page taken away, for being late or by a close, has nothing more to say.
    if (generation != m_generation || !m_handOver.isPageShowing() || page < 0
        || static_cast<std::size_t>(page) >= m_pageBridges.size())
        return;
    m_pageBridges[static_cast<std::size_t>(page)]->postMessage(body);
}

void RippleOverlayController::preparePage()
{
    if (!m_pageHost || m_settings.isCeremonyDisabled() || m_workspace.reduceMotion()
        || !m_workspace.hasCompositingManager() || !m_handOver.preparesPage())
        return;
    m_pageHost->prepare();
}

bool RippleOverlayController::triesPage()
{
    if (m_handOver.triesPage())
        return true;
    qCDebug(lcCeremony, "The ceremony page is not tried: %d pages in a row came late", m_handOver.latePagesInARow());
    return false;
}

qint64 RippleOverlayController::monotonicNow() const
{
    if (m_monotonicMicroseconds)
        return m_monotonicMicroseconds();
    return CeremonyHostProtocol::monotonicMicroseconds();
}

void RippleOverlayController::apply(int generation, CeremonyHandOver::Actions actions)
{
    using Action = CeremonyHandOver::Action;
    // Closed politely, a late page too: its host takes it off the screen and stays up for the next start; a host that
    // does not answer the close in time is killed (CeremonyPageHost::close).
    if (actions & Action::closePage)
        m_pageHost->close();
    if (actions & Action::killHost)
        m_pageHost->kill();
    if (actions & Action::takeOver)
        armHardStop(generation);
    if (actions & Action::awaitVerdict) {
        after(CeremonyHandOver::verdictWait, [generation](RippleOverlayController& controller) {
            const CeremonyHandOver::Actions late = controller.m_handOver.verdictDue(generation);
            if (late != CeremonyHandOver::none)
                qCDebug(lcCeremony, "The ceremony page did not begin in time; the native ceremony plays on");
            controller.apply(generation, late);
        });
    }
    if (actions & Action::dismiss)
        dismiss();
}

void RippleOverlayController::pageStarted(std::optional<qint64> stampUs, std::optional<int> page)
{
    const qint64 now = monotonicNow();
    const bool tookOverBefore = m_handOver.tookOver();
    const CeremonyHandOver::Actions actions = m_handOver.pageStarted(m_generation, stampUs, now);
    if (actions != CeremonyHandOver::none) {
        qCDebug(lcCeremony, "The ceremony page began %lld ms after the play, heard %lld ms after it%s",
            (stampUs.value_or(now) - m_handOver.startUs()) / 1000, (now - m_handOver.startUs()) / 1000,
            actions & CeremonyHandOver::Action::takeOver ? "" : ": too late, the native ceremony plays on");
    }
    apply(m_generation, actions);
    // Each screen's page shows once it has caught up there: the native figure goes beneath each as it does. The
    // other pages of a play that took over count as in time.
    if ((actions & CeremonyHandOver::Action::takeOver)
        || (tookOverBefore && m_handOver.page() == CeremonyHandOver::Page::tookOver))
        handOverToPage(page);
}

void RippleOverlayController::handOverToPage(std::optional<int> page)
{
    // The page is up over the native ceremony (its host shows it once the moment it shows has caught up with the
    // play's), drawing the figure alone; the native figure fades out beneath it meanwhile, so the screen never
    // flashes and only one title is ever seen. The native plate stays until the play closes: one plate at every
    // moment, where two stacked darkened the screen twice and one taken away let it flash.
    const QDateTime now = m_clock.now();
    const bool onePage = page && *page >= 0 && *page < m_pageFrames.size();
    for (const QPointer<CeremonyOverlayWindow>& window : m_windows) {
        if (!window || (onePage && window->geometry() != m_pageFrames[*page]))
            continue;
        if (auto* layers = dynamic_cast<CeremonyLayerView*>(window->content()))
            layers->fadeFigureOut(now, handOverFade);
    }
}

void RippleOverlayController::pageDone()
{
    apply(m_generation, m_handOver.pageDone(m_generation));
}

void RippleOverlayController::armHardStop(int generation)
{
    const int token = ++m_hardStopToken;
    after(m_hardStopCeiling, [generation, token](RippleOverlayController& controller) {
        if (controller.m_hardStopToken == token && controller.m_generation == generation)
            controller.dismiss();
    });
}

CeremonyVariant RippleOverlayController::pickVariant()
{
    std::vector<int> candidates;
    candidates.reserve(std::size(CeremonyVariants::allCases));
    for (CeremonyVariant variant : CeremonyVariants::allCases)
        candidates.push_back(CeremonyVariants::rawValue(variant));
    if (candidates.size() > 1)
        std::erase(candidates, m_lastVariantIndex);
    if (candidates.empty()) {
        m_lastVariantIndex = 0;
        return CeremonyVariant::nova;
    }
    const auto pick = QRandomGenerator::global()->bounded(static_cast<quint32>(candidates.size()));
    m_lastVariantIndex = candidates[pick];
    return *CeremonyVariants::fromRawValue(m_lastVariantIndex);
}

QList<QRect> RippleOverlayController::screenFrames() const
{
    // Without a compositing manager the clear parts of an overlay would show black over the whole screen.
    if (!m_workspace.hasCompositingManager()) {
        qCWarning(lcCeremony, "No compositing manager: the ceremony opens no overlay");
        return {};
    }
    return coveredFrames();
}

QList<QRect> RippleOverlayController::coveredFrames() const
{
    if (m_screenFrames)
        return m_screenFrames();
    QList<QRect> frames;
    for (const QScreen* screen : QGuiApplication::screens())
        frames.append(screen->geometry());
    return frames;
}

void RippleOverlayController::openOverlay(const QRect& frame, QWidget* content)
{
    auto* window = new CeremonyOverlayWindow(frame, content);
    window->show();
    m_windows.emplace_back(window);
    overlaysChanged();
}

bool RippleOverlayController::isShowingOverlays() const
{
    return std::any_of(m_windows.begin(), m_windows.end(), [](const auto& window) { return !window.isNull(); });
}

void RippleOverlayController::overlaysChanged()
{
    const bool showing = isShowingOverlays();
    if (!m_pageHost || showing == m_toldOverlaysShowing)
        return;
    m_toldOverlaysShowing = showing;
    m_pageHost->setOverlaysShowing(showing);
}

void RippleOverlayController::after(std::chrono::milliseconds delay, std::function<void(RippleOverlayController&)> step)
{
    runAfter(this, m_schedule, delay, std::move(step), Qt::PreciseTimer);
}

void RippleOverlayController::prepareNativeCeremony(const QList<QRect>& frames, CeremonyVariant variant,
    const std::optional<QString>& skillName, int generation, quint32 seed, const std::optional<QString>& caption)
{
    if (frames.isEmpty())
        return;
    if (!m_prepQueue)
        m_prepQueue = std::make_unique<SerialQueue>(QStringLiteral("ceremony-prep"));
    // The queue gets plain values only; the renderers come back to the main thread by a queued call, which the
    // controller's going away cancels.
    m_prepQueue->async([this, frames, variant, skillName, generation, seed, caption] {
        auto renderers = std::make_shared<std::vector<std::unique_ptr<CeremonyFrameRenderer>>>();
        const CeremonyGridModel::TextImage captionImage = caption && !caption->isEmpty()
            ? CeremonyGridModel::renderCaption(*caption)
            : CeremonyGridModel::TextImage {};
        for (const QRect& frame : frames) {
            CeremonyGridModel model = CeremonyGridModel::build(variant, QSizeF(frame.size()), skillName, seed);
            if (caption) {
                model.captionImage = captionImage.image;
                model.captionSize = captionImage.size;
            }
            renderers->push_back(std::make_unique<CeremonyFrameRenderer>(std::move(model)));
        }
        postToThreadOf(this, [this, generation, frames, renderers] {
            // A play's own windows are opened only for the play still showing.
            if (generation != m_generation || m_handOver.tookOver())
                return;
            showNativeCeremony(generation, frames, screenFrames(), *renderers, takeWindowsAhead(frames));
        });
    });
}

void RippleOverlayController::showNativeCeremony(int generation, const QList<QRect>& frames,
    const QList<QRect>& current, std::vector<std::unique_ptr<CeremonyFrameRenderer>>& renderers,
    std::vector<std::unique_ptr<CeremonyOverlayWindow>> windows)
{
    // A page that took over before the native ceremony was ready leaves it unseen.
    if (generation != m_generation || m_handOver.tookOver())
        return;
    const std::size_t count = std::min(static_cast<std::size_t>(frames.size()), renderers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const QRect& frame = frames[static_cast<qsizetype>(i)];
        // A display that changed while the frames were prepared is left out.
        if (!current.contains(frame))
            continue;
        // Black or dimmed behind the dots by the user's choice, as the page draws it.
        renderers[i]->setBlackout(m_settings.isCeremonyBlackout());
        auto* layers = new CeremonyLayerView(std::move(renderers[i]), m_clock, m_playStart, m_nativeSpeed);
        if (i < windows.size() && windows[i]) {
            CeremonyOverlayWindow* window = windows[i].release();
            window->setLayers(layers);
            window->show();
            m_windows.emplace_back(window);
            overlaysChanged();
        } else {
            openOverlay(frame, layers);
        }
    }
    qCDebug(lcCeremony, "The native ceremony opened %lld ms after the play (%s)", m_playStart.msecsTo(m_clock.now()),
        m_nativeSource);
    handOffPage(generation);
}

} // namespace forvale
