/*
 * Runs the single retag toast: show takes down any earlier toast at once, builds a RetagToastView,
 * places it with RetagToastPlacement and fades it in, then starts two MotionTimers on the shared
 * clock. The dismiss timer ends the toast with a fade-out; the repeating reposition timer glides
 * it when the corner's cards come or go. dismiss stops both timers, and the fade's completion
 * deletes the view. The screen and the corner windows come from the services when they are set,
 * else from the application.
 */
#include "notch/RetagToastController.h"

#include "kit/MotionClock.h"
#include "kit/TopRightCard.h"
#include "notch/RetagToastView.h"
#include "tracking/AppSettings.h"
#include "platform/Workspace.h"
#include "tracking/DashFormat.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace forvale {

namespace {

std::optional<RetagToastScreen> screenOf(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    return RetagToastScreen { screen->geometry(), screen->availableGeometry() };
}

// Motion stops first so no frame step or fade completion runs on a view that is on its way to
// deletion.
void takeDown(RetagToastView* toast)
{
    toast->stopMotion();
    toast->hide();
    toast->deleteLater();
}

} // namespace

RetagToastController::RetagToastController(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    m_dismissTimer = m_services.clock.createTimer(this, [this] { dismiss(); });
    m_repositionTimer = m_services.clock.createTimer(this, [this] { reposition(); });
}

RetagToastController::~RetagToastController()
{
    stopTimers();
    // m_panel is cleared before the view goes, so nothing reads a toast being deleted.
    if (RetagToastView* toast = std::exchange(m_panel, nullptr))
        takeDown(toast);
}

QString RetagToastController::format(qint64 seconds, DurationStyle style)
{
    // Clamped so zero or a negative count shows as one second.
    return DashFormat::sessionDuration(std::max<qint64>(seconds, 1), style);
}

bool RetagToastController::isDismissPending() const
{
    return m_dismissTimer->isActive();
}

bool RetagToastController::isRepositioning() const
{
    return m_repositionTimer->isActive();
}

void RetagToastController::stopTimers()
{
    m_dismissTimer->stop();
    m_repositionTimer->stop();
}

std::optional<RetagToastScreen> RetagToastController::currentScreen() const
{
    // Fallback order: the service, the screen the toast is on now, the primary screen, then the
    // first screen; none without screens.
    if (m_services.screen)
        return m_services.screen();
    if (m_panel && m_panel->screen())
        return screenOf(m_panel->screen());
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return screenOf(primary);
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? std::nullopt : screenOf(screens.constFirst());
}

QList<QRect> RetagToastController::currentCornerWindows() const
{
    if (m_services.cornerWindows)
        return m_services.cornerWindows();
    // The corner's cards are the application's top-right cards; the toast itself is none of them.
    QList<QRect> frames;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<TopRightCard*>(window))
            frames.append(window->frameGeometry());
    }
    return frames;
}

void RetagToastController::show(const QString& name, const QColor& color, qint64 seconds)
{
    // Whatever is up, showing or fading, goes at once and without a fade.
    stopTimers();
    if (RetagToastView* old = std::exchange(m_panel, nullptr))
        takeDown(old);

    const std::optional<RetagToastScreen> screen = currentScreen();
    if (!screen)
        return;

    // Alpha is forced to 1, so the dot and its glow ignore any transparency in the skill's colour.
    QColor drawn = color.toRgb();
    drawn.setAlphaF(1);
    // No workspace service counts as a compositing manager running.
    const bool translucent = !m_services.workspace || m_services.workspace->hasCompositingManager();
    auto* toast = new RetagToastView(
        { name, drawn, format(seconds, m_services.settings.durationStyle()) }, m_services.clock, translucent);
    m_panel = toast;
    // Placed and set to opacity 0 before show, so the window never appears at a stale place or
    // fully opaque.
    toast->move(RetagToastPlacement::frame(*screen, toast->size(), currentCornerWindows()).topLeft());
    toast->setOpacity(0);
    toast->show();
    toast->fade(1, fadeInDuration);

    m_dismissTimer->start(shownDuration, false);
    m_repositionTimer->start(repositionInterval, true);
}

void RetagToastController::reposition()
{
    if (!m_panel)
        return;
    const std::optional<RetagToastScreen> screen = currentScreen();
    if (!screen)
        return;
    const QPoint target = RetagToastPlacement::frame(*screen, m_panel->size(), currentCornerWindows()).topLeft();
    const QPoint heading = m_panel->targetPosition();
    // Half a point off is on target.
    if (std::abs(target.x() - heading.x()) < 1 && std::abs(target.y() - heading.y()) < 1)
        return;
    m_panel->glide(target, glideDuration);
}

void RetagToastController::dismiss()
{
    stopTimers();
    if (!m_panel)
        return;
    // Guarded pointers: the completion runs after the fade, when the controller or the view may
    // already be gone.
    const QPointer<RetagToastController> self(this);
    const QPointer<RetagToastView> fading = m_panel;
    m_panel->fade(0, fadeOutDuration, [self, fading] {
        if (!fading)
            return;
        fading->hide();
        fading->deleteLater();
        // A newer toast shown during the fade is not this one, and stays.
        if (self && self->m_panel == fading)
            self->m_panel = nullptr;
    });
}

} // namespace forvale
