/*
 * Computes and draws a burst of dots as a pure function of time: dotBurstFrame turns seconds
 * elapsed into each dot's centre, size and colour, paintDotBurst draws that frame in a rectangle,
 * and the DotBurst widget repaints from a MotionClock timer while it is shown. The widget keeps
 * only its start time, so every paint recomputes the frame from the clock's current time.
 */
#include "wrapped/DotBurst.h"

#include "kit/Color.h"
#include "kit/Easing.h"
#include "kit/MotionClock.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace forvale {

QList<BurstDot> dotBurstFrame(const QSizeF& size, double elapsed, double duration, const QList<QColor>& colors)
{
    QList<BurstDot> dots;
    // The negated test also rejects a zero or NaN duration, which would leave the progress t
    // undefined.
    if (elapsed < 0 || elapsed > duration || colors.isEmpty() || !(duration > 0))
        return dots;
    const double t = std::min(elapsed / duration, 1.0);
    const double e = easeOutCubic(t);
    const double fadeIn = std::min(t / 0.15, 1.0);
    // Example: at t = 0.075 fadeIn is 0.5, at t = 0.85 fadeOut is 1 − 0.15 / 0.3 = 0.5, and in
    // between the opacity holds at 0.9.
    const double fadeOut = t < 0.7 ? 1.0 : std::max(0.0, 1 - (t - 0.7) / 0.3);
    const double opacity = 0.9 * fadeIn * fadeOut;
    dots.reserve(burstDotCount);
    for (int index = 0; index < burstDotCount; ++index) {
        const double i = index;
        // Distance, angle and radius depend on the index alone, so every burst has the same
        // layout: dot 0 gets distance 54, angle 0 and radius 1.8, and ends 54 right of centre.
        const double distance = 54 + 68 * std::abs(std::sin(78.233 * i));
        const double angle = 2 * std::numbers::pi * i / burstDotCount + 0.5 * 0.35 * std::sin(12.9898 * i);
        const double radius = 1.8 + 1.8 * std::abs(std::sin(3.7 * i));
        const double x = size.width() / 2 + e * distance * std::cos(angle);
        // The vertical spread is squashed to 0.6, and the whole burst sinks by up to 12 at the
        // end.
        const double y = size.height() / 2 + 12 * t * t + e * distance * std::sin(angle) * 0.6;
        dots.append({ QPointF(x, y), qreal(radius), withOpacity(colors[index % colors.size()], opacity) });
    }
    return dots;
}

void paintDotBurst(QPainter& painter, const QRectF& rect, double elapsed, double duration, const QList<QColor>& colors)
{
    const QList<BurstDot> dots = dotBurstFrame(rect.size(), elapsed, duration, colors);
    if (dots.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(rect.topLeft());
    for (const BurstDot& dot : dots) {
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    painter.restore();
}

DotBurst::DotBurst(double start, QList<QColor> colors, double duration, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_start(start)
    , m_colors(std::move(colors))
    , m_duration(duration)
    , m_clock(clock)
    , m_frames(clock.createTimer(this, [this] { frame(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

double DotBurst::elapsed() const
{
    return m_clock.now() - m_start;
}

bool DotBurst::isAnimating() const
{
    return m_frames->isActive();
}

void DotBurst::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A burst shown after its end starts no timer and paints nothing; one shown before its start
    // animates frames that are still empty.
    if (elapsed() <= m_duration)
        m_frames->start(MotionClock::frameInterval, true);
}

void DotBurst::hideEvent(QHideEvent* event)
{
    // Stopping on hide means a reshown burst resumes at the clock's current time, not where it
    // left off.
    m_frames->stop();
    QWidget::hideEvent(event);
}

void DotBurst::frame()
{
    // One more frame after the end, so the last drawn frame is the empty one.
    if (elapsed() > m_duration)
        m_frames->stop();
    update();
}

void DotBurst::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintDotBurst(painter, QRectF(rect()), elapsed(), m_duration, m_colors);
}

} // namespace forvale
