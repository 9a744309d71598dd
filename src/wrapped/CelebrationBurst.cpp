#include "wrapped/CelebrationBurst.h"

#include "kit/MotionClock.h"
#include "wrapped/DotBurst.h"

#include <QPainter>

namespace forvale {

CelebrationBurst::CelebrationBurst(QList<QColor> colors, double delay, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_delay(delay)
    , m_clock(clock)
    , m_frames(clock.createTimer(this, [this] { update(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(burstWidth, burstHeight);
}

void CelebrationBurst::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_scheduled || m_clock.reduceMotion())
        return;
    m_scheduled = true;
    m_clock.after(this, m_delay, [this] {
        if (!m_torn)
            begin();
    });
}

void CelebrationBurst::hideEvent(QHideEvent* event)
{
    m_torn = true;
    QWidget::hideEvent(event);
}

void CelebrationBurst::begin()
{
    m_start = m_clock.now();
    m_frames->start(MotionClock::frameInterval, true);
    m_clock.after(this, playTime, [this] { finish(); });
    update();
}

void CelebrationBurst::finish()
{
    m_done = true;
    m_frames->stop();
    update();
}

void CelebrationBurst::paintEvent(QPaintEvent*)
{
    if (!isPlaying())
        return;
    QPainter painter(this);
    const QRectF frame((width() - burstWidth) / 2.0, (height() - burstHeight) / 2.0, burstWidth, burstHeight);
    paintDotBurst(painter, frame, m_clock.now() - *m_start, burstDuration, m_colors);
}

} // namespace forvale
