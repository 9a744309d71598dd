#pragma once

#include "panel/CommandCenterActions.h"
#include "panel/CommandCenterState.h"

#include <QDateTime>
#include <QObject>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace forvale {

class Clock;
class CommandCenterPanel;
class CommandCenterView;

// Owns the Command Center's panel for the life of the process, places it under the tray icon (or at the top
// right of the primary screen when the tray tells nothing), shows and hides it, and binds the view's requests to
// the given actions, closing the panel where a request opens a window or starts or stops a session.
class CommandCenterController : public QObject {
    Q_OBJECT
public:
    using StateProvider = std::function<CommandCenterState()>;
    // The tray icon's rectangle in screen coordinates; empty when the tray does not tell.
    using AnchorProvider = std::function<QRect()>;

    // A toggle this soon after a click elsewhere closed the panel is that same click landing on the tray icon (the
    // pointer was on the icon, or the tray does not tell where it is): it leaves the panel closed instead of opening
    // it again.
    static constexpr std::chrono::milliseconds reopenGuard { 500 };

    // `actions` are the requests as the model and the window router answer them; `relayout` among them is
    // ignored (the controller fits the panel itself). `state` is read whenever the panel needs the model's
    // values: at `stateChanged()`, at `show()`, around the start/stop and backfill requests and once a second
    // for the live duration.
    CommandCenterController(CommandCenterActions actions, StateProvider state, AnchorProvider anchor,
        const Clock& clock, QObject* parent = nullptr);
    ~CommandCenterController() override;

    // Called before the panel is shown, to refresh what the model computes only for the panel (the recap's
    // readiness, the backfill coverage).
    void setWillShow(std::function<void()> willShow);
    // Whether a compositing manager blends the panel over the desktop, asked at each opening; without one the panel
    // is cut to its card. Unset, the panel is taken to be blended.
    void setComposited(std::function<bool()> composited);

    void toggle();
    void show();
    void hide();
    // The tray icon the panel hangs under went away or into another tray: the panel closes, and the next click on the
    // icon opens it, whatever closed it a moment before.
    void iconMoved();
    bool isVisible() const;

    // Fits the panel to its content, keeping its top-left corner, then keeps it on screen.
    void relayout();
    // The model or the tracker published a change: the view takes the new state.
    void stateChanged();

    CommandCenterPanel* panel() const { return m_panel.get(); }
    CommandCenterView* view() const { return m_view; }

private:
    CommandCenterActions bindActions(const CommandCenterActions& actions);
    void reposition();
    void positionAtTopRight();
    void closeForDeactivation();
    bool isWithinGuard(const QDateTime& since) const;
    // None where the tray does not tell where the icon is.
    std::optional<bool> isPointerOnIcon() const;

    StateProvider m_state;
    AnchorProvider m_anchor;
    const Clock& m_clock;
    std::function<void()> m_willShow;
    std::function<bool()> m_composited;
    std::unique_ptr<CommandCenterPanel> m_panel;
    CommandCenterView* m_view = nullptr;
    QDateTime m_deactivationClosedAt;
    // When the last click on the icon opened the panel; none once it was shown another way.
    QDateTime m_openedByIconAt;
    bool m_hiding = false;
};

} // namespace forvale
