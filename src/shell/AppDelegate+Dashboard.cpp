// The dashboard window's side of the composition: the tracker it reads, the model's selection and toggle, and the
// router's other windows.
#include "shell/AppDelegate.h"

#include "dashboard/DashboardView.h"
#include "platform/MainThread.h"
#include "shell/AppModel.h"
#include "shell/WindowRouter.h"
#include "tracking/TrackerCore.h"

namespace forvale {

void AppDelegate::registerDashboardWindow()
{
    const QPointer<AppModel> model(m_model.get());
    const QPointer<WindowRouter> router(m_router.get());
    PlatformServices& services = m_services;
    m_router->registerWindow(WindowKind::dashboard, [model, router, &services](ManagedWindow::CloseAction) -> QWidget* {
        if (!model)
            return nullptr;
        DashboardActions actions;
        actions.toggleForvale = [model] {
            if (model)
                model->toggleForvale();
        };
        actions.openQuickLog = [router] {
            if (router)
                router->showQuickLog();
        };
        // The router closes the dashboard before the recap opens.
        actions.openWrapped = [router] {
            if (router)
                router->showWrapped();
        };
        auto* view = new DashboardView(
            DashboardController::Services {
                model->tracker(),
                services.settings,
                services.clock,
                model->catalogue(),
                [model] { return model ? model->selectedSkillId() : QString(); },
                {},
                // A sum of a long history takes tens of milliseconds: never on the thread that answers the user.
                [](std::function<void()> sum) { startOnThreadPool(std::move(sum)); },
            },
            std::move(actions));
        // The view is the context: its connections end with it.
        DashboardController* controller = &view->controller();
        QObject::connect(
            model, &AppModel::selectedSkillIdChanged, controller, &DashboardController::selectedSkillChanged);
        QObject::connect(model, &AppModel::skillsChanged, controller, &DashboardController::recompute);
        return view;
    });
}

} // namespace forvale
