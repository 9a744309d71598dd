#include "notch/NotchStatusController.h"

#include "kit/DevicePixels.h"
#include "kit/MotionClock.h"
#include "kit/ScreenChanges.h"
#include "notch/NotchCapsuleView.h"
#include "notch/SkillChipLayout.h"
#include "platform/Workspace.h"
#include "tracking/TrackerCore.h"

#include <QGuiApplication>
#include <QScreen>

namespace forvale {

NotchStatusController::NotchStatusController(Services services, QObject* parent)
    : AbstractNotchStatusController(parent)
    , m_services(std::move(services))
{
    m_repositionWork = m_services.clock.createTimer(this, [this] {
        if (m_capsule && m_lastArgs)
            present(*m_lastArgs);
    });
    m_idleAheadWork = m_services.clock.createTimer(this, [this] { prepareIdleAhead(); });
    onScreensChanged(this, [this] { screensChanged(); });
}

NotchStatusController::~NotchStatusController()
{
    m_repositionWork->stop();
    m_idleAheadWork->stop();
    delete m_capsule.data();
    delete m_idleAhead.view.data();
}

NotchStatusController::ScreenList NotchStatusController::currentScreens() const
{
    if (m_services.screens)
        return m_services.screens();
    ScreenList list;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen == QGuiApplication::primaryScreen())
            list.mainIndex = int(list.screens.size());
        list.screens.append(NotchScreen::of(*screen));
    }
    return list;
}

std::optional<NotchScreen> NotchStatusController::chooseScreen(const ScreenList& list)
{
    for (const NotchScreen& screen : list.screens)
        if (NotchMetrics::screenHasNotch(screen))
            return screen;
    if (list.mainIndex >= 0 && list.mainIndex < list.screens.size())
        return list.screens[list.mainIndex];
    if (!list.screens.isEmpty())
        return list.screens.constFirst();
    return std::nullopt;
}

QString NotchStatusController::toolTip(bool idlePrompt, qsizetype skillCount)
{
    if (idlePrompt)
        return QStringLiteral("Click a skill to start forvale");
    if (skillCount > 0)
        return QStringLiteral("Click a skill to switch. Click anywhere else to stop.");
    return QStringLiteral("Click to end the session");
}

void NotchStatusController::show(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash)
{
    present(PresentArgs { &tracker, skill, skills, false });
    if (flash && m_capsule)
        m_capsule->beginSessionFlash(sessionFlashHold);
    if (m_capsule)
        m_idleAheadWork->start(idleAheadDelay, false);
}

void NotchStatusController::showIdlePrompt(
    const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash)
{
    present(PresentArgs { &tracker, skill, skills, true });
    if (flash && m_capsule)
        m_capsule->beginSessionFlash(idleFlashHold);
}

void NotchStatusController::retag(const Skill& skill, bool flash)
{
    if (m_capsule)
        m_capsule->retag(skill, flash);
    if (m_lastArgs)
        m_lastArgs->skill = skill;
    // The idle card after this session shows the new skill: built again, later.
    if (m_idleAhead.view && m_idleAhead.args.skill != skill) {
        dropIdleAhead();
        m_idleAheadWork->start(idleAheadDelay, false);
    }
}

void NotchStatusController::hide()
{
    dismiss(true);
}

void NotchStatusController::flashSessionStart()
{
    if (m_capsule)
        m_capsule->beginSessionFlash(sessionFlashHold);
}

void NotchStatusController::flashIdleCard()
{
    if (m_capsule)
        m_capsule->beginSessionFlash(idleFlashHold);
}

NotchCapsuleView* NotchStatusController::capsule() const
{
    return m_capsule.data();
}

NotchCapsuleView* NotchStatusController::idleAhead() const
{
    return m_idleAhead.view.data();
}

bool NotchStatusController::isRebuildPending() const
{
    return m_repositionWork->isActive();
}

void NotchStatusController::screensChanged()
{
    // Built for the screens as they were; the next is built after the capsule's own rebuild.
    if (m_idleAhead.view) {
        dropIdleAhead();
        m_idleAheadWork->start(rebuildDelay + idleAheadDelay, false);
    }
    if (!m_capsule)
        return;
    m_repositionWork->start(rebuildDelay, false);
}

bool NotchStatusController::compositing() const
{
    return !m_services.workspace || m_services.workspace->hasCompositingManager();
}

void NotchStatusController::present(PresentArgs args)
{
    dismiss(false);
    const std::optional<NotchScreen> screen = chooseScreen(currentScreens());
    if (!screen)
        return;
    // The idle card after a stop was built ahead with its window, so that the stop only maps it.
    NotchCapsuleView* view = args.idlePrompt ? takeIdleAhead(args, *screen) : nullptr;
    if (!view)
        view = build(args, *screen);
    // The storage error may have come or gone since it was built.
    applyToolTip(*view, args.tracker.data(), args.idlePrompt, args.skills.size());
    view->show();

    m_capsule = view;
    m_lastArgs = std::move(args);
}

void NotchStatusController::applyToolTip(
    NotchCapsuleView& view, const TrackerCore* tracker, bool idlePrompt, qsizetype skillCount)
{
    // While nothing can be saved (a marker that cannot be written leaves the session without its crash
    // protection) the capsule's tool tip says so under its own words, for as long as the error stands.
    const std::optional<QString> error = tracker ? tracker->storageError() : std::nullopt;
    const QString text = toolTip(idlePrompt, skillCount);
    view.setToolTip(error ? text + QLatin1Char('\n') + *error : text);
}

