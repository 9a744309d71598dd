#include "shell/RecoveryNoticeController.h"

#include "tracking/DashFormat.h"
#include "tracking/Session.h"

#include <algorithm>

namespace forvale {

RecoveryNoticeController::RecoveryNoticeController(const AppSettings& settings, TopRightCardSlot& slot, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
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

void RecoveryNoticeController::show(const Session& session)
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
        [self, session] {
            if (self)
                self->show(session);
        });
    // Refused: the slot keeps the offer and brings it up when the corner frees.
    if (!granted)
        return;

    if (!TopRightCard::primaryAvailableArea())
        return;

    // Also a skill deleted since has a name and a colour to show.
    const Skill skill = Skill::display(session.skillId(), m_catalogue ? m_catalogue->skills() : Skill::defaults());
    // A session shorter than a minute is offered as a minute.
    const RecoveryNotice notice { skill.name(), skill.hexRGB(),
        DashFormat::sessionDuration(std::max<qint64>(60, session.activeSeconds()), m_settings) };
    TopRightCard::Options card;
    card.workspace = m_workspace;
    card.slot = &m_slot;
    m_panel = new RecoveryNoticeView(notice, std::move(card));
    // Each answer hides the card and frees the corner before it is told.
    connect(m_panel, &RecoveryNoticeView::discardChosen, this, [this, id = session.id()] {
        hideForEviction();
        m_slot.release(this);
        emit discardRequested(id);
    });
    connect(m_panel, &RecoveryNoticeView::keepChosen, this, [this, id = session.id()] {
        hideForEviction();
        m_slot.release(this);
        emit keepRequested(id);
    });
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
