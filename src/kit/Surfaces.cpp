/*
 * Paints the dark glass surfaces. Each function builds a shape (capsule, continuous rounded
 * rectangle or ellipse) and layers a base fill, a gradient sheen and a hairline stroked inside the
 * edge; filled bars and dots also get a soft shadow in their own colour. PainterState wraps most
 * of them in save and restore, turning on antialiasing and clearing the pen. unitGradient places
 * gradients in the unit coordinates of the rectangle, so a sheen keeps its proportions at any
 * size. GlassDotPainter draws dots from a centre and radius instead of a frame, with a radial glow
 * and a clipped highlight in place of the shadow.
 */
#include "kit/Surfaces.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Overhang.h"
#include "kit/Shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace forvale {

namespace {

using DarkUI::clear;
using DarkUI::white;

// A gradient between two unit points of the rectangle, with stops given as (location, colour).
QLinearGradient unitGradient(
    const QRectF& rect, const QPointF& from, const QPointF& to, std::initializer_list<std::pair<qreal, QColor>> stops)
{
    // Maps a unit point into the rectangle: (0.5, 0.34) on a 100 × 60 rectangle at the origin
    // gives (50, 20.4).
    const auto at = [&](const QPointF& unit) {
        return QPointF(rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
    };
    QLinearGradient gradient(at(from), at(to));
    for (const auto& [location, color] : stops)
        gradient.setColorAt(location, color);
    return gradient;
}

QLinearGradient topToBottom(const QRectF& rect, std::initializer_list<std::pair<qreal, QColor>> stops)
{
    return unitGradient(rect, { 0.5, 0 }, { 0.5, 1 }, stops);
}

// Saves on construction and restores on destruction, so an early return still restores the
// painter; copying is deleted so each save gets exactly one restore.
class PainterState {
public:
    explicit PainterState(QPainter& painter)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(Qt::NoPen);
    }
    ~PainterState() { m_painter.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& m_painter;
};

// These shadow constants feed both the painting and the reach functions below, so the margins a
// caller reserves match the shadow actually drawn.
constexpr qreal barFillShadowRadius = 5;
constexpr QPointF barFillShadowOffset(0, 1);
constexpr qreal dotShadowRadius = 3;
constexpr QPointF dotShadowOffset(0, 0.5);

// The square takes the frame's shorter side and shares its centre: a 40 × 20 frame at the origin
// gives a 20 × 20 square at (10, 0).
QRectF centredSquare(const QRectF& frame)
{
    const qreal side = std::min(frame.width(), frame.height());
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

} // namespace

void paintDarkWindowGlass(QPainter& painter, const QRectF& rect)
{
    PainterState state(painter);
    // The material underneath has no blur on X11; the translucent fill carries the look.
    painter.fillRect(rect, withOpacity(DarkUI::base(), 0.94));
    // The fill is cut to the window's height, but the gradient always spans the full 120, so a
    // short window shows the top of the same ramp rather than a compressed one.
    const QRectF sheen(rect.left(), rect.top(), rect.width(), std::min(qreal(120), rect.height()));
    const QRectF sheenFull(rect.left(), rect.top(), rect.width(), 120);
    painter.fillRect(sheen, topToBottom(sheenFull, { { 0, white(0.07) }, { 1, clear() } }));
}

QRectF darkTopStripBand(const QRectF& strip)
{
    // The band keeps the strip's bottom and grows upward: a strip from y 0 to 40 gives a band from
    // -140 to 40.
    const qreal height = strip.height() + 140;
    return QRectF(strip.left(), strip.bottom() - height, strip.width(), height);
}

void paintDarkTopStrip(QPainter& painter, const QRectF& strip)
{
    PainterState state(painter);
    painter.fillRect(darkTopStripBand(strip), withOpacity(DarkUI::base(), 0.92));
    // The divider sits on the strip's last pixel row, inside the band.
    paintDarkDivider(painter, QRectF(strip.left(), strip.bottom() - 1, strip.width(), 1));
}

void paintDarkCard(QPainter& painter, const QRectF& rect)
{
    PainterState state(painter);
    const QPainterPath shape = continuousRoundedRect(rect, darkCardCornerRadius);
    painter.fillPath(shape, DarkUI::card());
    // The sheen fades out by 34% of the height; below that the gradient's end colour, which is
    // clear, carries on.
    painter.fillPath(shape, unitGradient(rect, { 0.5, 0 }, { 0.5, 0.34 }, { { 0, white(0.08) }, { 1, clear() } }));
    strokePath(painter, innerStrokeRoundedRect(rect, darkCardCornerRadius, 1), DarkUI::hairline(), 1);
}

void paintGlassChipBackground(
    QPainter& painter, const QRectF& rect, const std::optional<QColor>& selectedTint, bool hovering)
{
    PainterState state(painter);
    const QPainterPath shape = capsule(rect);
    // A selected chip uses its tint at partial opacity; an unselected one uses plain white.
    // Hovering raises either one a little.
    const QColor fill
        = selectedTint ? withOpacity(*selectedTint, hovering ? 0.24 : 0.18) : white(hovering ? 0.10 : 0.06);
    painter.fillPath(shape, fill);
    painter.fillPath(shape, unitGradient(rect, { 0.5, 0 }, { 0.5, 0.45 }, { { 0, white(0.12) }, { 1, clear() } }));
    strokePath(painter, innerStrokeCapsule(rect, 1), white(0.08), 1);
}

void paintGlassBarTrack(QPainter& painter, const QRectF& rect, qreal cornerRadius)
{
    PainterState state(painter);
    const QPainterPath shape = continuousRoundedRect(rect, cornerRadius);
    painter.fillPath(shape, white(0.06));
    painter.fillPath(shape, topToBottom(rect, { { 0, white(0.09) }, { 1, clear() } }));
    strokePath(painter, innerStrokeRoundedRect(rect, cornerRadius, 1), white(0.08), 1);
}

void paintGlassBarFill(QPainter& painter, const QRectF& rect, const QColor& color, qreal cornerRadius)
{
    PainterState state(painter);
    const QPainterPath shape = continuousRoundedRect(rect, cornerRadius);
    // The shadow goes first so the body and its sheen cover the part of it under the bar.
    paintShadow(painter, shape, withOpacity(color, 0.4), barFillShadowRadius, barFillShadowOffset);
    painter.fillPath(shape, topToBottom(rect, { { 0, glassLightened(color, 0.28) }, { 1, color } }));
    // A glossy top: strong white at the top edge, weaker by 42% of the height, and gone by 72%.
    painter.fillPath(
        shape, topToBottom(rect, { { 0, white(0.42) }, { 0.42, white(0.10) }, { 0.72, clear() }, { 1, clear() } }));
    strokePath(painter, innerStrokeRoundedRect(rect, cornerRadius, 1),
        topToBottom(rect, { { 0, white(0.50) }, { 1, white(0.08) } }), 1);
}

QMargins glassBarFillShadowReach()
{
    return shadowOverhang(barFillShadowRadius, barFillShadowOffset);
}

QMargins glassDotShadowReach()
{
    return shadowOverhang(dotShadowRadius, dotShadowOffset);
}

void paintGlassDot(QPainter& painter, const QRectF& frame, const QColor& color, bool filled)
{
    PainterState state(painter);
    const QRectF body = centredSquare(frame);
    // A frame with no width or height draws nothing; PainterState still restores the painter.
    if (body.isEmpty())
        return;
    const QPainterPath circle = ellipse(body);
    if (filled) {
        paintShadow(painter, circle, withOpacity(color, 0.45), dotShadowRadius, dotShadowOffset);
        painter.fillPath(circle, topToBottom(body, { { 0, glassLightened(color, 0.35) }, { 1, color } }));
        // The highlight is inset half a pixel so it stays inside the hairline stroked after it.
        const QRectF inset = body.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(
            ellipse(inset), unitGradient(inset, { 0, 0 }, { 1, 1 }, { { 0, white(0.50) }, { 0.55, clear() } }));
        strokePath(painter, innerStrokeEllipse(body, 0.6), white(0.28), 0.6);
    } else {
        painter.fillPath(circle, white(0.05));
        painter.fillPath(circle, topToBottom(body, { { 0, clear() }, { 0.55, clear() }, { 1, white(0.13) } }));
        strokePath(painter, innerStrokeEllipse(body, 0.6), white(0.17), 0.6);
    }
}

void paintDarkDivider(QPainter& painter, const QRectF& rect)
{
    // The divider is always one pixel tall along the rectangle's top, whatever height is passed.
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), DarkUI::hairline());
}

