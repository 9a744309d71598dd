// The Settings window's side of the composition: what it edits and the model's operations it runs.
#include "shell/AppDelegate.h"

#include "settings/SettingsView.h"
#include "shell/AppModel.h"
#include "shell/WindowRouter.h"

namespace forvale {

void AppDelegate::registerSettingsWindow()
{
    const QPointer<AppModel> model(m_model.get());
    PlatformServices& services = m_services;
    m_router->registerWindow(WindowKind::settings, [model, &services](ManagedWindow::CloseAction) -> QWidget* {
        if (!model)
            return nullptr;
        // Nothing on this system opens a Shortcuts application, so the view leaves its button out.
        return new SettingsView(SettingsServices {
            services.preferences,
            services.notifications,
            model->focusLink(),
            services.loginItem,
            {},
        });
    });
}

} // namespace forvale
