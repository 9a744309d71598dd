#pragma once

#include "closing/StopSummaryView.h"
#include "controllers/AbstractStopSummaryController.h"
#include "kit/TopRightCard.h"
#include "kit/TopRightCardSlot.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace forvale {

class AppSettings;
class Workspace;

// The card after each stopped session, at the top right of the main screen: one at a time, holding the corner as
// the highest kind of card, closing by itself after 20 s (45 s when spotlighted for onboarding) unless the user
// touches it, and handing the note back exactly once (`closed`). Return, the footer button and the close button
// close it; Escape, clicks elsewhere and switching applications do not. `resolved` is emitted each time a card that
// was on screen closes.
//
// Nothing typed is dropped: a note saved with Return or the footer button waits on the card for its owner to write
// it, and stays there with why when that failed, the line under the field saying it is not saved and what closing
// the card would do with it; the close button closes the card at once, and a card that a newer card replaces, or that
// leaves at quit, hands back the note typed into it for its owner to write or keep. The automatic close can only find
// an empty note, since any change of the note stops it.
class StopSummaryController final : public AbstractStopSummaryController {
    Q_OBJECT
public:
    using DelayScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

    struct Services {
        const AppSettings& settings; // the duration style, read at each card
        const Workspace& workspace; // Reduce Motion and compositing, asked at each card
        TopRightCardSlot* slot = nullptr; // null: `TopRightCardSlot::shared()`
        TopRightCard::AvailableArea availableArea = {}; // empty: the main screen's
        DelayScheduler schedule = {}; // empty: a precise single-shot timer owned by the controller
        // When the next card's window is made ahead; empty: a single-shot timer owned by the controller.
        DelayScheduler scheduleAhead = {};
    };

    static constexpr std::chrono::milliseconds autoCloseDelay { 20'000 };
    static constexpr std::chrono::milliseconds spotlightAutoCloseDelay { 45'000 };
    // After the controller is made, after each card and after the screens change: clear of the stop ceremony's end
    // (0.85 s) and of the windows it makes ahead, each its own step.
    static constexpr std::chrono::milliseconds aheadDelay { 2'000 };

    explicit StopSummaryController(Services services, QObject* parent = nullptr);
    ~StopSummaryController() override;

    void show(const Session& session, const Skill& skill, int newHours, int carrySeconds, bool isFirstSession,
        bool showHotkeyHint, bool spotlightNote) override;
    void closeSavingNote() override;
    void noteSaved(const QUuid& sessionId) override;
    void noteNotSaved(const QUuid& sessionId, const QString& why, UnsavedNote fate) override;

    // The card on screen, if any.
    StopSummaryView* panel() const { return m_panel; }
    // The next card, empty, its window made ahead and not shown; none until it is made, or after the screens or
    // the compositing changed.
    StopSummaryView* spare() const { return m_spare; }
    // Makes the spare now when there is none.
    void prepareAhead();
    // Whether the automatic close is still armed.
    bool isCountingDown() const { return m_armedTimer.has_value(); }

    // The note as the caller receives it: trimmed of white space and line breaks, none when nothing is left.
    static std::optional<QString> deliveredNote(const QString& typed);
    // The line under the field of a card whose note was not saved, in place of the one that says it is.
    static QString notSavedLine(UnsavedNote fate);

signals:
    // A card that was on screen closed.
    void resolved();

private:
    void finish(const std::optional<QString>& note);
    void doneRequested(const QString& typed);
    bool isSavingFor(const QUuid& sessionId) const;
    std::optional<QString> typedNote() const;
    void arm(std::chrono::milliseconds delay);
    void disarm() { m_armedTimer.reset(); }
    TopRightCard::Options cardOptions() const;
    StopSummaryView* takeSpare();
    void dropSpare();
    void scheduleAhead();

    Services m_services;
    TopRightCardSlot& m_slot;
    QPointer<StopSummaryView> m_panel;
    // Owned; a window the application has and never shows until a stop takes it.
    QPointer<StopSummaryView> m_spare;
    bool m_aheadScheduled = false;
    // The session whose card is open, until its `closed` is emitted.
    std::optional<Session> m_openSession;
    // The id of the armed automatic close; a step whose id is no longer here does nothing.
    std::optional<quint64> m_armedTimer;
    quint64 m_nextTimerId = 0;
};

} // namespace forvale
