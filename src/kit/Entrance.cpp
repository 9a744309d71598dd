#include "kit/Entrance.h"

#include "kit/MotionClock.h"
#include "kit/Overhang.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace forvale {

namespace {

// Draws the content through the entrance's look. The content keeps its place in the layout; only its drawing
// moves, and the bounds leave room for a scale past full size and the cascade's offset.
class EntranceEffect final : public QGraphicsEffect {
public:
    explicit EntranceEffect(Entrance* entrance)
        : m_entrance(entrance)
    {
    }

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const qreal dx = rect.width() * 0.15;
        const qreal dy = rect.height() * 0.15;
        return rect.adjusted(-dx, -dy, dx, dy + 14);
    }

protected:
    void draw(QPainter* painter) override
    {
        // Without its entrance (gone with a half-destroyed page) the content draws plainly.
        const EntranceLook look = m_entrance ? m_entrance->look() : EntranceLook();
        if (look.opacity <= 0)
            return;
        if (look.isFinal()) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = contentPixmap(*painter, offset);
        if (pixmap.isNull())
            return;
        // Scaled about the shape, not about the room its glow takes past it.
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates)
                                  .marginsRemoved(QMarginsF(overhang(m_entrance ? m_entrance->content() : nullptr)));
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * std::min(look.opacity, qreal(1)));
        painter->setTransform(look.transform(bounds), true);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    // The content drawn as the source's pixmap would be (its rectangle at the device's resolution, its corner the
    // offset): its surface when it has one ready, else drawn into the pixmap this effect keeps from frame to frame. A
    // new one at each frame, in fresh memory, took 5–15 ms at scale 2 for a piece the size of the rhythm map, most of
    // it the first touch of its pages; drawn again into the same one, about 1 ms.
    QPixmap contentPixmap(const QPainter& painter, QPoint& offset)
    {
        QWidget* content = m_entrance ? m_entrance->content() : nullptr;
        if (!content)
            return sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRect source = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : qreal(1);
        const QSize pixels = source.size() * ratio;
        offset = source.topLeft();
        if (QPixmap ready = m_entrance->readyDrawing(ratio);
            !ready.isNull() && ready.devicePixelRatio() == ratio && ready.size() == pixels) {
            m_frame = QPixmap();
            return ready;
        }
        if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
            m_frame = QPixmap(pixels);
            m_frame.setDevicePixelRatio(ratio);
        }
        m_frame.fill(Qt::transparent);
        content->render(&m_frame, -source.topLeft(), QRegion(), QWidget::DrawChildren);
        return m_frame;
    }

    QPointer<Entrance> m_entrance;
    QPixmap m_frame;
};

qreal towards(qreal hidden, qreal shown, double progress)
{
    return hidden + (shown - hidden) * qreal(progress);
}

qreal opacityAt(double progress)
{
    return std::clamp(qreal(progress), qreal(0), qreal(1));
}

} // namespace

QTransform EntranceLook::transform(const QRectF& rect) const
{
    const QPointF fixed(rect.left() + anchor.x() * rect.width(), rect.top() + anchor.y() * rect.height());
    QTransform transform;
    transform.translate(0, offsetY);
    transform.translate(fixed.x(), fixed.y());
    transform.scale(scaleX, scaleY);
    transform.translate(-fixed.x(), -fixed.y());
    return transform;
}

bool EntranceLook::isFinal() const
{
    return *this == EntranceLook { 1, 1, 1, anchor, 0 };
}

Entrance::Entrance(QWidget* content, MotionClock& clock, double delay, Spring spring, Drawing drawing)
    : QObject(content)
    , m_content(content)
    , m_clock(clock)
    , m_delay(delay)
    , m_spring(spring)
{
    if (drawing == Drawing::effect) {
        auto* effect = new EntranceEffect(this);
        m_effect = effect;
        content->setGraphicsEffect(effect); // the content owns it
    }
    content->installEventFilter(this);
    // Already on screen: the entrance starts now.
    if (content->isVisible())
        begin();
}

double Entrance::progress() const
{
    if (m_settled)
        return 1;
    if (!m_shown)
        return 0;
    const double elapsed = m_clock.now() - m_animationStart;
    return elapsed <= 0 ? 0 : m_spring.value(elapsed);
}

