#include "ceremony/RippleOverlayController.h"

#include "ceremony/CeremonyFrameRenderer.h"
#include "ceremony/CeremonyLayerView.h"
#include "ceremony/CeremonyOverlayWindow.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/CeremonyPageHost.h"
#include "ceremony/CeremonyScriptBridge.h"
#include "ceremony/Logging.h"
#include "ceremony/TimedOverlayView.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace forvale {

RippleOverlayController::RippleOverlayController(Services services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_preferences(services.preferences)
    , m_workspace(services.workspace)
    , m_screenFrames(std::move(services.screenFrames))
    , m_schedule(std::move(services.schedule))
    , m_pageHost(services.pageHost)
{
    m_preferences.registerDefaults({ { blackoutDefaultsKey, true } });
    if (m_pageHost) {
        m_pageHost->onMessage
            = [this](int generation, int page, const QJsonValue& body) { pageMessage(generation, page, body); };
        m_pageHost->onFailure = [this](int generation) {
            qCWarning(lcCeremony, "The ceremony page's host went away");
            pageFailed(generation);
        };
    }
}

RippleOverlayController::~RippleOverlayController()
{
    if (m_pageHost) {
        m_pageHost->onMessage = nullptr;
        m_pageHost->onFailure = nullptr;
        if (m_pageShowing)
            m_pageHost->kill();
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

void RippleOverlayController::play(
    CeremonyShow show, const QColor& accent, quint32 hexRGB, const std::optional<QString>& skillName)
{
    if (m_preferences.boolValue(disabledDefaultsKey))
        return;

    dismiss();
    const int generation = ++m_generation;
    // Every rendering of this play measures its time from here, the native ceremony's late start included.
    m_playStart = m_clock.now();
    const bool reduce = m_workspace.reduceMotion();
    m_hardStopCeiling = hardStopDelay(show);
    m_didRearmHardStop = false;
    armHardStop(generation);

    if (reduce || show.kind() == CeremonyShow::Kind::collapse) {
        // Under Reduce Motion every show, the start ceremonies too, is the fade.
        for (const QRect& frame : screenFrames()) {
            QWidget* content = reduce ? static_cast<QWidget*>(new ReducedMotionFadeView(m_clock, m_playStart, accent))
                                      : static_cast<QWidget*>(new CollapseRippleView(m_clock, m_playStart, accent));
            openOverlay(frame, content);
        }
        after(reduce ? fadeCloseDelay : rippleCloseDelay, [generation](RippleOverlayController& controller) {
            if (controller.m_generation == generation)
                controller.dismiss();
        });
        return;
    }

    if (m_pageHost) {
        const CeremonyVariant variant = show.kind() == CeremonyShow::Kind::full ? pickVariant() : CeremonyVariant::nova;
        playWebCeremony(show, variant, hexRGB, skillName, generation);
        return;
    }
    // Without the page the start ceremony is drawn natively; the quick and milestone forms exist only as pages
    // and show nothing.
    if (show.kind() != CeremonyShow::Kind::full)
        return;
    prepareNativeCeremony(pickVariant(), skillName, generation);
}

void RippleOverlayController::dismiss()
{
    const std::vector<QPointer<CeremonyOverlayWindow>> closing = std::exchange(m_windows, {});
    for (const QPointer<CeremonyOverlayWindow>& window : closing) {
        if (!window)
            continue;
        // Hidden at once, which stops its drawing; taken apart once the event loop is back.
        window->hide();
        window->deleteLater();
    }
    closePage();
}

void RippleOverlayController::closePage()
{
    if (std::exchange(m_pageShowing, false))
        m_pageHost->close();
}

void RippleOverlayController::playWebCeremony(
    CeremonyShow show, CeremonyVariant variant, quint32 hexRGB, const std::optional<QString>& skillName, int generation)
{
    m_webViewCount = 0;
    m_webDoneCount = 0;
    m_pageBridges.clear();
    m_pageShow = show;
    m_pageVariant = variant;
    m_pageSkillName = skillName;
    const QList<QRect> frames = screenFrames();
    if (frames.isEmpty())
        return;
    const QJsonObject configuration = CeremonyPageConfig::configuration(
        show, variant, hexRGB, skillName, CeremonyPreferences::isBlackout(m_preferences));
    QElapsedTimer handing;
    handing.start();
    const bool handed = m_pageHost->play(generation, frames, configuration);
    qCDebug(lcCeremony, "The play was handed to the page's host in %lld µs", handing.nsecsElapsed() / 1000);
    if (!handed) {
        standIn(generation);
        return;
    }
    for (qsizetype i = 0; i < frames.size(); ++i)
        m_pageBridges.push_back(std::make_unique<CeremonyScriptBridge>(this, generation));
    m_pageShowing = true;
    m_webViewCount = static_cast<int>(frames.size());
    after(pageDeadline, [generation](RippleOverlayController& controller) {
        if (controller.m_generation != generation || !controller.m_pageShowing || controller.m_didRearmHardStop)
            return;
        qCWarning(lcCeremony, "The ceremony page did not begin in time; the native ceremony stands in");
        controller.pageFailed(generation);
    });
}

void RippleOverlayController::pageMessage(int generation, int page, const QJsonValue& body)
{
    if (generation != m_generation || page < 0 || static_cast<std::size_t>(page) >= m_pageBridges.size())
        return;
    m_pageBridges[static_cast<std::size_t>(page)]->postMessage(body);
}

void RippleOverlayController::pageFailed(int generation)
{
    if (generation != m_generation || !m_pageShowing)
        return;
    m_pageShowing = false;
    m_webViewCount = 0;
    // Gone at once: a page that begins late must not show over the native ceremony.
    m_pageHost->kill();
    // A page that had begun took its windows with it; there is nothing left to stand in for.
    if (!m_didRearmHardStop)
        standIn(generation);
}

void RippleOverlayController::standIn(int generation)
{
    // The quick and milestone forms exist only as pages.
    if (m_pageShow.kind() == CeremonyShow::Kind::full)
        prepareNativeCeremony(m_pageVariant, m_pageSkillName, generation);
}

void RippleOverlayController::pageStarted()
{
    if (m_didRearmHardStop)
        return;
    m_didRearmHardStop = true;
    qCDebug(lcCeremony, "The ceremony page began %lld ms after the play", m_playStart.msecsTo(m_clock.now()));
    armHardStop(m_generation);
}

void RippleOverlayController::pageDone()
{
    ++m_webDoneCount;
    if (m_webViewCount > 0 && m_webDoneCount >= m_webViewCount)
        dismiss();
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
}

void RippleOverlayController::after(std::chrono::milliseconds delay, std::function<void(RippleOverlayController&)> step)
{
    const QPointer<RippleOverlayController> self(this);
    auto guarded = [self, step = std::move(step)] {
        if (self)
            step(*self);
    };
    if (m_schedule)
        m_schedule(delay, std::move(guarded));
    else
        QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(guarded));
}

void RippleOverlayController::prepareNativeCeremony(
    CeremonyVariant variant, const std::optional<QString>& skillName, int generation)
{
    const QList<QRect> frames = screenFrames();
    if (frames.isEmpty())
        return;
    if (!m_prepQueue)
        m_prepQueue = std::make_unique<SerialQueue>(QStringLiteral("ceremony-prep"));
    // The queue gets plain values only; the renderers come back to the main thread by a queued call, which the
    // controller's going away cancels.
    m_prepQueue->async([this, frames, variant, skillName, generation] {
        auto renderers = std::make_shared<std::vector<std::unique_ptr<CeremonyFrameRenderer>>>();
        for (const QRect& frame : frames) {
            renderers->push_back(std::make_unique<CeremonyFrameRenderer>(
                CeremonyGridModel::build(variant, QSizeF(frame.size()), skillName)));
        }
        QMetaObject::invokeMethod(
            this, [this, generation, frames, renderers] { showNativeCeremony(generation, frames, *renderers); },
            Qt::QueuedConnection);
    });
}

void RippleOverlayController::showNativeCeremony(
    int generation, const QList<QRect>& frames, std::vector<std::unique_ptr<CeremonyFrameRenderer>>& renderers)
{
    if (generation != m_generation)
        return;
    const QList<QRect> current = screenFrames();
    const std::size_t count = std::min(static_cast<std::size_t>(frames.size()), renderers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const QRect& frame = frames[static_cast<qsizetype>(i)];
        // A display that changed while the frames were prepared is left out.
        if (!current.contains(frame))
            continue;
        openOverlay(frame, new CeremonyLayerView(std::move(renderers[i]), m_clock, m_playStart));
    }
    qCDebug(lcCeremony, "The native ceremony opened %lld ms after the play", m_playStart.msecsTo(m_clock.now()));
}

} // namespace forvale
