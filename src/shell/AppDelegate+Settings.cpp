// The Settings window's side of the composition: what it edits and the model's operations it runs.
#include "shell/AppDelegate.h"

#include "automode/AutoSkillMonitor.h"
#include "tracking/AppSettings.h"
#include "settings/SettingsView.h"
#include "shell/AppModel.h"
#include "shell/HotKey.h"
#include "shell/WindowRouter.h"

namespace forvale {

void AppDelegate::registerSettingsWindow()
{
    const QPointer<AppModel> model(m_model.get());
    PlatformServices& services = m_services;
    // Only the application's own monitor has a list of applications to show; a stand-in has none.
    const QPointer<AutoSkillMonitor> autoSkill(qobject_cast<AutoSkillMonitor*>(m_controllers.autoSkill));
    m_router->registerWindow(
        WindowKind::settings, [model, autoSkill, &services](ManagedWindow::CloseAction) -> QWidget* {
            if (!model)
                return nullptr;
            auto* view = new SettingsView(SettingsServices {
                services.settings,
                model->tracker(),
                model->focusLink(),
                services.loginItem,
                services.workspace,
                services.savePanel,
                autoSkill.data(),
                [model]() -> std::optional<QString> { return model ? model->eraseEverything() : std::nullopt; },
                [model, &services] {
                    services.settings.setOnboardDone(false);
                    services.settings.setHotkeyHintShown(false);
                    if (model)
                        emit model->welcomeRequested();
                },
                // Nothing on this system opens a Shortcuts application, so the view leaves its button out.
                {},
            });

            HotKey& hotKey = model->hotKey();
            const auto showHotKey
                = [view, &hotKey] { view->setHotKeyStatus(hotKey.isRegistered(), hotKey.registrationError()); };
            showHotKey();
            QObject::connect(&hotKey, &HotKey::isRegisteredChanged, view, showHotKey);
            QObject::connect(&hotKey, &HotKey::registrationErrorChanged, view, showHotKey);
            QObject::connect(model, &AppModel::skillsChanged, view, &SettingsView::skillsChanged);
            return view;
        });
}

} // namespace forvale
