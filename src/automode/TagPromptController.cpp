#include "automode/TagPromptController.h"

#include "automode/TagPromptView.h"
#include "kit/MotionClock.h"

#include <QEvent>

#include <utility>

namespace forvale {

TagPromptController::TagPromptController(Services services, QObject* parent)
    : AbstractTagPromptController(parent)
    , m_services(std::move(services))
    , m_slot(m_services.slot ? *m_services.slot : TopRightCardSlot::shared())
{
}

TagPromptController::~TagPromptController()
{
    stopTimeout();
    m_question.reset();
    if (QWidget* card = std::exchange(m_panel, nullptr)) {
        card->removeEventFilter(this);
        card->hide();
        card->deleteLater();
    }
    m_slot.release(this);
}

bool TagPromptController::isTimingOut() const
{
    return m_autoDismissTimer && m_autoDismissTimer->isActive();
}

TopRightCard::Options TagPromptController::cardOptions() const
{
    TopRightCard::Options card;
    card.workspace = m_services.workspace;
    card.slot = &m_slot;
    card.availableArea = m_services.availableArea;
    return card;
}

bool TagPromptController::requestSlot()
{
    // A question still up goes first, answered with `dismiss`.
    finish(Outcome::dismiss());
    const QPointer<TagPromptController> self(this);
    const bool granted = m_slot.request(this, TopRightCardSlot::Kind::prompt, [self] {
        if (self)
            self->finish(Outcome::dismiss());
    });
    if (granted)
        ++m_grants;
    return granted;
}

bool TagPromptController::show(
    const QString& bundleId, const QString& appName, const QList<Skill>& skills, bool isCounting, bool isBrowser)
{
    if (!requestSlot())
        return false;
    m_question = Question { bundleId, std::nullopt };

    auto* view = new TagPromptView(appName, skills, isCounting, isBrowser, cardOptions());
    connect(view, &TagPromptView::interacted, this, &TagPromptController::stopTimeout);
    connect(view, &TagPromptView::resolved, this, &TagPromptController::finish);
    present(view);
    return true;
}

bool TagPromptController::showCorrection(const QString& bundleId, const QString& appName, const Skill& skill)
{
    if (!requestSlot())
        return false;
    m_question = Question { bundleId, skill.id() };

    auto* view = new CorrectionPromptView(appName, skill, cardOptions());
    connect(view, &CorrectionPromptView::alwaysChosen, this,
        [this, skillId = skill.id()] { finish(Outcome::tagged(skillId)); });
    connect(view, &CorrectionPromptView::noChosen, this, [this] { finish(Outcome::dismiss()); });
    present(view);
    return true;
}

void TagPromptController::present(TopRightCard* card)
{
    m_panel = card;
    if (!card->present()) {
        // No screen to show it on: the caller already heard true, so it hears `dismiss` now.
        finish(Outcome::dismiss());
        return;
    }
    // A card closed or destroyed behind the controller's back still answers.
    card->installEventFilter(this);
    const QPointer<TagPromptController> self(this);
    m_cardId = card;
    connect(card, &QObject::destroyed, this, [self, card] {
        if (!self || self->m_cardId != card)
            return;
        // Half destroyed: not to be hidden or deleted again.
        self->m_panel = nullptr;
        self->finish(Outcome::dismiss());
    });
    m_autoDismissTimer = m_services.clock.after(this, autoDismissDelay, [self] {
        if (self)
            self->finish(Outcome::dismiss());
    });
}

bool TagPromptController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == m_cardId)
        finish(Outcome::dismiss());
    return QObject::eventFilter(watched, event);
}

void TagPromptController::stopTimeout()
{
    if (MotionTimer* timer = std::exchange(m_autoDismissTimer, nullptr)) {
        timer->stop();
        timer->deleteLater();
    }
}

void TagPromptController::finish(const Outcome& outcome)
{
    stopTimeout();
    m_cardId = nullptr;
    if (QWidget* card = std::exchange(m_panel, nullptr)) {
        // Later, not now: the card's own button may be what asked for this.
        card->removeEventFilter(this);
        card->hide();
        card->deleteLater();
    }
    const quint64 grants = m_grants;
    // Taken before the answer goes out, so an answer that leads to another finish is not delivered twice.
    if (const std::optional<Question> question = std::exchange(m_question, std::nullopt)) {
        if (question->correctionSkillId) {
            emit correctionAnswered(
                question->bundleId, *question->correctionSkillId, outcome.kind() == Outcome::Kind::tagged);
        } else {
            emit answered(question->bundleId, outcome);
        }
    }
    // An answer that asked a new question keeps the slot for it.
    if (m_grants == grants)
        m_slot.release(this);
}

} // namespace forvale
