#include "wrapped/AmbientDotField.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Easing.h"
#include "kit/MotionClock.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

double frac(double x)
{
    return x - std::floor(x);
}

QColor groupColor(int group)
{
    switch (group) {
    case 1:
        return DarkUI::accent();
    case 2:
        return DarkUI::danger();
    default:
        return QColor(Qt::white);
    }
}

void fillCircle(QPainter& painter, const QPointF& centre, double radius, const QColor& color)
{
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// The star's line falls 0.22 per unit travelled; a step along it is this much on x.
constexpr double slope = 0.22;
constexpr double lineLength = 1.0239140588936164; // √(1 + 0.22²)

} // namespace

const QList<AmbientDotField::Dot>& AmbientDotField::dots()
{
    static const QList<Dot> table = [] {
        QList<Dot> dots;
        for (int i = 0; i < dotCount; ++i) {
            const double d = i;
            const int group = (i % 10 == 7 || i % 10 == 8) ? 1 : (i % 10 == 9 ? 2 : 0);
            dots.append({ frac(d * 0.754877666) * 0.94 + 0.03, frac(d * 0.569840296) * 0.94 + 0.03,
                frac(d * 0.318309) * 3.0 + 2.0, frac(d * 0.912931) * 2.5 + 1.5, frac(d * 0.437) * 0.12 + 0.08, d * 0.61,
                frac(d * 0.271) * 0.5 + 1.0, group });
        }
        return dots;
    }();
    return table;
}

QPointF AmbientDotField::position(const Dot& dot, const QSizeF& size, double t)
{
    return QPointF(size.width() * dot.baseX + dot.ampX * std::sin(dot.phase + 2 * dot.speed * t),
        size.height() * dot.baseY + dot.ampY * std::cos(1.6 * dot.speed * t + 1.3 * dot.phase));
}

double AmbientDotField::alpha(const Dot& dot, double t)
{
    const double twinkle = 0.5 + 0.5 * std::sin(0.8 * t + 2.1 * dot.phase);
    switch (dot.group) {
    case 1:
        return 0.24 + 0.2 * twinkle;
    case 2:
        return 0.2 + 0.18 * twinkle;
    default:
        return 0.14 + 0.16 * twinkle;
    }
}

std::optional<AmbientDotField::Star> AmbientDotField::shootingStar(const QSizeF& size, double t)
{
    const double k = std::floor(t / 8);
    const double local = t - 8 * k;
    if (!(local < 1.1) || !(frac(k * 0.318309) > 0.42))
        return std::nullopt;
    const double p = local / 1.1;
    const double eased = easeOutCubic(p);
    const double alpha = std::min(p / 0.15, 1.0) * (p < 0.7 ? 1.0 : std::max(0.0, 1 - (p - 0.7) / 0.3));
    const double x = (size.width() + 240) * eased - 120;
    const double y = size.height() * (0.08 + 0.38 * frac(k * 0.754877666)) + slope * (x + 120);
    return Star { QPointF(x, y), alpha };
}

void AmbientDotField::drawShootingStar(QPainter& painter, const QSizeF& size, double t)
{
    const std::optional<Star> star = shootingStar(size, t);
    if (!star)
        return;
    for (int j = 0; j < 12; ++j) {
        const double s = 1 - j / 12.0;
        const double back = 7.5 * j / lineLength;
        const QPointF centre(star->head.x() - back, star->head.y() - slope * back);
        fillCircle(painter, centre, 1.6 * s, DarkUI::white(0.9 * star->alpha * s));
    }
    fillCircle(painter, star->head, 4, withOpacity(DarkUI::accent(), 0.35 * star->alpha));
}

void AmbientDotField::paintField(QPainter& painter, const QSizeF& size, double t, bool withStar, Clip clip)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Under a clip of its own box, which holds all it draws: drawn under the repaint's clip of many rectangles (one
    // a dot), the raster engine first lays that clip out as runs of pixels, in memory the size of its height times
    // its rectangles (most of a megabyte here, fresh from the system at every frame); under a rectangle it draws
    // straight. The pixels are the same.
    const auto within = [&](const QRectF& box, const auto& draw) {
        if (clip == Clip::whole) {
            draw();
            return;
        }
        painter.save();
        painter.setClipRect(box.toAlignedRect(), Qt::IntersectClip);
        draw();
        painter.restore();
    };
    for (const Dot& dot : dots()) {
        const QPointF centre = position(dot, size, t);
        const double a = alpha(dot, t);
        const QColor color = groupColor(dot.group);
        const double radius = dot.group != 0 ? 3 * dot.radius : dot.radius;
        within(box(centre, radius), [&] {
            if (dot.group != 0)
                fillCircle(painter, centre, 3 * dot.radius, withOpacity(color, a * 0.2));
            fillCircle(painter, centre, dot.radius, withOpacity(color, a));
        });
    }
    if (withStar) {
        if (const std::optional<QRectF> bounds = starBounds(size, t))
            within(*bounds, [&] { drawShootingStar(painter, size, t); });
    }
    painter.restore();
}

