#include "panel/CommandCenterController.h"

#include "panel/CommandCenterPanel.h"
#include "panel/CommandCenterPlacement.h"
#include "panel/CommandCenterView.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>

#include <cmath>

namespace forvale {

namespace {

using CommandCenterPlacement::ScreenArea;

QList<ScreenArea> screenAreas()
{
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append({ QRectF(screen->geometry()), QRectF(screen->availableGeometry()) });
    return areas;
}

QScreen* primaryScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

QPoint toPixels(const QPointF& point)
{
    return { int(std::lround(point.x())), int(std::lround(point.y())) };
}

} // namespace

CommandCenterController::CommandCenterController(
    CommandCenterActions actions, StateProvider state, AnchorProvider anchor, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_anchor(std::move(anchor))
    , m_clock(clock)
    , m_panel(std::make_unique<CommandCenterPanel>())
{
    m_view = new CommandCenterView(bindActions(actions), m_panel.get());
    m_view->setLiveSecondsSource([provider = m_state]() -> qint64 { return provider ? provider().activeSeconds : 0; });
    if (m_state)
        m_view->setState(m_state());
    const QSize size = m_view->sizeHint();
    m_view->setGeometry(QRect(QPoint(0, 0), size));
    m_panel->resize(size);

    QPointer<CommandCenterController> self(this);
    m_panel->setOnCancel([self] {
        if (self)
            self->hide();
    });
    QPointer<CommandCenterView> view(m_view);
    m_panel->setOnReturn([view] {
        if (view)
            view->triggerPrimaryAction();
    });
    m_panel->setOnDeactivate([self] {
        if (self)
            self->closeForDeactivation();
    });
}

CommandCenterController::~CommandCenterController() = default;

CommandCenterActions CommandCenterController::bindActions(const CommandCenterActions& given)
{
    QPointer<CommandCenterController> self(this);
    const StateProvider state = m_state;
    const auto trackerState = [state] { return state ? state().tracker : CommandCenterState::Tracker::idle; };
    // A request that keeps the panel open shows its outcome at once, whether or not the model announces it.
    const auto refresh = [self] {
        if (self)
            self->stateChanged();
    };
    // Opening a window closes the panel first; the request itself runs even when the controller is gone.
    const auto closingFirst = [self](std::function<void()> open) {
        return [self, open = std::move(open)] {
            if (self)
                self->hide();
            invokeAction(open);
        };
    };

    CommandCenterActions bound;
    bound.toggleForvale = [self, trackerState, refresh, toggle = given.toggleForvale] {
        const auto before = trackerState();
        invokeAction(toggle);
        const auto after = trackerState();
        // A failed start or stop leaves the panel open so the header can show why.
        if (after != before) {
            if (self)
                self->hide();
        }
        refresh();
    };
    bound.selectSkill = [refresh, select = given.selectSkill](const QString& id) {
        invokeAction(select, id);
        refresh();
    };
    bound.addSkill = [refresh, add = given.addSkill](const QString& name, quint32 hexRGB) {
        const auto outcome = add ? add(name, hexRGB) : CommandCenterActions::SkillEdit::done;
        refresh();
        return outcome;
    };
    bound.updateSkill = [refresh, update = given.updateSkill](const QString& id, const QString& name, quint32 hexRGB) {
        const auto outcome = update ? update(id, name, hexRGB) : CommandCenterActions::SkillEdit::done;
        refresh();
        return outcome;
    };
    bound.deleteSkill = [refresh, remove = given.deleteSkill](const QString& id) {
        invokeAction(remove, id);
        refresh();
    };
    bound.backfill = [self, trackerState, refresh, backfill = given.backfill](int minutes) {
        const auto before = trackerState();
        invokeAction(backfill, minutes);
        const auto after = trackerState();
        // Only a backfill that started a session closes the panel; moving a running session's start back, or a
        // start that failed, leaves it open with the outcome in the header.
        if (before == CommandCenterState::Tracker::idle && after != CommandCenterState::Tracker::idle) {
            if (self)
                self->hide();
        }
        refresh();
    };
    bound.openDashboard = closingFirst(given.openDashboard);
    bound.openWrapped = [self, open = given.openWrapped](std::optional<WrappedPeriod> period) {
        if (self)
            self->hide();
        invokeAction(open, period);
    };
    bound.openNotes = closingFirst(given.openNotes);
    bound.openSettings = closingFirst(given.openSettings);
    bound.quit = given.quit;
    bound.replaceWithKeptNote = [refresh, replace = given.replaceWithKeptNote](quint64 key) {
        invokeAction(replace, key);
        refresh();
    };
    bound.letKeptNoteGo = [refresh, letGo = given.letKeptNoteGo](quint64 key) {
        invokeAction(letGo, key);
        refresh();
    };
    bound.relayout = [self] {
        if (self)
            self->relayout();
    };
    return bound;
}

void CommandCenterController::setWillShow(std::function<void()> willShow)
{
    m_willShow = std::move(willShow);
}

void CommandCenterController::setComposited(std::function<bool()> composited)
{
    m_composited = std::move(composited);
}

void CommandCenterController::toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    if (m_deactivationClosedAt.isValid()) {
        const bool sameClick = isWithinGuard(m_deactivationClosedAt);
        m_deactivationClosedAt = {};
        if (sameClick)
            return;
    }
    show();
    m_openedByIconAt = m_clock.now();
}

bool CommandCenterController::isWithinGuard(const QDateTime& since) const
{
    const qint64 elapsed = since.msecsTo(m_clock.now());
    return elapsed >= 0 && elapsed < reopenGuard.count();
}

std::optional<bool> CommandCenterController::isPointerOnIcon() const
{
    const QRect icon = m_anchor ? m_anchor() : QRect();
    if (icon.isEmpty())
        return std::nullopt;
    return icon.contains(QCursor::pos());
}

void CommandCenterController::show()
{
    m_deactivationClosedAt = {};
    m_openedByIconAt = {};
    if (m_willShow)
        m_willShow();
    stateChanged();
    // A compositing manager may have come or gone since the last opening.
    m_panel->setCutToCard(m_composited && !m_composited());
    // The content may have changed while the panel was hidden; take its size before placing it.
    const QSize size = m_view->sizeHint();
    m_view->setGeometry(QRect(QPoint(0, 0), size));
    m_panel->resize(size);
    reposition();
    // Each opening starts with no control focused, so Return starts or stops until Tab picks one.
    m_panel->setFocus(Qt::OtherFocusReason);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void CommandCenterController::hide()
{
    // Hiding the active panel takes its activation away there and then: that is no click elsewhere.
    const QScopedValueRollback hiding(m_hiding, true);
    m_panel->hide();
}

void CommandCenterController::iconMoved()
{
    hide();
    // A tray that ends may take the activation with it, closing the panel before this: that guards no click either.
    m_deactivationClosedAt = {};
}

bool CommandCenterController::isVisible() const
{
    return m_panel->isVisible();
}

void CommandCenterController::closeForDeactivation()
{
    if (m_hiding || !isVisible())
        return;
    // A context menu of the panel's own takes the activation for a moment; that is not a click elsewhere.
    if (QApplication::activePopupWidget())
        return;
    const std::optional<bool> onIcon = isPointerOnIcon();
    // The press on the icon that opened the panel may take its activation away a moment later (a tray or window
    // manager that moves the focus at a click, as on a desktop where no window was active yet): with the pointer
    // still on the icon that is the same click, not one elsewhere, and the panel takes the activation back.
    if (onIcon.value_or(false) && m_openedByIconAt.isValid() && isWithinGuard(m_openedByIconAt)) {
        m_panel->activateWindow();
        return;
    }
    hide();
    // Only a press on the icon is followed by the icon's own toggle. Where the tray tells where the icon is, the
    // pointer says whether it was one: the window manager taking the activation away, with the pointer elsewhere,
    // must not swallow the click on the icon that comes next.
    if (onIcon.value_or(true))
        m_deactivationClosedAt = m_clock.now();
}

void CommandCenterController::stateChanged()
{
    if (m_state)
        m_view->setState(m_state());
}

void CommandCenterController::reposition()
{
    const QSizeF size(m_panel->size());
    const QRect anchor = m_anchor ? m_anchor() : QRect();
    if (const auto origin = CommandCenterPlacement::anchoredOrigin(QRectF(anchor), screenAreas(), size)) {
        m_panel->move(toPixels(*origin));
        return;
    }
    positionAtTopRight();
}

void CommandCenterController::positionAtTopRight()
{
    const QScreen* screen = primaryScreen();
    if (!screen)
        return;
    const QPointF origin
        = CommandCenterPlacement::topRightOrigin(QRectF(screen->availableGeometry()), QSizeF(m_panel->size()));
    m_panel->move(toPixels(origin));
}

void CommandCenterController::relayout()
{
    const QSize content = m_view->sizeHint();
    if (content == m_panel->size())
        return;
    // Placed again from the icon, never from where the window system last said the panel is: a window manager
    // that has just framed the panel reports it at its frame's origin for a moment, and the panel would follow
    // that into the top-left corner. Under a tray at the top it grows downwards, above one at the bottom upwards.
    m_view->setGeometry(QRect(QPoint(0, 0), content));
    m_panel->resize(content);
    reposition();
}

} // namespace forvale
