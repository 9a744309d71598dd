#include "closing/StopSummaryController.h"

#include "kit/ScreenChanges.h"
#include "tracking/AppSettings.h"
#include "platform/Workspace.h"

#include <QTimer>

#include <utility>

namespace forvale {

StopSummaryController::StopSummaryController(Services services, QObject* parent)
    : AbstractStopSummaryController(parent)
    , m_services(std::move(services))
    , m_slot(m_services.slot ? *m_services.slot : TopRightCardSlot::shared())
{
    // A window made ahead for one screen, or one scale, would be moved or scaled at its stop: it goes, and another
    // is made for the screens as they are now.
    onScreensChanged(this, [this] { dropSpare(); });
    scheduleAhead();
}

StopSummaryController::~StopSummaryController()
{
    // Nothing calls back into a controller that is gone, and no owner hears from it any more.
    disarm();
    m_openSession.reset();
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_slot.release(this);
    delete m_spare.data();
}

TopRightCard::Options StopSummaryController::cardOptions() const
{
    TopRightCard::Options card;
    card.workspace = &m_services.workspace;
    card.slot = &m_slot;
    card.availableArea = m_services.availableArea;
    return card;
}

void StopSummaryController::scheduleAhead()
{
    if (m_aheadScheduled)
        return;
    m_aheadScheduled = true;
    const QPointer<StopSummaryController> self(this);
    auto step = [self] {
        if (!self)
            return;
        self->m_aheadScheduled = false;
        self->prepareAhead();
    };
    if (m_services.scheduleAhead)
        m_services.scheduleAhead(aheadDelay, std::move(step));
    else
        QTimer::singleShot(aheadDelay, Qt::CoarseTimer, this, std::move(step));
}

void StopSummaryController::prepareAhead()
{
    if (m_spare)
        return;
    auto* spare = new StopSummaryView(cardOptions());
    spare->makeWindowAhead();
    m_spare = spare;
}

void StopSummaryController::dropSpare()
{
    delete m_spare.data();
    scheduleAhead();
}

StopSummaryView* StopSummaryController::takeSpare()
{
    StopSummaryView* spare = std::exchange(m_spare, nullptr);
    if (!spare)
        return nullptr;
    // Made over another compositing state its surface would be the wrong one.
    const CardSurface surface
        = m_services.workspace.hasCompositingManager() ? CardSurface::translucent : CardSurface::opaque;
    if (spare->surface() != surface) {
        delete spare;
        return nullptr;
    }
    return spare;
}

std::optional<QString> StopSummaryController::deliveredNote(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString StopSummaryController::notSavedLine(UnsavedNote fate)
{
    switch (fate) {
    case UnsavedNote::kept:
        return QStringLiteral("Not saved yet. Closing keeps it to add later.");
    case UnsavedNote::writtenOver:
        return QStringLiteral("Not saved yet. Closing writes it over that note.");
    case UnsavedNote::shownInPanel:
        break;
    }
    return QStringLiteral("Not saved.");
}

std::optional<QString> StopSummaryController::typedNote() const
{
    // A note being written is on its way already.
    return m_panel && !m_panel->isSaving() ? deliveredNote(m_panel->note()) : std::nullopt;
}

void StopSummaryController::show(const Session& session, const Skill& skill, int newHours, int carrySeconds,
    bool isFirstSession, bool showHotkeyHint, bool spotlightNote)
{
    // A card still up closes now, keeping what was typed into it.
    finish(typedNote());
    m_openSession = session;

    if (!(m_services.availableArea ? m_services.availableArea() : TopRightCard::primaryAvailableArea())) {
        finish(std::nullopt);
        return;
    }

    const QPointer<StopSummaryController> self(this);
    // The highest kind: granted, pushing out a question card or the recovery card (which comes back later).
    (void)m_slot.request(this, TopRightCardSlot::Kind::summary, [self] {
        if (self)
            self->finish(self->typedNote());
    });

    const StopSummaryView::Environment environment { m_services.settings.durationStyle(),
        m_services.workspace.reduceMotion() };
    StopSummaryView::Content content { session, skill, newHours, carrySeconds, isFirstSession, showHotkeyHint,
        spotlightNote };
    // The window made ahead when there is one, so that the card is only mapped; the next is made later.
    StopSummaryView* panel = takeSpare();
    if (panel)
        panel->setContent(std::move(content), environment);
    else
        panel = new StopSummaryView(std::move(content), environment, cardOptions());
    scheduleAhead();
    connect(panel, &StopSummaryView::interacted, this, [this] { disarm(); });
    connect(panel, &StopSummaryView::doneRequested, this, &StopSummaryController::doneRequested);
    // Closed now whatever becomes of the note: its owner writes it, or keeps it and says so.
    connect(
        panel, &StopSummaryView::closeRequested, this, [this](const QString& typed) { finish(deliveredNote(typed)); });
    m_panel = panel;
    panel->present();
    if (spotlightNote)
        panel->activateWindow();
    arm(spotlightNote ? spotlightAutoCloseDelay : autoCloseDelay);
}

void StopSummaryController::closeSavingNote()
{
    finish(typedNote());
}

void StopSummaryController::doneRequested(const QString& typed)
{
    const std::optional<QString> note = deliveredNote(typed);
    if (!note || !m_openSession || !m_panel) {
        finish(note);
        return;
    }
    // The card waits for the write: it goes once the note is stored, or stays with it and why it was not.
    disarm();
    m_panel->setSaving(true);
    const Session session = *m_openSession;
    emit noteSubmitted(session, *note);
}

bool StopSummaryController::isSavingFor(const QUuid& sessionId) const
{
    return m_panel && m_panel->isSaving() && m_openSession && m_openSession->id() == sessionId;
}

void StopSummaryController::noteSaved(const QUuid& sessionId)
{
    if (isSavingFor(sessionId))
        finish(std::nullopt);
}

void StopSummaryController::noteNotSaved(const QUuid& sessionId, const QString& why, UnsavedNote fate)
{
    if (!isSavingFor(sessionId))
        return;
    m_panel->setSaving(false);
    m_panel->setProblem(why, notSavedLine(fate));
}

void StopSummaryController::arm(std::chrono::milliseconds delay)
{
    const quint64 id = ++m_nextTimerId;
    m_armedTimer = id;
    const QPointer<StopSummaryController> self(this);
    auto step = [self, id] {
        if (!self || self->m_armedTimer != id)
            return;
        self->m_armedTimer.reset();
        // Untouched, so nothing was typed.
        self->finish(std::nullopt);
    };
    if (m_services.schedule)
        m_services.schedule(delay, std::move(step));
    else
        QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(step));
}

void StopSummaryController::finish(const std::optional<QString>& note)
{
    disarm();

    const bool wasShown = m_panel != nullptr;
    if (m_panel) {
        // Later, not now: the card's own button may be what asked for this.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }

    if (const std::optional<Session> session = std::exchange(m_openSession, std::nullopt))
        emit closed(*session, note);

    m_slot.release(this);

    if (wasShown)
        emit resolved();
}

} // namespace forvale