QRectF AmbientDotField::box(const QPointF& centre, double radius)
{
    // A pixel more on each side for the antialiased edge.
    const double reach = radius + 1;
    return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
}

std::optional<QRectF> AmbientDotField::starBounds(const QSizeF& size, double t)
{
    const std::optional<Star> star = shootingStar(size, t);
    if (!star)
        return std::nullopt;
    // The head's glow and the tail's twelve steps behind it.
    const double back = 7.5 * 11 / lineLength;
    const QPointF tail(star->head.x() - back, star->head.y() - slope * back);
    return QRectF(tail, star->head).normalized().adjusted(-5, -5, 5, 5);
}

AmbientDotField::AmbientDotField(MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_frames(clock.createFrameTimer(this, [this] { frame(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool AmbientDotField::isAnimating() const
{
    return m_frames->isActive();
}

void AmbientDotField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_still = m_clock.reduceMotion();
    m_windowActive = isActiveWindow();
    // The field comes on screen at the clock's moment, even in a window that is not active yet.
    if (!m_still)
        m_frameTime = m_clock.now();
    follow();
}

void AmbientDotField::hideEvent(QHideEvent* event)
{
    m_frames->stop();
    QWidget::hideEvent(event);
}

bool AmbientDotField::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        // The window passes its activation on to every widget in it.
        m_windowActive = event->type() == QEvent::WindowActivate;
        const bool handled = QWidget::event(event);
        follow();
        return handled;
    }
    return QWidget::event(event);
}

void AmbientDotField::follow()
{
    if (m_still) {
        m_frames->stop();
        m_frameTime = 0;
        update();
        return;
    }
    if (isVisible() && m_windowActive) {
        frame();
    } else {
        // Frozen on the last frame drawn.
        m_frames->stop();
    }
}

void AmbientDotField::frame()
{
    const double previous = m_frameTime;
    m_frameTime = m_clock.now();
    // Only where something moved: the glass, the cards and the texts elsewhere stay as they are on screen.
    const bool withStar = !m_clock.reduceMotion();
    update(changedRegion(QSizeF(size()), previous, m_frameTime, withStar));
    const double interval = frameIntervalAfter(QSizeF(size()), m_frameTime, withStar);
    if (!m_frames->isActive() || interval != m_frameInterval) {
        m_frameInterval = interval;
        m_frames->start(interval, true);
    }
}

double AmbientDotField::frameIntervalAfter(const QSizeF& size, double t, bool withStar)
{
    // A star that starts before the next slow frame would be would enter late.
    if (withStar && (shootingStar(size, t) || shootingStar(size, t + driftFrameInterval)))
        return frameInterval;
    return driftFrameInterval;
}

QRegion AmbientDotField::changedRegion(const QSizeF& size, double from, double to, bool withStar)
{
    QRegion region;
    for (const Dot& dot : dots()) {
        const double radius = dot.group != 0 ? 3 * dot.radius : dot.radius;
        const QPointF a = position(dot, size, from);
        const QPointF b = position(dot, size, to);
        // A dot moves a fraction of a pixel a frame: one box holds both places.
        const QPointF centre = (a + b) / 2;
        region += box(centre, radius + std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())) / 2).toAlignedRect();
    }
    if (withStar) {
        for (const double t : { from, to }) {
            if (const std::optional<QRectF> bounds = starBounds(size, t))
                region += bounds->toAlignedRect();
        }
    }
    return region;
}

void AmbientDotField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Reduce Motion is asked again while drawing: no star once it is on.
    paintField(painter, QSizeF(size()), m_frameTime, !m_still && !m_clock.reduceMotion(), Clip::eachItsOwn);
}

} // namespace forvale
