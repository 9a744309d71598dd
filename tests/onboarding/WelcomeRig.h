#pragma once

#include "onboarding/WelcomeView.h"

#include "controllers/AbstractRippleOverlayController.h"
#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "support/FakeMotionClock.h"
#include "tracking/TrackerCore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <memory>

namespace forvale::test {

// The window the router would build around the view: it counts its closes.
class WelcomeHost final : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// The welcome on a real tracker under a fake clock, a motion clock the test steps, and a model made of closures that
// record what the view asks for ("markWelcomeDone", "addSkill(Investors,30d158)", ...). The catalogue is the rig's
// list; a change to it reaches the view as the model's signal would.
struct WelcomeRig {
    FakeClock clock;
    AppSettings settings;
    TrackerCore tracker { clock, clock, settings };
    FakeMotionClock motion;
    QList<Skill> skills = Skill::defaults().first(5);
    std::optional<QString> storedProjectName;
    QString selectedSkillId = QStringLiteral("product_design");
    bool welcomeDone = false;
    bool hotKeyRegistered = true;
    bool withHighlight = true;
    bool refuseAdds = false;
    bool ceremonyPlays = true; // what the model answers: a start ceremony will cover the screen
    QStringList calls;
    std::unique_ptr<WelcomeHost> host;
    QPointer<WelcomeView> view;

    WelcomeRig() { settings.store().removeAll(); }
    ~WelcomeRig()
    {
        // The view before the tracker it follows.
        host.reset();
    }

    WelcomeModel model()
    {
        WelcomeModel m;
        m.skills = [this] { return skills; };
        m.projectName = [this] { return storedProjectName; };
        m.setProjectName = [this](QString name) {
            calls.append(QStringLiteral("setProjectName(%1)").arg(name));
            storedProjectName = name;
        };
        m.selectSkill = [this](QString id) {
            calls.append(QStringLiteral("selectSkill(%1)").arg(id));
            selectedSkillId = id;
        };
        m.addSkill = [this](QString name, quint32 hex) {
            calls.append(QStringLiteral("addSkill(%1,%2)").arg(name).arg(hex, 6, 16, QLatin1Char('0')));
            if (!refuseAdds && skills.size() < Skill::maxCount)
                setSkills(skills + QList<Skill> { Skill(name.toLower(), name, hex) });
        };
        m.updateSkill = [this](QString id, QString name, quint32 hex) {
            calls.append(QStringLiteral("updateSkill(%1,%2,%3)").arg(id, name).arg(hex, 6, 16, QLatin1Char('0')));
        };
        m.deleteSkill = [this](QString id) {
            calls.append(QStringLiteral("deleteSkill(%1)").arg(id));
            QList<Skill> left = skills;
            left.removeIf([&](const Skill& skill) { return skill.id() == id; });
            setSkills(left);
        };
        m.needsWelcome = [this] { return !welcomeDone; };
        m.markWelcomeDone = [this] {
            calls.append(QStringLiteral("markWelcomeDone"));
            welcomeDone = true;
        };
        m.toggleForvale = [this] {
            calls.append(QStringLiteral("toggleForvale"));
            toggle();
        };
        m.beginPracticeSession = [this] { calls.append(QStringLiteral("beginPracticeSession")); };
        m.endPracticeStep = [this] { calls.append(QStringLiteral("endPracticeStep")); };
        m.discardPracticeSession = [this] {
            calls.append(QStringLiteral("discardPracticeSession"));
            if (tracker.state() != TrackerState::idle)
                (void)tracker.stop(StopReason::discardPractice);
        };
        if (withHighlight) {
            m.highlightStatusItem = [this](bool on) {
                calls.append(QStringLiteral("highlight(%1)").arg(on ? QStringLiteral("on") : QStringLiteral("off")));
            };
        }
        m.isHotKeyRegistered = [this] { return hotKeyRegistered; };
        m.ceremonyPlays = [this] { return ceremonyPlays; };
        return m;
    }

    // Builds the view inside its window and shows it, as the router does.
    WelcomeView& open()
    {
        host = std::make_unique<WelcomeHost>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        WelcomeHost* window = host.get();
        view = new WelcomeView(WelcomeServices { tracker, motion }, model(), [window] { window->close(); });
        layout->addWidget(view);
        host->show();
        QCoreApplication::processEvents();
        return *view;
    }

    void setSkills(const QList<Skill>& list)
    {
        skills = list;
        if (view)
            view->skillsChanged();
    }

    void toggle()
    {
        if (tracker.state() == TrackerState::idle)
            (void)tracker.start(Skill::by(selectedSkillId, skills), 0);
        else
            (void)tracker.stop();
    }

    // Brings the view to a step along its own paths: a name, "Continue" and the practice session as far as needed.
    void walkTo(int step);

    bool hostVisible() const { return host && host->isVisible(); }
};

} // namespace forvale::test
