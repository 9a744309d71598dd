/*
 * Shows a dark card at the bottom right of a screen's available area for a tray notice, with at
 * most one up at a time, tracked by a guarded static pointer. `present` closes any earlier notice,
 * builds the widget, registers a placement observer with the corner slot, sizes it and places it
 * before showing it. Each obstacle change reruns `place`, which reads the panel and tray icon from
 * the slot and passes them to the pure `originIn`. The close timer starts on show and a click
 * closes at once; because the widget deletes itself on close, its destructor unregisters the
 * observer.
 */
#include "kit/TrayNotice.h"

#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/TopRightCardPlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace forvale {

namespace {

// A function-local QPointer that clears itself when the notice is deleted, so `current` and
// `present` never see a dangling notice.
QPointer<TrayNotice>& shownNotice()
{
    static QPointer<TrayNotice> notice;
    return notice;
}

} // namespace

TrayNotice* TrayNotice::present(const QString& title, const QString& message, CardSurface surface,
    std::optional<QRect> area, TopRightCardSlot* corner)
{
    // With no area given, the primary screen's available geometry is used; without any screen
    // nothing is built and null is returned.
    if (!area) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return nullptr;
        area = screen->availableGeometry();
    }
    // With WA_DeleteOnClose the earlier notice is deleted after closing, and its destructor
    // removes its own observer from the slot.
    if (TrayNotice* earlier = shownNotice())
        earlier->close();
    auto* notice = new TrayNotice(title, message, surface);
    notice->m_area = *area;
    notice->m_corner = corner ? corner : &TopRightCardSlot::shared();
    // The panel opened or closed while the notice is up: it steps aside, or back.
    const QPointer<TrayNotice> self(notice);
    // The callback holds a guarded pointer, so a change reported after the notice is gone does
    // nothing; the notice itself is the owner key, which `stopObservingObstacle` uses in the
    // destructor.
    notice->m_corner->observeObstacle(notice, [self] {
        if (self)
            self->place();
    });
    // Sizing comes before placing because the width is fixed but the height follows the wrapped
    // message, and `originIn` needs the final size.
    notice->adjustSize();
    notice->place();
    notice->show();
    shownNotice() = notice;
    return notice;
}

// If the slot has been deleted the guarded pointer is null, and the notice falls back to the plain
// corner with no panel and no icon.
void TrayNotice::place()
{
    const std::optional<QRect> panel = m_corner ? m_corner->obstacle() : std::nullopt;
    const QRect trayIcon = m_corner ? m_corner->trayIconArea() : QRect();
    move(originIn(m_area, size(), panel, trayIcon));
}

TrayNotice* TrayNotice::current()
{
    return shownNotice();
}

// Example with area (0,0,1920,1040) and size 364x100: usual is (1920-12-364, 1040-12-100) =
// (1544,928); a tray icon at (1880,1010,24,24) overlaps it, so y becomes min(928, 1010-12-100) =
// 898.
QPoint TrayNotice::originIn(const QRect& area, const QSize& size, std::optional<QRect> panel, const QRect& trayIcon)
{
    // Only ever moves the notice up (the min), never down, and only when the icon has a position
    // and actually overlaps.
    const auto clearOfIcon = [&](QPoint origin) {
        if (!trayIcon.isEmpty() && QRect(origin, size).intersects(trayIcon))
            origin.setY(std::min(origin.y(), trayIcon.y() - edgeInset - size.height()));
        return origin;
    };
    const QPoint usual = clearOfIcon(
        { area.x() + area.width() - edgeInset - size.width(), area.y() + area.height() - edgeInset - size.height() });
    // A panel that does not overlap the usual place leaves the notice where it is.
    if (!panel || !panel->intersects(QRect(usual, size)))
        return usual;
    // The aside place keeps the usual height and is checked against the icon again, since it may
    // still overlap it.
    const QPoint aside = clearOfIcon({ panel->x() - TopRightCardPlacement::obstacleGap - size.width(), usual.y() });
    // Cut off at the screen's edge it could not be read; over the panel it can, once the panel closes.
    return aside.x() < area.x() ? usual : aside;
}

TrayNotice::~TrayNotice()
{
    if (m_corner)
        m_corner->stopObservingObstacle(this);
}

TrayNotice::TrayNotice(const QString& title, const QString& message, CardSurface surface, QWidget* parent)
    : QWidget(parent,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_surface(surface)
    , m_closeTimer(new QTimer(this))
{
    using namespace TopRightCardLook;
    setObjectName(QStringLiteral("trayNotice"));
    // Every close, whether by timer, click or a newer notice, deletes the widget, which is what
    // clears `shownNotice` and the observer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Only the translucent surface lets the clear margin show through; the opaque one is clipped
    // by a mask in `resizeEvent` instead.
    if (m_surface == CardSurface::translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // Fixed width: the card plus a clear margin on each side, so only the height follows the text.
    setFixedWidth(cardWidth + 2 * clearMargin);

    auto* column = new QVBoxLayout(this);
    // Text starts inside the painted card: past the clear margin, then the card's own inner
    // margin.
    const int inset = clearMargin + innerMargin;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(7);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Symbols::pixmap(
        QStringLiteral("exclamationmark.triangle.fill"), 12, DarkUI::danger(), QFont::DemiBold, devicePixelRatioF()));
    heading->addWidget(symbol, 0, Qt::AlignVCenter);
    m_title = plainLabel(title, DarkUI::font(13, QFont::DemiBold), DarkUI::white(0.92), this);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    heading->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(heading);
    m_message = plainLabel(message, DarkUI::font(12), DarkUI::white(0.72), this);
    m_message->setObjectName(QStringLiteral("noticeMessage"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // Single shot and started in `showEvent`, so the countdown runs from when the notice appears,
    // not from when it is built.
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(shownFor);
    connect(m_closeTimer, &QTimer::timeout, this, &QWidget::close);
}

QString TrayNotice::title() const
{
    return m_title->text();
}

QString TrayNotice::message() const
{
    return m_message->text();
}

void TrayNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    using namespace TopRightCardLook;
    // Paints the card inset by the clear margin, the same rectangle the opaque mask is cut to.
    paintTopRightCard(
        painter, QRectF(rect()).adjusted(clearMargin, clearMargin, -clearMargin, -clearMargin), m_surface);
}

void TrayNotice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask is rebuilt on every resize because the height changes with the message.
    if (m_surface != CardSurface::opaque)
        return;
    // Without a compositing manager nothing could show through the margin and the corners: they are cut away.
    using namespace TopRightCardLook;
    const QRectF card = QRectF(rect()).adjusted(clearMargin, clearMargin, -clearMargin, -clearMargin);
    setMask(QRegion(continuousRoundedRect(card, cornerRadius).toFillPolygon().toPolygon()));
}

void TrayNotice::mousePressEvent(QMouseEvent*)
{
    // Any mouse button closes the notice.
    close();
}

void TrayNotice::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_closeTimer->start();
}

} // namespace forvale
