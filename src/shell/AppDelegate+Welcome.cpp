// The welcome window's side of the composition: the model's operations it runs and the catalogue it follows.
#include "shell/AppDelegate.h"

#include "closing/StopSummaryController.h"
#include "kit/MotionClock.h"
#include "onboarding/WelcomeView.h"
#include "platform/Workspace.h"
#include "shell/AppModel.h"
#include "shell/HotKey.h"
#include "shell/WindowRouter.h"

#include <QPointer>

namespace forvale {

void AppDelegate::registerWelcomeWindow()
{
    const QPointer<AppModel> model(m_model.get());
    MotionClock& motion = motionClock();
    // Null when the caller passed a stop card of its own.
    const QPointer<StopSummaryController> stopSummary(m_stopSummary.get());
    m_router->registerWindow(
        WindowKind::welcome, [model, &motion, stopSummary](ManagedWindow::CloseAction close) -> QWidget* {
            if (!model)
                return nullptr;
            WelcomeModel welcome;
            welcome.skills = [model] { return model ? model->skills() : QList<Skill> {}; };
            welcome.projectName = [model] { return model ? model->projectName() : std::nullopt; };
            welcome.setProjectName = [model](QString name) {
                if (model)
                    model->setProjectName(name);
            };
            welcome.selectSkill = [model](QString id) {
                if (model)
                    model->selectSkill(std::move(id), AppModel::SkillSelectionOrigin::human);
            };
            welcome.addSkill = [model](QString name, quint32 hexRGB) {
                if (model)
                    model->addSkill(std::move(name), hexRGB);
            };
            welcome.updateSkill = [model](QString id, QString name, quint32 hexRGB) {
                if (model)
                    model->updateSkill(std::move(id), std::move(name), hexRGB);
            };
            welcome.deleteSkill = [model](QString id) {
                if (model)
                    model->deleteSkill(std::move(id));
            };
            welcome.needsWelcome = [model] { return model && model->needsWelcome(); };
            welcome.markWelcomeDone = [model] {
                if (model)
                    model->markWelcomeDone();
            };
            welcome.toggleForvale = [model] {
                if (model)
                    model->toggleForvale();
            };
            welcome.beginPracticeSession = [model] {
                if (model)
                    model->beginPracticeSession();
            };
            welcome.endPracticeStep = [model] {
                if (model)
                    model->endPracticeStep();
            };
            welcome.discardPracticeSession = [model] {
                if (model)
                    model->discardPracticeSession();
            };
            welcome.highlightStatusItem = [model](bool highlighted) {
                if (model && model->highlightStatusItem)
                    model->highlightStatusItem(highlighted);
            };
            welcome.isHotKeyRegistered = [model] { return model && model->hotKey().isRegistered(); };
            welcome.ceremonyPlays = [model] { return model && model->ceremonyPlays(); };

            auto* view
                = new WelcomeView(WelcomeServices { model->tracker(), motion }, std::move(welcome), std::move(close));
            // The stop card's close brings the welcome back after its practice session. Looked at on a later turn:
            // a card that the practice card replaces closes as that one comes up, and only a close that leaves no
            // card on screen is the end of the practice card.
            if (StopSummaryController* card = stopSummary)
                QObject::connect(
                    card, &StopSummaryController::resolved, view,
                    [view, card = QPointer<StopSummaryController>(card)] {
                        if (!card || !card->panel())
                            view->stopSummaryResolved();
                    },
                    Qt::QueuedConnection);
            QObject::connect(model, &AppModel::skillsChanged, view, [view] { view->skillsChanged(); });
            return view;
        });
}

} // namespace forvale
