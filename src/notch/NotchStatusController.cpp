#include "notch/NotchStatusController.h"

#include "kit/DevicePixels.h"
#include "kit/MotionClock.h"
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
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            screensChanged();
        });
        connect(application, &QGuiApplication::screenRemoved, this, [this] { screensChanged(); });
        connect(application, &QGuiApplication::primaryScreenChanged, this, [this] { screensChanged(); });
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

NotchStatusController::~NotchStatusController()
{
    m_repositionWork->stop();
    delete m_capsule.data();
}

void NotchStatusController::watchScreen(QObject* screen)
{
    if (auto* watched = qobject_cast<QScreen*>(screen))
        connect(watched, &QScreen::geometryChanged, this, [this] { screensChanged(); });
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

bool NotchStatusController::isRebuildPending() const
{
    return m_repositionWork->isActive();
}

void NotchStatusController::screensChanged()
{
    if (!m_capsule)
        return;
    m_repositionWork->start(rebuildDelay, false);
}

void NotchStatusController::present(PresentArgs args)
{
    dismiss(false);
    const std::optional<NotchScreen> screen = chooseScreen(currentScreens());
    if (!screen)
        return;
    const bool showAddRow = args.idlePrompt && args.skills.size() < Skill::maxCount;
    std::optional<SkillChipLayout> layout;
    qreal extraHeight = 0;
    if (!args.skills.isEmpty()) {
        layout = SkillChipLayout::compute(args.skills, maxChipRowWidth);
        if (!layout->items.isEmpty())
            extraHeight = layout->size.height() + 14 + (showAddRow ? 45 : 0);
    }
    const NotchMetrics metrics(*screen, extraHeight);

    NotchCapsuleView::Services services { m_services.clock, m_services.durationStyle, m_services.pointerLocation,
        !m_services.workspace || m_services.workspace->hasCompositingManager(), m_services.zoneWatch };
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
    view->setGeometry(metrics.windowFrame(*screen).toAlignedRect());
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
    // While nothing can be saved (a marker that cannot be written leaves the session without its crash
    // protection) the capsule's tool tip says so under its own words, for as long as the error stands.
    const auto showToolTip = [view, tracker = args.tracker, idlePrompt = args.idlePrompt, count = args.skills.size()] {
        const std::optional<QString> error = tracker ? tracker->storageError() : std::nullopt;
        const QString text = toolTip(idlePrompt, count);
        view->setToolTip(error ? text + QLatin1Char('\n') + *error : text);
    };
    showToolTip();
    if (args.tracker)
        connect(args.tracker.data(), &TrackerCore::storageErrorChanged, view, showToolTip);
    view->show();

    m_capsule = view;
    m_lastArgs = std::move(args);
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