bool Entrance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Show && !m_shown)
        begin();
    return QObject::eventFilter(watched, event);
}

void Entrance::begin()
{
    m_shown = true;
    if (m_clock.reduceMotion()) {
        settle();
        return;
    }
    m_animationStart = m_clock.now() + m_delay;
    m_clock.after(this, m_delay, [this] {
        m_frames = m_clock.createTimer(this, [this] { frame(); });
        m_frames->start(MotionClock::frameInterval, true);
        frame();
    });
}

void Entrance::frame()
{
    if (m_clock.now() - m_animationStart >= m_spring.settlingDuration()) {
        settle();
        return;
    }
    if (auto* effect = qobject_cast<QGraphicsEffect*>(m_effect.data()))
        effect->update();
    else if (m_content)
        m_content->update();
}

void Entrance::settle()
{
    m_settled = true;
    if (m_frames) {
        m_frames->stop();
        m_frames->deleteLater();
        m_frames = nullptr;
    }
    // From here on the content draws itself plainly.
    if (m_content && m_effect && m_content->graphicsEffect() == m_effect)
        m_content->setGraphicsEffect(nullptr);
    else if (m_content)
        m_content->update();
}

CascadeIn::CascadeIn(QWidget* content, int order, bool slam, MotionClock& clock)
    : Entrance(content, clock, delayFor(order), springFor(slam))
    , m_slam(slam)
{
}

double CascadeIn::delayFor(int order)
{
    return 0.05 + 0.075 * order;
}

Spring CascadeIn::springFor(bool slam)
{
    return slam ? Spring::fromResponse(0.32, 0.72) : Spring::fromResponse(0.42, 0.8);
}

EntranceLook CascadeIn::lookAt(double progress) const
{
    EntranceLook look;
    look.opacity = opacityAt(progress);
    if (m_slam)
        look.scaleX = look.scaleY = towards(1.12, 1, progress);
    else
        look.offsetY = towards(12, 0, progress);
    return look;
}

PopIn::PopIn(QWidget* content, int order, double baseDelay, double fromScale, MotionClock& clock)
    : Entrance(content, clock, delayFor(order, baseDelay), entranceSpring())
    , m_fromScale(fromScale)
{
}

double PopIn::delayFor(int order, double baseDelay)
{
    return baseDelay + 0.07 * order;
}

Spring PopIn::entranceSpring()
{
    return Spring::fromPhysics(1, 380, 16);
}

EntranceLook PopIn::lookAt(double progress) const
{
    EntranceLook look;
    look.opacity = opacityAt(progress);
    look.scaleX = look.scaleY = towards(qreal(m_fromScale), 1, progress);
    return look;
}

GrowIn::GrowIn(QWidget* content, int order, GrowAxis axis, double baseDelay, MotionClock& clock)
    : Entrance(content, clock, delayFor(order, baseDelay), entranceSpring())
    , m_axis(axis)
{
}

double GrowIn::delayFor(int order, double baseDelay)
{
    return baseDelay + 0.06 * order;
}

Spring GrowIn::entranceSpring()
{
    return Spring::fromResponse(0.5, 0.8);
}

EntranceLook GrowIn::lookAt(double progress) const
{
    // Never zero: a view squeezed to nothing would lose its size.
    const qreal scale = towards(0.001, 1, progress);
    EntranceLook look;
    if (m_axis == GrowAxis::horizontal) {
        look.scaleX = scale;
        look.anchor = QPointF(0, 0.5);
    } else {
        look.scaleY = scale;
        look.anchor = QPointF(0.5, 1);
    }
    return look;
}

CascadeIn* cascade(QWidget* content, int order, MotionClock& clock, bool slam)
{
    return new CascadeIn(content, order, slam, clock);
}

PopIn* popIn(QWidget* content, int order, double after, double from, MotionClock& clock)
{
    return new PopIn(content, order, after, from, clock);
}

GrowIn* growIn(QWidget* content, int order, GrowAxis axis, double after, MotionClock& clock)
{
    return new GrowIn(content, order, axis, after, clock);
}

} // namespace forvale
