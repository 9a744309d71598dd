#include "shell/RecoveryNoticeController.h"

#include "tracking/DashFormat.h"
#include "tracking/Session.h"

#include <algorithm>

namespace forvale {

RecoveryNoticeController::RecoveryNoticeController(
    const Preferences& preferences, TopRightCardSlot& slot, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_slot(slot)
{
}

RecoveryNoticeController::~RecoveryNoticeController()
{
    // Nothing may call back into a controller that is gone.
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

    if (!TopRightCard::primaryAvailableArea())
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
    const Skill skill = Skill::display(session.skillId(), m_catalogue ? m_catalogue->skills() : Skill::defaults());
    // A session shorter than a minute is offered as a minute.
    const RecoveryNotice notice { skill.name(), skill.hexRGB(),
        DashFormat::sessionDuration(std::max<qint64>(60, session.activeSeconds()), m_preferences) };
    TopRightCard::Options card;
    card.workspace = m_workspace;
    card.slot = &m_slot;
    m_panel = new RecoveryNoticeView(notice, answer(onDiscard), answer(onKeep), std::move(card));
    // Shown while the Command Center is open, the card comes up beside it straight away.
    m_panel->present();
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
