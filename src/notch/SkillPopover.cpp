#include "notch/SkillPopover.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/GlassBackground.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "notch/NotchGlass.h"
#include "notch/SkillPopoverEditor.h"

#include <QHideEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <utility>

namespace forvale {

namespace {

constexpr qreal shadowRadius = 12;
constexpr QPointF shadowOffset(0, 4);
constexpr qreal shadowOpacity = 0.5;
constexpr qreal tintOpacity = 0.82;
constexpr qreal sheenTopAlpha = 0.1;

} // namespace

SkillPopover::Layout SkillPopover::layout(
    const QRect& anchor, const QSize& content, const QRect& screen, bool composited)
{
    const int margin = composited ? shadowMargin : 0;
    // The tip rests on the middle of the anchor's lower edge.
    const int tipX = anchor.x() + anchor.width() / 2;
    const int tipY = anchor.y() + anchor.height();
    int left = tipX - content.width() / 2;
    if (screen.isValid()) {
        const int lowest = screen.left() + screenMargin;
        const int highest = screen.x() + screen.width() - screenMargin - content.width();
        left = std::max(lowest, std::min(left, highest));
    }
    // Held by the card's corners, the beak points as near the anchor as they let it.
    const int inset = int(cornerRadius) + beakHalfWidth;
    const int beakX = std::clamp(tipX, left + inset, std::max(left + inset, left + content.width() - inset));

    Layout placed;
    placed.window
        = QRect(left - margin, tipY - margin, content.width() + 2 * margin, content.height() + beakHeight + 2 * margin);
    placed.card = QRect(QPoint(margin, margin + beakHeight), content);
    placed.beakTip = QPoint(beakX - placed.window.x(), margin);
    return placed;
}

QPainterPath SkillPopover::outline(const Layout& layout)
{
    const QRectF card(layout.card);
    QPolygonF beak;
    // The base reaches a pixel into the card, so the two shapes join without a seam.
    beak << QPointF(layout.beakTip.x() - beakHalfWidth, card.top() + 1) << QPointF(layout.beakTip)
         << QPointF(layout.beakTip.x() + beakHalfWidth, card.top() + 1);
    QPainterPath shape = continuousRoundedRect(card, cornerRadius);
    QPainterPath tip;
    tip.addPolygon(beak);
    tip.closeSubpath();
    return shape.united(tip);
}

SkillPopover::SkillPopover(
    QWidget* parent, SkillPopoverEditor* editor, bool composited, std::function<void(QWidget*)> didClose)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_editor(editor)
    , m_composited(composited)
    , m_didClose(std::move(didClose))
{
    setObjectName(QStringLiteral("skillPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Over a compositing manager the margin around the card is clear for its shadow; without one nothing could show
    // through it, so the window is cut to the card and its beak instead.
    if (m_composited)
        prepareGlassWindow(this);
    m_layout = layout(QRect(), editor->sizeHint(), QRect(), m_composited);
    editor->setParent(this);
    editor->setGeometry(m_layout.card);
    setFixedSize(m_layout.window.size());
}

void SkillPopover::present(const QRect& anchor, const QRect& screen)
{
    m_layout = layout(anchor, m_editor->size(), screen, m_composited);
    if (!m_composited)
        setMask(QRegion(outline(m_layout).toFillPolygon().toPolygon()));
    move(m_layout.window.topLeft());
    show();
}

void SkillPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline(m_layout);
    if (m_composited)
        paintShadow(painter, shape, DarkUI::black(shadowOpacity), shadowRadius, shadowOffset);

    // No behind-window blur on X11: the dark glass stands in for the heads-up material, and the popover's own tint
    // and sheen lie over it, so the window beneath never shows through light. The editor over it draws no backdrop.
    painter.setClipPath(shape);
    const QRectF bounds = shape.boundingRect();
    if (!m_composited)
        painter.fillRect(bounds, DarkUI::base());
    paintDarkWindowGlass(painter, bounds);
    painter.fillRect(bounds, withOpacity(DarkUI::base(), tintOpacity));
    NotchGlass::paintSheen(painter, bounds, 0, sheenTopAlpha);

    // The cards' edge, following the beak: twice as wide as shown, half of it cut away outside the shape.
    QLinearGradient edge(bounds.topLeft(), bounds.bottomLeft());
    edge.setColorAt(0, DarkUI::white(0.32));
    edge.setColorAt(1, DarkUI::white(0.07));
    painter.setPen(QPen(QBrush(edge), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void SkillPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (auto didClose = std::exchange(m_didClose, {}))
        didClose(this);
}

} // namespace forvale
