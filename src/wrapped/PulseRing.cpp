#include "wrapped/PulseRing.h"

#include "kit/Color.h"
#include "kit/Easing.h"
#include "kit/MotionClock.h"
#include "kit/Shapes.h"

#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr int ringImageSteps = 64;

} // namespace

PulseRingLook pulseRingLook(double seconds)
{
    const double running = seconds - pulseRingDelay;
    if (running < 0)
        return {};
    const double cycle = std::fmod(running, pulseRingPeriod) / pulseRingPeriod;
    static const QEasingCurve easing = standardEaseOut();
    const qreal eased = qreal(easing.valueForProgress(qreal(cycle)));
    return { 1 + (pulseRingGrowth - 1) * eased, 0.75 * (1 - eased) };
}

double pulseRingFrameIntervalAfter(double seconds)
{
    const double running = seconds - pulseRingDelay;
    if (running < 0)
        return pulseRingFrameInterval;
    const double cycle = std::fmod(running, pulseRingPeriod);
    const bool fast
        = cycle < pulseRingFastPart * pulseRingPeriod || cycle + pulseRingSlowFrameInterval >= pulseRingPeriod;
    return fast ? pulseRingFrameInterval : pulseRingSlowFrameInterval;
}

void paintPulseRing(QPainter& painter, const QRectF& frame, const QColor& color, const PulseRingLook& look)
{
    if (look.opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    painter.scale(look.scale, look.scale);
    painter.translate(-frame.center());
    strokePath(painter, innerStrokeEllipse(frame, 1.5), withOpacity(color, look.opacity), 1.5);
    painter.restore();
}

PulseRing::PulseRing(const QColor& color, qreal ringSize, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_ringSize(ringSize)
    , m_clock(clock)
    , m_frames(clock.createFrameTimer(this, [this] { frame(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

PulseRingLook PulseRing::look() const
{
    return m_pulsing ? pulseRingLook(m_clock.now() - m_shownAt) : PulseRingLook();
}

QRectF PulseRing::ringFrame() const
{
    const QPointF centre = QRectF(rect()).center();
    return QRectF(centre.x() - m_ringSize / 2, centre.y() - m_ringSize / 2, m_ringSize, m_ringSize);
}

int PulseRing::sideFor(qreal ringSize)
{
    return int(std::ceil(ringSize * pulseRingGrowth)) + 2;
}

QSize PulseRing::sizeHint() const
{
    return QSize(sideFor(m_ringSize), sideFor(m_ringSize));
}

void PulseRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pulsing) {
        if (m_clock.reduceMotion())
            return;
        m_pulsing = true;
        m_shownAt = m_clock.now();
    }
    // The pulse repeats for as long as the ring is on screen; frames start once the first swell begins.
    const double untilSwell = std::max(0.0, m_shownAt + pulseRingDelay - m_clock.now());
    if (untilSwell <= 0) {
        followSwell();
        return;
    }
    m_clock.after(this, untilSwell, [this] {
        if (isVisible() && !m_frames->isActive())
            followSwell();
    });
}

void PulseRing::frame()
{
    update();
    followSwell();
}

void PulseRing::followSwell()
{
    const double interval = pulseRingFrameIntervalAfter(m_clock.now() - m_shownAt);
    if (!m_frames->isActive() || interval != m_frameInterval) {
        m_frameInterval = interval;
        m_frames->start(interval, true);
    }
}

void PulseRing::hideEvent(QHideEvent* event)
{
    m_frames->stop();
    QWidget::hideEvent(event);
}

// The raster engine spreads an antialiased stroke over Qt's pooled threads once it makes more than some hundred
// spans, as the swollen ring does: drawn afresh at each of its 20 frames a second, it woke every pooled thread each
// time. Its images, one per 64th of the swell (a tenth of a pixel of its radius at most), are drawn once and copied
// after; a copy that small stays on this thread.
const QPixmap& PulseRing::ringImage(qreal scale, qreal ratio)
{
    if (ratio != m_ringImagesRatio) {
        m_ringImages.clear();
        m_ringImagesRatio = ratio;
    }
    const int step = int(std::lround((scale - 1) / (pulseRingGrowth - 1) * ringImageSteps));
    auto kept = m_ringImages.find(step);
    if (kept == m_ringImages.end()) {
        QPixmap image((QSizeF(size()) * ratio).toSize());
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const qreal drawn = 1 + (pulseRingGrowth - 1) * step / ringImageSteps;
        paintPulseRing(painter, ringFrame(), m_color, { drawn, 1 });
        painter.end();
        kept = m_ringImages.insert(step, image);
    }
    return *kept;
}

void PulseRing::resizeEvent(QResizeEvent* event)
{
    m_ringImages.clear();
    QWidget::resizeEvent(event);
}

void PulseRing::paintEvent(QPaintEvent*)
{
    const PulseRingLook now = look();
    if (now.opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(now.opacity);
    painter.drawPixmap(QPointF(0, 0), ringImage(now.scale, devicePixelRatioF()));
}

} // namespace forvale
