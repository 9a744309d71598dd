// The notes window's side of the composition: the tracker it reads and writes notes through.
#include "shell/AppDelegate.h"

#include "closing/LogView.h"
#include "shell/AppModel.h"
#include "shell/WindowRouter.h"

namespace forvale {

void AppDelegate::registerNotesWindow()
{
    const QPointer<AppModel> model(m_model.get());
    PlatformServices& services = m_services;
    m_router->registerWindow(WindowKind::log, [model, &services](ManagedWindow::CloseAction) -> QWidget* {
        if (!model)
            return nullptr;
        return new LogView(
            LogView::Services { model->tracker(), services.settings, services.clock, model->catalogue() });
    });
}

} // namespace forvale