NotchCapsuleView* NotchStatusController::build(const PresentArgs& args, const NotchScreen& screen)
{
    const bool showAddRow = args.idlePrompt && args.skills.size() < Skill::maxCount;
    std::optional<SkillChipLayout> layout;
    qreal extraHeight = 0;
    if (!args.skills.isEmpty()) {
        layout = SkillChipLayout::compute(args.skills, maxChipRowWidth);
        if (!layout->items.isEmpty())
            extraHeight = layout->size.height() + 14 + (showAddRow ? 45 : 0);
    }
    const NotchMetrics metrics(screen, extraHeight);

    NotchCapsuleView::Services services { m_services.clock, m_services.durationStyle, m_services.pointerLocation,
        compositing(), m_services.zoneWatch };
    if (const Workspace* workspace = m_services.workspace) {
        services.inputRegion = [workspace](QWidget& window, const QRegion& region) {
            // Not before the native window is made, with the flags it is shown with.
            if (!window.testAttribute(Qt::WA_WState_Created) || !window.isWindow())
                return false;
            const QRegion pixels = toDevicePixels(region, window.devicePixelRatioF());
            return workspace->setInputRegion(window.winId(), QList<QRect>(pixels.begin(), pixels.end()));
        };
    }
    auto* view = new NotchCapsuleView(
        services, metrics, args.tracker.data(), args.skill, args.idlePrompt, std::move(layout), showAddRow);
    // A window of its own over everything, which the window manager neither places, decorates, lists nor
    // activates, and which never takes the keyboard focus.
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAttribute(Qt::WA_AlwaysShowToolTips);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setFocusPolicy(Qt::NoFocus);
    view->setWindowTitle(QStringLiteral("forvale"));
    view->setGeometry(metrics.windowFrame(screen).toAlignedRect());
    // What the user asks of the capsule goes out as this controller's requests, by the kind of capsule; a capsule
    // fading out after `hide` still tells its clicks, as the model expects.
    if (args.idlePrompt) {
        view->setSkillEditable(true);
        connect(view, &NotchCapsuleView::tapped, this, &NotchStatusController::startRequested);
        connect(view, &NotchCapsuleView::skillPicked, this, &NotchStatusController::startWithSkillRequested);
        connect(view, &NotchCapsuleView::updateSkillRequested, this, &NotchStatusController::updateSkillRequested);
        connect(view, &NotchCapsuleView::deleteSkillRequested, this, &NotchStatusController::deleteSkillRequested);
        connect(view, &NotchCapsuleView::addSkillRequested, this, &NotchStatusController::addSkillRequested);
    } else {
        connect(view, &NotchCapsuleView::tapped, this, &NotchStatusController::stopRequested);
        connect(view, &NotchCapsuleView::skillPicked, this, &NotchStatusController::skillPicked);
    }
    applyToolTip(*view, args.tracker.data(), args.idlePrompt, args.skills.size());
    if (args.tracker) {
        connect(args.tracker.data(), &TrackerCore::storageErrorChanged, view,
            [view, tracker = args.tracker, idlePrompt = args.idlePrompt, count = args.skills.size()] {
                applyToolTip(*view, tracker.data(), idlePrompt, count);
            });
    }
    return view;
}

void NotchStatusController::prepareIdleAhead()
{
    // Only while a session's capsule is up: its stop brings the idle card back.
    if (!m_capsule || !m_lastArgs || m_lastArgs->idlePrompt)
        return;
    const std::optional<NotchScreen> screen = chooseScreen(currentScreens());
    if (!screen)
        return;
    PresentArgs args { m_lastArgs->tracker, m_lastArgs->skill, m_lastArgs->skills, true };
    if (idleAheadFits(args, *screen))
        return;
    dropIdleAhead();
    NotchCapsuleView* view = build(args, *screen);
    view->makeWindowAhead();
    m_idleAhead = IdleAhead { view, std::move(args), *screen, compositing() };
}

NotchCapsuleView* NotchStatusController::takeIdleAhead(const PresentArgs& args, const NotchScreen& screen)
{
    const bool fits = idleAheadFits(args, screen);
    IdleAhead ahead = std::exchange(m_idleAhead, IdleAhead {});
    if (fits)
        return ahead.view.data();
    delete ahead.view.data();
    return nullptr;
}

bool NotchStatusController::idleAheadFits(const PresentArgs& args, const NotchScreen& screen) const
{
    // The tracker, the skills and the screen make the card what it is; a compositing manager that came or went
    // would want the other surface.
    return m_idleAhead.view && m_idleAhead.args.tracker == args.tracker && m_idleAhead.args.skill == args.skill
        && m_idleAhead.args.skills == args.skills && m_idleAhead.screen == screen
        && m_idleAhead.compositing == compositing();
}

void NotchStatusController::dropIdleAhead()
{
    delete std::exchange(m_idleAhead, IdleAhead {}).view.data();
}

void NotchStatusController::dismiss(bool animated)
{
    m_lastArgs.reset();
    m_repositionWork->stop();
    NotchCapsuleView* view = std::exchange(m_capsule, nullptr);
    if (!view)
        return;
    const QPointer<NotchCapsuleView> going(view);
    const auto takeDown = [going] {
        if (!going)
            return;
        going->hide();
        going->deleteLater();
    };
    if (!animated)
        takeDown();
    else
        view->animateOut(takeDown);
}

} // namespace forvale
