// The recap window's side of the composition: the history it reads, the settings its figures use, where its work
// runs and what its empty page's button does.
#include "shell/AppDelegate.h"

#include "tracking/DailyGoal.h"
#include "kit/MotionClock.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "platform/Workspace.h"
#include "recap/LastWeekRecap.h"
#include "shell/AppModel.h"
#include "shell/WindowRouter.h"
#include "tracking/TrackerCore.h"
#include "wrapped/WrappedView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace forvale {

// Registers the factory that the router calls to build the recap window. Before that, it makes
// sure the motion clock and both serial queues exist, because the factory holds references to
// them. Each build returns no widget once the model is gone. Otherwise, the recap reads its
// history and figures through callbacks that ask the model and settings at call time. It runs its
// work on one queue and its narrative on another, and its empty page's button closes the window
// before running the model's toggle.
void AppDelegate::registerWrappedWindow()
{
    (void)motionClock();
    // Created only on the first registration; a later call reuses the same queues, so the
    // references captured below stay valid.
    if (!m_recapQueue)
        m_recapQueue = std::make_unique<SerialQueue>(QStringLiteral("recap"));
    if (!m_narrativeQueue)
        m_narrativeQueue = std::make_unique<SerialQueue>(QStringLiteral("recap-narrative"));

    const QPointer<AppModel> model(m_model.get());
    const QPointer<WindowRouter> router(m_router.get());
    PlatformServices& services = m_services;
    // Not null: the motionClock() call above creates the clock if it does not exist yet.
    MotionClock& clock = *m_motionClock;
    SerialQueue& recapQueue = *m_recapQueue;
    SerialQueue& narrativeQueue = *m_narrativeQueue;
    m_router->registerWindow(WindowKind::wrapped,
        [model, router, &services, &clock, &recapQueue, &narrativeQueue](ManagedWindow::CloseAction close) -> QWidget* {
            if (!model)
                return nullptr;
            WrappedServices wrapped {
                [model] { return model ? model->tracker().allSessions() : SessionHistory(); },
                [model, &services] {
                    // Built fresh on each call; with the model gone, the figures fall back to the
                    // default skills.
                    return WrappedStats::Context { services.clock.now(), LocaleCalendar(),
                        services.settings.dailyGoalHours(), services.settings.durationStyle(),
                        model ? model->catalogue().skills() : Skill::defaults() };
                },
                [&services] {
                    const QDateTime now = services.clock.now();
                    const LocaleCalendar calendar;
                    // With no last-week interval, no week is marked as seen.
                    if (const auto week = LastWeekRecap::lastWeekInterval(now, calendar))
                        services.settings.markRecapSeen(LastWeekRecap::seenWeek(week->start, calendar));
                },
                model->tracker(),
                services.settings,
                services.languageModel,
                clock,
                [&recapQueue](std::function<void()> work) { recapQueue.async(std::move(work)); },
                [&narrativeQueue](std::function<void()> work) { narrativeQueue.async(std::move(work)); },
                services.savePanel,
                [](const QByteArray& png) {
                    QClipboard* clipboard = QGuiApplication::clipboard();
                    if (!clipboard)
                        return false;
                    // The image as PNG alone: whatever was on the clipboard goes.
                    auto* data = new QMimeData;
                    data->setData(QStringLiteral("image/png"), png);
                    // The clipboard takes the data object over, so it is not deleted here.
                    clipboard->setMimeData(data);
                    return true;
                },
                [model, close] {
                    // Closed first, so the session's ceremony and cards are not covered by the recap.
                    const ManagedWindow::CloseAction closeWindow = close;
                    // The close action may be empty, so it is checked before the call.
                    if (closeWindow)
                        closeWindow();
                    if (model)
                        model->toggleForvale();
                },
            };
            // Without the router, the view gets no initial period.
            return new WrappedView(std::move(wrapped), router ? router->wrappedInitialPeriod() : std::nullopt);
        });
}

} // namespace forvale
