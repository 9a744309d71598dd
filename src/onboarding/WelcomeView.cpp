#include "onboarding/WelcomeView.h"

#include "kit/DarkUI.h"
#include "kit/MotionClock.h"
#include "kit/PlainLabel.h"
#include "kit/Spring.h"
#include "kit/Surfaces.h"
#include "kit/WrappedFonts.h"
#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeKeyboard.h"
#include "onboarding/WelcomeText.h"
#include "tracking/TrackerCore.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace forvale {
namespace {

// How far a step's column slides while it arrives and while it leaves.
constexpr qreal arrivingOffset = 26;
constexpr qreal leavingOffset = 14;

// What the column draws, on nothing: a plain grab would fill the window's background colour behind it, a box over
// the glass (unless the column is still fading in, when its effect draws it without one).
QPixmap leavingPicture(QWidget& column)
{
    const qreal ratio = column.devicePixelRatioF();
    QPixmap picture(column.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    column.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void setOpacity(QWidget* widget, qreal opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::clamp<qreal>(opacity, 0, 1));
}

} // namespace

WelcomeView::WelcomeView(WelcomeServices services, WelcomeModel model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(std::move(model))
    , m_onClose(std::move(onClose))
    , m_newCategoryHex(Skill::palette()[5])
{
    setObjectName(QStringLiteral("welcomeView"));
    setFixedSize(contentWidth, contentHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(0);
    m_stepDots = new WelcomeStepDots(m_step, this);
    outer->addWidget(m_stepDots);
    outer->addSpacing(16);
    m_stepArea = new QWidget(this);
    m_stepArea->setObjectName(QStringLiteral("stepArea"));
    m_stepArea->installEventFilter(this);
    outer->addWidget(m_stepArea, 1);
    // Over the steps, so its ring is drawn above whatever control it rings.
    m_keyboard = new WelcomeKeyboard(*this);

    m_transition = new QVariantAnimation(this);
    Spring::fromResponse(0.35, 0.85).apply(*m_transition);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this] { placeColumns(); });
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        dropLeaving();
        placeColumns();
    });

    showColumn(buildColumn(m_step), false);
    stepAppeared(m_step);

    // The tracker's state now, then every change. A session already running now was started before the welcome.
    m_lastTrackerState = m_services.tracker.state();
    connect(&m_services.tracker, &TrackerCore::stateChanged, this,
        [this] { trackerStateChanged(m_services.tracker.state()); });
    trackerStateChanged(m_services.tracker.state());

    // The view is put in its window after it is built.
    QTimer::singleShot(0, this, [this] { captureHostWindow(); });
}

WelcomeView::~WelcomeView()
{
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
}

// ---- Chrome

QFont WelcomeView::heroFont(qreal size)
{
    return WrappedFonts::hero(size);
}

