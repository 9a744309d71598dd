#include "wrapped/WrappedPageStack.h"

#include "kit/MotionClock.h"

#include <QPainter>

#include <algorithm>

namespace forvale {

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
    page->setGeometry(turns ? offstage() : rect());
    if (turns) {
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
    m_incoming = QPixmap();
    // On stage again: the page draws itself.
    if (m_page)
        m_page->setGeometry(rect());
    update();
}

QRect WrappedPageStack::offstage() const
{
    // Shown, so its entrances start, but outside the stack, so only the turn's drawing of it is seen.
    return rect().translated(0, 2 * std::max(height(), 1) + 100);
}

void WrappedPageStack::resizeEvent(QResizeEvent*)
{
    if (m_page)
        m_page->setGeometry(m_frames ? offstage() : rect());
}

void WrappedPageStack::paintEvent(QPaintEvent*)
{
    if (m_outgoing.isNull() || !m_frames)
        return;
    const double raw = progress();
    const double p = std::clamp(raw, 0.0, 1.0);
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
    painter.resetTransform();

    // The incoming page, with its entrances as they stand, drawn off screen and laid over the outgoing one: an
    // effect on the page would nest with its pieces' own, which the painter cannot do.
    if (!m_page)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(m_page->size()) * ratio).toSize();
    if (m_incoming.size() != pixels)
        m_incoming = QPixmap(pixels);
    m_incoming.setDevicePixelRatio(ratio);
    m_incoming.fill(Qt::transparent);
    m_page->render(&m_incoming, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.setOpacity(p);
    painter.translate(m_direction * insertionOffset * (1 - raw), 0);
    painter.drawPixmap(QPointF(0, 0), m_incoming);
}

} // namespace forvale
