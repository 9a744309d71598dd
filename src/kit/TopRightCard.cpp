#include "kit/TopRightCard.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TopRightCardPlacement.h"
#include "platform/Workspace.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

namespace forvale {

void paintTopRightCard(QPainter& painter, const QRectF& card, CardSurface surface)
{
    using namespace TopRightCardLook;
    const QPainterPath shape = continuousRoundedRect(card, cornerRadius);
    // Without a compositing manager nothing lies behind the fill: it is the whole backdrop, opaque.
    painter.fillPath(
        shape, surface == CardSurface::translucent ? withOpacity(DarkUI::base(), fillOpacity) : DarkUI::base());

    QLinearGradient border(card.topLeft(), card.bottomLeft());
    border.setColorAt(0, DarkUI::white(0.32));
    border.setColorAt(1, DarkUI::white(0.07));
    strokePath(painter, innerStrokeRoundedRect(card, cornerRadius, 1), border, 1);
}

void paintCardGlow(QPainter& painter, const QRectF& card, const CardGlow& glow)
{
    using namespace TopRightCardLook;
    constexpr qreal lineWidth = 2;
    const QPainterPath ring = innerStrokeRoundedRect(card, cornerRadius, lineWidth);
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    paintShadow(painter, stroker.createStroke(ring), withOpacity(glow.color, glow.shadowOpacity), glow.shadowRadius);
    strokePath(painter, ring, withOpacity(glow.color, glow.strokeOpacity), lineWidth);
}

TopRightCard::TopRightCard(Options options, QWidget* parent)
    : QWidget(parent)
    , m_cardWidth(options.cardWidth)
    , m_surface(options.workspace
              ? (options.workspace->hasCompositingManager() ? CardSurface::translucent : CardSurface::opaque)
              : options.surface)
    , m_workspace(options.workspace)
    , m_slot(options.slot ? options.slot : &TopRightCardSlot::shared())
    , m_availableArea(std::move(options.availableArea))
    , m_content(new QVBoxLayout(this))
{
    using namespace TopRightCardLook;
    // A floating card above ordinary windows that leaves the keyboard where it is until it is clicked.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_surface == CardSurface::translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setFixedWidth(m_cardWidth + 2 * clearMargin);
    const int inset = clearMargin + options.innerMargin;
    m_content->setContentsMargins(inset, inset, inset, inset);

    const QPointer<TopRightCard> self(this);
    m_slot->observeObstacle(this, [self] {
        if (self && self->isVisible())
            self->place();
    });
}

TopRightCard::~TopRightCard()
{
    if (m_slot)
        m_slot->stopObservingObstacle(this);
}

std::optional<QRect> TopRightCard::primaryAvailableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

std::optional<QRect> TopRightCard::availableArea() const
{
    return m_availableArea ? m_availableArea() : primaryAvailableArea();
}

QRectF TopRightCard::cardRect() const
{
    using namespace TopRightCardLook;
    return QRectF(rect()).adjusted(clearMargin, clearMargin, -clearMargin, -clearMargin);
}

bool TopRightCard::present()
{
    if (!availableArea())
        return false;
    fitToContent();
    // A new window comes up above the others of its level; nothing to raise.
    show();
    if (m_workspace)
        m_workspace->keepOnEveryDesktop(winId());
    return true;
}

void TopRightCard::makeWindowAhead()
{
    if (testAttribute(Qt::WA_WState_Created))
        return;
    // What `show` would do first.
    create();
    // The property is read as the window is mapped; `present` asks again once it is.
    if (m_workspace)
        m_workspace->keepOnEveryDesktop(winId());
}

QRect TopRightCard::frameFor(const QRect& area, const QSize& size) const
{
    // Without its slot the card has no obstacle or tray icon to keep clear of.
    const std::optional<QRect> obstacle = m_slot ? m_slot->obstacle() : std::nullopt;
    const QRect trayIcon = m_slot ? m_slot->trayIconArea() : QRect();
    return QRect(topRightCardOrigin(area, size, obstacle, trayIcon), size);
}

void TopRightCard::place()
{
    if (const std::optional<QRect> area = availableArea())
        setFrame(frameFor(*area, size()));
}

void TopRightCard::fitToContent()
{
    // Wrapped texts are measured at the card's own width.
    const int height = hasHeightForWidth() ? heightForWidth(width()) : -1;
    const QSize fitted(width(), height > 0 ? height : sizeHint().height());
    if (const std::optional<QRect> area = availableArea())
        setFrame(frameFor(*area, fitted));
    else
        resize(fitted);
}

void TopRightCard::setFrame(const QRect& frame)
{
    // Qt may hold the native window somewhere else than the widget: a window manager that had just framed the card
    // reported it at its frame's origin. A resize alone then sent that place with the new size, and the move after it,
    // to where the widget already stood, sent nothing: a card growing to show a failed save went to the top left
    // corner and stayed. So the window is given the whole frame first (a window made ahead, unshown, too: left to
    // `show`, only its size reached the X server at times), then the widget.
    if (testAttribute(Qt::WA_WState_Created)) {
        if (QWindow* window = windowHandle())
            window->setGeometry(frame);
    }
    setGeometry(frame);
}

bool TopRightCard::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The content wants another height (a line that appears or wraps anew): the card follows, keeping its corner.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitToContent();
    return handled;
}

void TopRightCard::paintOverCard(QPainter&, const QRectF&) { }

void TopRightCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    paintTopRightCard(painter, card, m_surface);
    paintOverCard(painter, card);
}

void TopRightCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_surface != CardSurface::opaque)
        return;
    // The clear margin and the rounded corners are cut away, since nothing could show through them.
    const QPainterPath shape = continuousRoundedRect(cardRect(), TopRightCardLook::cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void TopRightCard::closeEvent(QCloseEvent* event)
{
    // A close from the window manager would take the card away behind its owner's back (and with it a typed note).
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace forvale
