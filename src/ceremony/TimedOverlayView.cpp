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
    const Clock& clock, QDateTime start, QColor accent, double duration, Paint paint, Area area, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_start(std::move(start))
    , m_accent(accent)
    , m_duration(duration)
    , m_paint(paint)
    , m_area(area)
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

QRegion TimedOverlayView::areaAt(double t) const
{
    const QRect whole(QPoint(0, 0), (QSizeF(size()) * devicePixelRatioF()).toSize());
    return m_area ? m_area(size(), t, devicePixelRatioF()) : QRegion(whole);
}

void TimedOverlayView::tick()
{
    const double t = elapsed();
    // One last frame after the end leaves the window clear.
    if (t >= m_duration)
        m_timer.stop();
    // Only where the last frame drew and where this one draws.
    const QRegion changed = areaAt(m_frameTime) + areaAt(t);
    m_frameTime = t;
    if (framesFit()) {
        present(changed);
        return;
    }
    const double ratio = devicePixelRatioF();
    QRegion points;
    for (const QRect& rect : changed)
        points += QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio).toAlignedRect();
    update(points);
}

bool TimedOverlayView::framesFit() const
{
    return m_frames && m_frames->size() == (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void TimedOverlayView::present(const QRegion& pixels)
{
    const QRegion area = pixels.intersected(QRect(QPoint(0, 0), m_frames->size()));
    if (area.isEmpty())
        return;
    // The display has usually read the last frame by now; only then may its pixels be written again.
    m_frames->waitUntilRead();
    QImage surface(m_frames->pixels(), m_frames->size().width(), m_frames->size().height(), m_frames->bytesPerLine(),
        QImage::Format_ARGB32_Premultiplied);
    // Cleared as Qt clears a translucent window's surface before it paints; the drawing stays within the area.
    for (const QRect& rect : area) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memset(surface.scanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4, 0,
                static_cast<std::size_t>(rect.width()) * 4);
    }
    surface.setDevicePixelRatio(devicePixelRatioF());
    {
        QPainter painter(&surface);
        m_paint(painter, size(), m_frameTime, m_accent);
    }
    m_frames->show(QList<QRect>(area.begin(), area.end()));
}

void TimedOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_paint(painter, size(), m_frameTime, m_accent);
}

void TimedOverlayView::showEvent(QShowEvent*)
{
    m_frameTime = elapsed();
    if (m_frameTime < m_duration)
        m_timer.start();
    if (framesFit()) {
        // Up at once, the whole first frame right behind, ahead of Qt's show and its round trips.
        m_frames->mapWindow();
        present(QRect(QPoint(0, 0), m_frames->size()));
    }
}

void TimedOverlayView::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

CollapseRippleView::CollapseRippleView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent)
    : TimedOverlayView(clock, std::move(start), accent, CollapseRipple::duration, &CollapseRipple::paint,
        &CollapseRipple::area, parent)
{
    setObjectName(QStringLiteral("collapseRipple"));
}

ReducedMotionFadeView::ReducedMotionFadeView(const Clock& clock, QDateTime start, QColor accent, QWidget* parent)
    : TimedOverlayView(
        clock, std::move(start), accent, ReducedMotionFade::duration, &ReducedMotionFade::paint, nullptr, parent)
{
    setObjectName(QStringLiteral("reducedMotionFade"));
}

} // namespace forvale
