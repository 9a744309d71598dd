#include "wrapped/WrappedPageStack.h"

#include "kit/MotionClock.h"

#include <QGraphicsEffect>
#include <QPainter>

#include <algorithm>

namespace forvale {

namespace {

// Draws the incoming page moved in from the side and faded by the stack's progress.
class PageInEffect final : public QGraphicsEffect {
public:
    explicit PageInEffect(WrappedPageStack* stack)
        : m_stack(stack)
    {
    }

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.adjusted(-WrappedPageStack::insertionOffset, 0, WrappedPageStack::insertionOffset, 0);
    }

protected:
    void draw(QPainter* painter) override
    {
        const double progress = m_stack ? m_stack->progress() : 1;
        if (progress >= 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(progress, 0.0, 1.0));
        painter->translate(m_stack->direction() * WrappedPageStack::insertionOffset * (1 - progress), 0);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    QPointer<WrappedPageStack> m_stack;
};

} // namespace

Spring WrappedPageStack::turnSpring()
{
    return Spring::fromResponse(0.38, 0.82);
}

WrappedPageStack::WrappedPageStack(MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("pageArea"));
}

double WrappedPageStack::progress() const
{
    if (!m_frames)
        return 1;
    const double elapsed = m_clock.now() - m_turnStart;
    return elapsed <= 0 ? 0 : turnSpring().value(elapsed);
}

void WrappedPageStack::setPage(QWidget* page, int direction, bool animate)
{
    finishTurn();
    m_direction = direction < 0 ? -1 : 1;
    const bool turns = animate && m_page && isVisible() && !m_clock.reduceMotion();
    if (m_page) {
        if (turns)
            m_outgoing = m_page->grab();
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    if (!page)
        return;
    page->setParent(this);
    page->setGeometry(rect());
    if (turns) {
        page->setGraphicsEffect(new PageInEffect(this));
        m_turnStart = m_clock.now();
        m_frames = m_clock.createTimer(this, [this] { frame(); });
        m_frames->start(MotionClock::frameInterval, true);
    }
    page->show();
}

void WrappedPageStack::frame()
{
    if (m_clock.now() - m_turnStart >= turnSpring().settlingDuration()) {
        finishTurn();
        return;
    }
    if (m_page && m_page->graphicsEffect())
        m_page->graphicsEffect()->update();
    update();
}

void WrappedPageStack::finishTurn()
{
    if (!m_frames)
        return;
    m_frames->stop();
    m_frames->deleteLater();
    m_frames = nullptr;
    m_outgoing = QPixmap();
    // The page draws plainly again, so its own entrances and children paint as usual.
    if (m_page)
        m_page->setGraphicsEffect(nullptr);
    update();
}

void WrappedPageStack::resizeEvent(QResizeEvent*)
{
    if (m_page)
        m_page->setGeometry(rect());
}

void WrappedPageStack::paintEvent(QPaintEvent*)
{
    if (m_outgoing.isNull() || !m_frames)
        return;
    const double p = std::clamp(progress(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(1 - p);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = 1 - (1 - removalScale) * p;
    painter.translate(-m_direction * removalOffset * p, 0);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(QPointF(0, 0), m_outgoing);
}

} // namespace forvale
