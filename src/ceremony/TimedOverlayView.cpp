#include "ceremony/TimedOverlayView.h"

#include "ceremony/CeremonyFades.h"
#include "platform/Clock.h"

#include <QPainter>

namespace forvale {

namespace {

// About one frame of a 60 Hz display.
constexpr int frameIntervalMs = 16;

} // namespace

TimedOverlayView::TimedOverlayView(
    const Clock& clock, QDateTime start, QColor accent, double duration, Paint paint, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_start(std::move(start))
    , m_accent(accent)
    , m_duration(duration)
    , m_paint(paint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TimedOverlayView::tick);
}

double TimedOverlayView::elapsed() const
{
    return static_cast<double>(m_start.msecsTo(m_clock.now())) / 1000.0;
}

void TimedOverlayView::tick()
{
    // One last frame after the end leaves the window clear.
    if (elapsed() >= m_duration)
        m_timer.stop();
    update();
}

void TimedOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_paint(painter, size(), elapsed(), m_accent);
}

void TimedOverlayView::showEvent(QShowEvent*)
{
    if (elapsed() < m_duration)
        m_timer.start();
}

void TimedOverlayView::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

CollapseRippleView::CollapseRippleView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent)
    : TimedOverlayView(clock, std::move(start), accent, CollapseRipple::duration, &CollapseRipple::paint, parent)
{
    setObjectName(QStringLiteral("collapseRipple"));
}

ReducedMotionFadeView::ReducedMotionFadeView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent)
    : TimedOverlayView(clock, std::move(start), accent, ReducedMotionFade::duration, &ReducedMotionFade::paint, parent)
{
    setObjectName(QStringLiteral("reducedMotionFade"));
}

} // namespace forvale
