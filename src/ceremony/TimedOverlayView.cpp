#include "ceremony/TimedOverlayView.h"

#include "ceremony/CeremonyFades.h"
#include "platform/Clock.h"
#include "platform/WindowFrames.h"

#include <QPainter>

#include <cstring>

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
    if (framesFit())
        present();
    else
        update();
}

bool TimedOverlayView::framesFit() const
{
    return m_frames && m_frames->size() == (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void TimedOverlayView::present()
{
    // The display has usually read the last frame by now; only then may its pixels be written again.
    m_frames->waitUntilRead();
    const QSize pixels = m_frames->size();
    QImage surface(m_frames->pixels(), pixels.width(), pixels.height(), m_frames->bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied);
    // Cleared as Qt clears a translucent window's surface before it paints.
    for (int y = 0; y < pixels.height(); ++y)
        std::memset(surface.scanLine(y), 0, static_cast<std::size_t>(pixels.width()) * 4);
    surface.setDevicePixelRatio(devicePixelRatioF());
    {
        QPainter painter(&surface);
        m_paint(painter, size(), elapsed(), m_accent);
    }
    m_frames->show({ QRect(QPoint(0, 0), pixels) });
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
    if (framesFit()) {
        // Up at once, the first frame right behind, ahead of Qt's show and its round trips.
        m_frames->mapWindow();
        present();
    }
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