QLabel* WelcomeView::title(const QString& text)
{
    QLabel* label = plainLabel(text, heroFont(30), DarkUI::white(1));
    label->setObjectName(QStringLiteral("stepTitle"));
    label->setWordWrap(true);
    label->setAccessibleName(text);
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

QLabel* WelcomeView::subtitle(const QString& text)
{
    QLabel* label = plainLabel(text, DarkUI::font(14.5, QFont::Medium), DarkUI::white(0.75));
    label->setObjectName(QStringLiteral("stepSubtitle"));
    label->setWordWrap(true);
    return label;
}

QWidget* WelcomeView::quietButtonCentered(const QString& text, std::function<void()> action)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new WelcomeQuietButton(text, row);
    button->setObjectName(QStringLiteral("quietCentered"));
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    layout->addStretch(1);
    layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

WelcomePrimaryButton* WelcomeView::makePrimary(const QString& text, bool enabled, std::function<void()> action)
{
    auto* button = new WelcomePrimaryButton(text);
    button->setObjectName(QStringLiteral("primaryButton"));
    button->setEnabled(enabled);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    m_primary = button;
    return button;
}

QWidget* WelcomeView::footer(bool withPrimary, const QString& primaryText, bool enabled, std::function<void()> action)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("footerRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* skip = new WelcomeQuietButton(QStringLiteral("skip the welcome"), row);
    skip->setObjectName(QStringLiteral("skipButton"));
    const QPointer<WelcomeView> self(this);
    connect(skip, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->finish();
    });
    layout->addWidget(skip, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (withPrimary) {
        layout->addSpacing(8);
        layout->addWidget(makePrimary(primaryText, enabled, std::move(action)), 0, Qt::AlignVCenter);
    }
    return row;
}

// ---- Flow

void WelcomeView::setStep(int step)
{
    if (step == m_step || m_isGone)
        return;
    const int left = m_step;
    m_step = step;
    stepDisappeared(left);
    m_stepDots->setStep(std::min(step, lastStep));
    showColumn(buildColumn(step), true);
    stepAppeared(step);
}

void WelcomeView::stepAppeared(int step)
{
    // Up to the practice step, a session started (by the hot key, say) is practice: it never reaches the log.
    if (step <= 2 && m_model.beginPracticeSession)
        m_model.beginPracticeSession();
    if (step == 6) {
        // Steady under Reduce Motion; the mock pulses between its two looks otherwise.
        m_brickGlow = true;
        if (m_menuBarMock)
            m_menuBarMock->setGlowing(true);
        if (m_model.highlightStatusItem)
            m_model.highlightStatusItem(true);
    }
}

void WelcomeView::stepDisappeared(int step)
{
    if (step == 2 && m_model.endPracticeStep)
        m_model.endPracticeStep();
    if (step == 6) {
        m_brickGlow = false;
        if (m_menuBarMock)
            m_menuBarMock->setGlowing(false);
        if (m_model.highlightStatusItem)
            m_model.highlightStatusItem(false);
    }
}

void WelcomeView::trackerStateChanged(TrackerState state)
{
    if (m_isGone)
        return;
    const bool started = m_lastTrackerState == TrackerState::idle && state != TrackerState::idle;
    const bool stopped = m_lastTrackerState != TrackerState::idle && state == TrackerState::idle;
    m_lastTrackerState = state;
    if (state == TrackerState::idle)
        m_practiceRunning = false;
    // The next start before the practice step is practice too.
    if (stopped && m_step <= 2 && m_model.beginPracticeSession)
        m_model.beginPracticeSession();
    // Started on the first steps: the practice session, discarded if the window closes while it runs.
    if (m_step < 2 && started)
        m_practiceRunning = true;
    if (m_step == 2 && state != TrackerState::idle) {
        m_practiceRunning = true;
        setStep(3);
        bowOutForCeremony();
        return;
    }
    if (m_step == 3 && state == TrackerState::idle && !m_waitingForStopCard) {
        m_waitingForStopCard = true;
        if (m_hostWindow)
            m_hostWindow->hide();
    }
}

void WelcomeView::stopSummaryResolved()
{
    if (m_isGone || !m_waitingForStopCard)
        return;
    m_waitingForStopCard = false;
    setStep(4);
    showHostWindow();
}

void WelcomeView::bowOutForCeremony()
{
    if (!m_hostWindow)
        return;
    // No ceremony covers the screen (switched off, Reduce Motion, or no compositing manager to draw it): the window
    // stays.
    if (!m_model.ceremonyPlays || !m_model.ceremonyPlays())
        return;
    m_hostWindow->hide();
    if (m_returnCheck)
        m_returnCheck->stop();
    m_returnCheck = m_services.motion.after(this, ceremonyReturnSeconds, [this] { returnAfterCeremony(); });
}

void WelcomeView::returnAfterCeremony()
{
    if (m_isGone || !m_model.needsWelcome || !m_model.needsWelcome())
        return;
    // The practice session has stopped already: the stop card's close brings the window back.
    if (m_waitingForStopCard)
        return;
    if (m_services.tracker.state() == TrackerState::idle && m_step < 3)
        return;
    showHostWindow();
}

bool WelcomeView::isReturnCheckPending() const
{
    return m_returnCheck && m_returnCheck->isActive();
}

void WelcomeView::showHostWindow()
{
    if (!m_hostWindow)
        return;
    m_hostWindow->show();
    m_hostWindow->raise();
    m_hostWindow->activateWindow();
}

void WelcomeView::captureHostWindow()
{
    QWidget* host = window();
    if (host == this || host == m_hostWindow)
        return;
    if (m_hostWindow)
        m_hostWindow->removeEventFilter(this);
    m_hostWindow = host;
    host->installEventFilter(this);
}

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    captureHostWindow();
}

