#pragma once

#include "controllers/AbstractTagPromptController.h"
#include "kit/TopRightCard.h"
#include "kit/TopRightCardSlot.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace forvale {

class MotionClock;
class MotionTimer;
class Workspace;

// Puts Auto mode's two questions at the top right of the main screen, one card at a time, holding the corner as the
// lowest kind of card, so the stop card and the recovery card always win. Each granted card answers exactly once (a
// signal naming its application), whatever ends it: an answer, the close button, the 15-second time-out (stopped, never
// restarted, once the user acts on a tag card), a higher card taking the corner, a newer question, the window
// closed from outside, or no screen to show it on (at once). A refused card shows nothing and never answers.
// Main thread only.
class TagPromptController final : public AbstractTagPromptController {
    Q_OBJECT
public:
    static constexpr double autoDismissDelay = 15.0;

    struct Services {
        MotionClock& clock; // the time-out
        const Workspace* workspace = nullptr; // compositing and every desktop; null: the card's defaults
        TopRightCardSlot* slot = nullptr; // null: `TopRightCardSlot::shared()`
        TopRightCard::AvailableArea availableArea = {}; // empty: the main screen's
    };

    explicit TagPromptController(Services services, QObject* parent = nullptr);
    // Takes a card still up away without answering: nothing is left to hear it.
    ~TagPromptController() override;

    bool show(const QString& bundleId, const QString& appName, const QList<Skill>& skills, bool isCounting,
        bool isBrowser) override;
    bool showCorrection(const QString& bundleId, const QString& appName, const Skill& skill) override;

    // The card on screen, if any.
    TopRightCard* panel() const { return qobject_cast<TopRightCard*>(m_panel.data()); }
    bool isTimingOut() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool requestSlot();
    void present(TopRightCard* card);
    void finish(const Outcome& outcome);
    void stopTimeout();
    TopRightCard::Options cardOptions() const;

    Services m_services;
    TopRightCardSlot& m_slot;
    // The card on screen, held as a plain widget: a window being destroyed is one, and may still be hidden here.
    QPointer<QWidget> m_panel;
    const QObject* m_cardId = nullptr; // the same card, known also once its pointer is cleared
    QPointer<MotionTimer> m_autoDismissTimer;
    // The question on screen, until its answer is emitted: the application, and for a correction the skill offered.
    struct Question {
        QString bundleId;
        std::optional<QString> correctionSkillId;
    };
    std::optional<Question> m_question;
    // Counts granted cards, so a card granted from inside an answer keeps the slot the answered card gives back.
    quint64 m_grants = 0;
};

} // namespace forvale
