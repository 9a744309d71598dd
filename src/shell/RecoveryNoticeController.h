#pragma once

#include "shell/RecoveryNoticeView.h"
#include "kit/TopRightCardSlot.h"
#include "tracking/SkillCatalogue.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

namespace forvale {

class AppSettings;
class Session;
class Workspace;

// Offers a session interrupted by a crash back to the user on a card at the top right of the primary screen,
// below the panel edge, taking its turn in the corner as a recovery card. While the Command Center covers the
// corner the card waits left of it, and goes back when the panel closes. The card never closes by itself: it stays
// until the user chooses, and when a stop card pushes it out it comes back once that card is gone.
class RecoveryNoticeController : public QObject {
    Q_OBJECT
public:
    // The duration is printed in the style stored in `settings`, read when the card is built.
    explicit RecoveryNoticeController(
        const AppSettings& settings, TopRightCardSlot& slot = TopRightCardSlot::shared(), QObject* parent = nullptr);
    ~RecoveryNoticeController() override;

    // Shows the card for `session`, replacing one already shown, when the corner is free for it; else the offer
    // waits in the slot and comes up when the corner frees. Each button hides the card and gives the corner back
    // before its request is emitted.
    void show(const Session& session);
    // Hides the card and gives the corner back.
    void dismiss();
    // Hides the card but keeps the corner: for an eviction, and for an owner that releases the corner itself.
    void hideForEviction();

    // The card's window while it is on screen.
    QWidget* panel() const { return m_panel; }
    bool isShown() const { return m_panel != nullptr; }

    // The desktop each card asks about compositing and keeps itself on every desktop through; none: a translucent
    // card, left to the window manager.
    void setWorkspace(const Workspace* workspace) { m_workspace = workspace; }
    // The catalogue a session's skill is named and coloured from when its card is built; the built-in skills
    // while none is set.
    void setCatalogue(const SkillCatalogue* catalogue) { m_catalogue = catalogue; }

signals:
    // The user's answer about the session `sessionId`.
    void discardRequested(const QUuid& sessionId);
    void keepRequested(const QUuid& sessionId);

private:
    const AppSettings& m_settings;
    TopRightCardSlot& m_slot;
    const Workspace* m_workspace = nullptr;
    QPointer<const SkillCatalogue> m_catalogue;
    QPointer<RecoveryNoticeView> m_panel;
};

} // namespace forvale