bool WelcomeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hostWindow && event->type() == QEvent::Close)
        disappear();
    // Back in front (after the ceremony, or the stop card) with no control aimed at: the keyboard is the window's,
    // so Tab starts at the step's first control.
    if (watched == m_hostWindow && event->type() == QEvent::WindowActivate) {
        const QWidget* focused = m_hostWindow->focusWidget();
        if (!focused || !focused->isVisible() || !focused->isEnabled())
            setFocus(Qt::ActiveWindowFocusReason);
    }
    if (watched == m_stepArea && event->type() == QEvent::Resize)
        placeColumns();
    return QWidget::eventFilter(watched, event);
}

void WelcomeView::disappear()
{
    if (m_isGone)
        return;
    m_isGone = true;
    // Nothing brings a closed window back.
    if (m_returnCheck)
        m_returnCheck->stop();
    if (m_renameDialog)
        m_renameDialog->reject();
    if (m_model.markWelcomeDone)
        m_model.markWelcomeDone();
    if (m_model.highlightStatusItem)
        m_model.highlightStatusItem(false);
    m_brickGlow = false;
    if (m_menuBarMock)
        m_menuBarMock->setGlowing(false);
    if (m_practiceRunning && m_model.discardPracticeSession)
        m_model.discardPracticeSession();
}

void WelcomeView::finish()
{
    if (m_model.markWelcomeDone)
        m_model.markWelcomeDone();
    // A copy: closing may destroy this view later in the same turn.
    if (const auto close = m_onClose)
        close();
}

void WelcomeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_primary && m_primary->isEnabled() && m_primary->isVisible())
            m_primary->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WelcomeView::focusNextPrevChild(bool next)
{
    if (!m_column)
        return QWidget::focusNextPrevChild(next);
    m_keyboard->moveFocus(*m_column, next);
    return true;
}

// ---- Columns and the switch between them

void WelcomeView::showColumn(QWidget* column, bool animated)
{
    m_transition->stop();
    dropLeaving();
    // The keyboard goes back to the window with the step it was in: the next Tab starts at the new step's first
    // control (a step may take it for a field of its own).
    // The window's own record counts, also while it is hidden (the practice steps) and no widget has the keyboard.
    if (QWidget* focused = window()->focusWidget(); focused && isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    if (m_column) {
        // The step that leaves slides away as a picture: its cards stop their motion now, and nothing in it can
        // be clicked any more.
        if (animated) {
            auto* still = new QLabel(m_stepArea);
            still->setPixmap(leavingPicture(*m_column));
            still->setGeometry(m_column->geometry());
            still->setAttribute(Qt::WA_TransparentForMouseEvents);
            still->show();
            m_leaving = still;
        }
        m_column->hide();
        m_column->deleteLater();
    }
    m_column = column;
    column->setParent(m_stepArea);
    column->show();
    if (animated)
        m_transition->start();
    placeColumns();
}

void WelcomeView::dropLeaving()
{
    // Out of sight at once: it is deleted only when the event loop next runs.
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    m_leaving = nullptr;
}

void WelcomeView::placeColumns()
{
    const QRect area(QPoint(0, 0), m_stepArea->size());
    const bool running = m_transition->state() == QAbstractAnimation::Running;
    const qreal t = running ? m_transition->currentValue().toDouble() : 1.0;
    if (m_column) {
        m_column->setGeometry(area.translated(static_cast<int>(std::round(arrivingOffset * (1 - t))), 0));
        setOpacity(m_column, t);
        if (!running)
            m_column->setGraphicsEffect(nullptr);
    }
    if (m_leaving) {
        m_leaving->setGeometry(area.translated(static_cast<int>(std::round(-leavingOffset * t)), 0));
        setOpacity(m_leaving, 1 - t);
    }
}

void WelcomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumns();
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDarkWindowGlass(painter, QRectF(rect()));
}

QWidget* WelcomeView::buildColumn(int step)
{
    m_primary = nullptr;
    switch (step) {
    case 0:
        return pickStep();
    case 1:
        return modesStep();
    case 2:
        return pressStep();
    case 3:
        return stopStep();
    case 4:
        return successStep();
    case 5:
        return notchStep();
    case 6:
        return dashboardStep();
    case 7:
        return brickStep();
    case 8:
        return wrappedStep();
    default:
        return doneStep();
    }
}

QString WelcomeView::projectLabel() const
{
    QString typed = WelcomeText::trimmed(m_productName);
    if (!typed.isEmpty())
        return typed;
    if (m_model.projectName) {
        if (const std::optional<QString> stored = m_model.projectName())
            return *stored;
    }
    return QStringLiteral("your work");
}

} // namespace forvale