QFont darkSectionLabelFont()
{
    QFont font = DarkUI::font(10, QFont::DemiBold);
    // Absolute spacing adds 0.8 pixels between letters, whatever the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QColor darkSectionLabelColor()
{
    return white(0.45);
}

void paintDarkSectionLabel(QPainter& painter, const QRectF& rect, const QString& text)
{
    painter.save();
    painter.setFont(darkSectionLabelFont());
    painter.setPen(darkSectionLabelColor());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

namespace GlassDotPainter {

void drawFilled(QPainter& painter, const QPointF& center, qreal radius, const QColor& color)
{
    // A zero or negative radius draws nothing.
    if (radius <= 0)
        return;
    PainterState state(painter);
    const qreal r = radius;
    const QRectF box(center.x() - r, center.y() - r, 2 * r, 2 * r);
    const QPainterPath body = ellipse(box);

    // The glow circle grows by 0.55 r on each side, so its radius of 1.55 r matches the
    // gradient's; the colour starts fading at 0.5 r. For r = 10 the glow fills a circle 15.5
    // across from the centre.
    const qreal grow = 0.55 * r;
    QRadialGradient glow(center, 1.55 * r, center, 0.5 * r);
    glow.setColorAt(0, withOpacity(color, 0.32));
    glow.setColorAt(1, clear());
    painter.fillPath(ellipse(box.adjusted(-grow, -grow, grow, grow)), glow);

    QLinearGradient fill(QPointF(center.x(), box.top()), QPointF(center.x(), box.bottom()));
    fill.setColorAt(0, glassLightened(color, 0.35));
    fill.setColorAt(1, color);
    painter.fillPath(body, fill);

    painter.save();
    // Clipping to the body keeps the highlight ellipse, which starts near the box's corner, from
    // showing outside the circle.
    painter.setClipPath(body, Qt::IntersectClip);
    // The highlight is 1.25 r wide and r tall, set 0.16 r in and 0.10 r down from the box's top
    // left.
    const QRectF highlight(box.left() + 0.16 * r, box.top() + 0.10 * r, 1.25 * r, r);
    QLinearGradient sheen(highlight.topLeft(), QPointF(highlight.center().x(), highlight.bottom()));
    sheen.setColorAt(0, white(0.55));
    sheen.setColorAt(1, clear());
    painter.fillPath(ellipse(highlight), sheen);
    painter.restore();

    strokePath(painter, body, white(0.28), 0.6);
}

void drawEmpty(QPainter& painter, const QPointF& center, qreal radius)
{
    if (radius <= 0)
        return;
    PainterState state(painter);
    const qreal r = radius;
    const QRectF box(center.x() - r, center.y() - r, 2 * r, 2 * r);
    const QPainterPath body = ellipse(box);
    painter.fillPath(body, white(0.05));

    painter.save();
    painter.setClipPath(body, Qt::IntersectClip);
    // Only the lower half gets the glow, rising from clear at the centre line to white 0.13 at the
    // bottom.
    const QRectF lower(box.left(), box.center().y(), box.width(), box.height() / 2);
    QLinearGradient glow(QPointF(center.x(), box.center().y()), QPointF(center.x(), box.bottom()));
    glow.setColorAt(0, clear());
    glow.setColorAt(1, white(0.13));
    painter.fillRect(lower, glow);
    painter.restore();

    strokePath(painter, body, white(0.17), 0.6);
}

} // namespace GlassDotPainter

} // namespace forvale
