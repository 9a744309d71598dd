#include "wrapped/WrappedPageStack.h"

#include "kit/MotionClock.h"

#include <QMoveEvent>
#include <QPainter>

#include <algorithm>

namespace forvale {

// Laid over the window's band where the page area is, so the turn is cut by the window alone.
class PageTurnCanvas : public QWidget {
public:
    PageTurnCanvas(WrappedPageStack& stack, QWidget* parent)
        : QWidget(parent)
        , m_stack(stack)
    {
        setObjectName(QStringLiteral("pageTurn"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The page area's own coordinates, where the pages are laid out.
        painter.translate(m_stack.mapTo(parentWidget(), QPoint(0, 0)) - pos());
        m_stack.paintTurn(painter);
    }

private:
    WrappedPageStack& m_stack;
};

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

WrappedPageStack::~WrappedPageStack()
{
    // The canvas belongs to the window, which may outlive the stack.
    delete m_canvas;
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
        if (turns) {
            // The page as it stands, drawn into the image the last turn had.
            const qreal ratio = devicePixelRatioF();
            const QSize pixels = (QSizeF(m_page->size()) * ratio).toSize();
            if (m_outgoing.size() != pixels)
                m_outgoing = QPixmap(pixels);
            m_outgoing.setDevicePixelRatio(ratio);
            m_outgoing.fill(Qt::transparent);
            m_page->render(&m_outgoing, QPoint(), QRegion(), QWidget::DrawChildren);
        }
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
        m_canvas = new PageTurnCanvas(*this, window() == this ? this : window());
        placeCanvas();
        m_canvas->show();
        m_canvas->raise();
    }
    page->show();
}

void WrappedPageStack::frame()
{
    if (m_clock.now() - m_turnStart >= turnSpring().settlingDuration()) {
        finishTurn();
        return;
    }
    if (m_canvas)
        m_canvas->update();
}

void WrappedPageStack::finishTurn()
{
    if (!m_frames)
        return;
    m_frames->stop();
    m_frames->deleteLater();
    m_frames = nullptr;
    delete m_canvas;
    // On stage again: the page draws itself.
    if (m_page)
        m_page->setGeometry(rect());
    update();
}

void WrappedPageStack::placeCanvas()
{
    if (!m_canvas)
        return;
    QWidget* over = m_canvas->parentWidget();
    const QPoint at = mapTo(over, QPoint(0, 0));
    m_canvas->setGeometry(over == this ? rect() : QRect(0, at.y(), over->width(), height()));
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
    placeCanvas();
}

void WrappedPageStack::moveEvent(QMoveEvent*)
{
    placeCanvas();
}

void WrappedPageStack::paintTurn(QPainter& painter)
{
    if (!m_frames)
        return;
    const double raw = progress();
    const double p = std::clamp(raw, 0.0, 1.0);
    const QTransform base = painter.transform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(1 - p);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = 1 - (1 - removalScale) * p;
    painter.translate(-m_direction * removalOffset * p, 0);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(QPointF(0, 0), m_outgoing);
    painter.setTransform(base);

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
