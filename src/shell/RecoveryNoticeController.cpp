#include "shell/RecoveryNoticeController.h"

#include "kit/GlassBackground.h"
#include "shell/TopRightCardPlacement.h"
#include "tracking/DashFormat.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace forvale {

namespace {

// The main screen, or the first one; null with no screen at all.
QScreen* cardScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    return screen;
}

} // namespace

RecoveryNoticeController::RecoveryNoticeController(
    const Preferences& preferences, TopRightCardSlot& slot, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_slot(slot)
{
    const QPointer<RecoveryNoticeController> self(this);
    m_slot.observeObstacle(this, [self] {
        if (self)
            self->place();
    });
}

RecoveryNoticeController::~RecoveryNoticeController()
{
    // Nothing may call back into a controller that is gone.
    m_slot.stopObservingObstacle(this);
    m_slot.forget(this);
    hideForEviction();
    m_slot.release(this);
}

void RecoveryNoticeController::show(
    const Session& session, std::function<void()> onDiscard, std::function<void()> onKeep)
{
    // A second call replaces the first card.
    hideForEviction();
    m_slot.release(this);

    const QPointer<RecoveryNoticeController> self(this);
    const bool granted = m_slot.request(
        this, TopRightCardSlot::Kind::recovery,
        [self] {
            if (self)
                self->hideForEviction();
        },
        [self, session, onDiscard, onKeep] {
            if (self)
                self->show(session, onDiscard, onKeep);
        });
    // Refused: the slot keeps the offer and brings it up when the corner frees.
    if (!granted)
        return;

    if (!cardScreen())
        return;

    const auto answer = [self](const std::function<void()>& choice) {
        return [self, choice] {
            if (self) {
                self->hideForEviction();
                self->m_slot.release(self.data());
            }
            if (choice)
                choice();
        };
    };

    // Also a skill deleted since has a name and a colour to show.
    const Skill skill = Skill::display(session.skillId());
    // A session shorter than a minute is offered as a minute.
    const RecoveryNotice notice { skill.name(), skill.hexRGB(),
        DashFormat::sessionDuration(std::max<qint64>(60, session.activeSeconds()), m_preferences) };
    auto* panel = new RecoveryNoticeView(notice, answer(onDiscard), answer(onKeep));
    // A floating card above ordinary windows that does not take the focus from the application in front until it
    // is clicked.
    panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    prepareGlassWindow(panel);
    panel->adjustSize();

    m_panel = panel;
    // Shown while the Command Center is open, the card comes up beside it straight away.
    place();
    // A new window comes up above the others of its level; nothing to raise.
    panel->show();
}

void RecoveryNoticeController::place()
{
    if (!m_panel)
        return;
    const QScreen* screen = cardScreen();
    if (!screen)
        return;
    m_panel->move(
        topRightCardOrigin(screen->availableGeometry(), m_panel->size(), m_slot.obstacle(), m_slot.trayIconArea()));
}

void RecoveryNoticeController::hideForEviction()
{
    if (!m_panel)
        return;
    // Later, not now: a button of the card may be what asked for this.
    m_panel->hide();
    m_panel->deleteLater();
    m_panel = nullptr;
}

void RecoveryNoticeController::dismiss()
{
    hideForEviction();
    m_slot.release(this);
}

} // namespace forvale
