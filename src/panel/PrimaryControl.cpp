#include "panel/PrimaryControl.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"
#include "kit/TabularText.h"
#include "panel/CommandCenterText.h"
#include "kit/ElidedLabel.h"
#include "panel/PanelStyle.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace forvale {

namespace {

constexpr qreal primaryControlCornerRadius = 14;
constexpr qreal primaryControlRowHeight = 52;
constexpr qreal primaryControlHorizontalPadding = 14;
constexpr qreal itemSpacing = 9;
constexpr qreal dotSize = 9;
constexpr qreal primaryControlMinimumSpacer = 6;

QFont primaryControlTitleFont()
{
    return PanelStyle::font(15, QFont::DemiBold);
}
QFont glyphFont()
{
    return PanelStyle::monospaced(11);
}

} // namespace

PrimaryControl::PrimaryControl(QWidget* parent)
    : PanelButton(parent)
    , m_skillColor(DarkUI::accent())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PrimaryControl::setTitle(const CommandCenterText::Title& title)
{
    if (m_title == title)
        return;
    m_title = title;
    setAccessibleName(title.text);
    refreshToolTip();
    update();
}

QString PrimaryControl::shownTitle() const
{
    return fittedText(
        primaryControlTitleFont(), m_title.text, titleRect().width(), m_title.nameStart, m_title.nameLength, true);
}

void PrimaryControl::refreshToolTip()
{
    const QString tip = shownTitle() == m_title.text ? QString() : m_title.text;
    if (toolTip() != tip)
        setToolTip(tip);
}

void PrimaryControl::resizeEvent(QResizeEvent* event)
{
    PanelButton::resizeEvent(event);
    refreshToolTip();
}

QRectF PrimaryControl::titleRect() const
{
    const QRectF content
        = QRectF(rect()).adjusted(primaryControlHorizontalPadding, 0, -primaryControlHorizontalPadding, 0);
    const qreal glyphWidth = QFontMetricsF(glyphFont()).horizontalAdvance(CommandCenterText::returnGlyph());
    const qreal left = content.left() + dotSize + itemSpacing;
    const qreal right = content.right() - glyphWidth - itemSpacing - primaryControlMinimumSpacer;
    return { left, content.top(), std::max<qreal>(0, right - left), content.height() };
}

void PrimaryControl::setLook(bool active, const QColor& skillColor)
{
    if (m_active == active && m_skillColor == skillColor)
        return;
    m_active = active;
    m_skillColor = skillColor;
    update();
}

QSize PrimaryControl::sizeHint() const
{
    const QFontMetricsF glyph(glyphFont());
    const qreal width = 2 * primaryControlHorizontalPadding + dotSize + itemSpacing
        + TabularText::advance(primaryControlTitleFont(), m_title.text) + itemSpacing + primaryControlMinimumSpacer
        + itemSpacing + glyph.horizontalAdvance(CommandCenterText::returnGlyph());
    return { int(std::ceil(width)), int(primaryControlRowHeight) };
}

QSize PrimaryControl::minimumSizeHint() const
{
    return { int(4 * primaryControlHorizontalPadding), int(primaryControlRowHeight) };
}

QPainterPath PrimaryControl::hitShape() const
{
    return continuousRoundedRect(QRectF(rect()), primaryControlCornerRadius);
}

// The glyph is the texts' ink at half strength, stronger where that would not read against the fill under it (a light
// skill colour): at least the contrast a symbol needs, measured as the chips' texts are, against the fill's middle.
QColor PrimaryControl::returnGlyphColor(bool active, const QColor& skillColor)
{
    constexpr qreal symbolContrast = 3;
    const QColor fill = active ? DarkUI::white(0.10) : withOpacity(skillColor, 0.8);
    const QColor ink = active ? QColor(Qt::white) : DarkUI::textOn(fill);
    const QColor background = composited(fill, DarkUI::base());
    for (qreal opacity = 0.5; opacity < 1; opacity += 0.05) {
        const QColor glyph = withOpacity(ink, opacity);
        if (contrastRatio(composited(glyph, background), background) >= symbolContrast)
            return glyph;
    }
    return ink;
}

void PrimaryControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    const QPainterPath shape = continuousRoundedRect(bounds, primaryControlCornerRadius);

    QLinearGradient fill(bounds.topLeft(), bounds.bottomLeft());
    if (m_active) {
        fill.setColorAt(0, DarkUI::white(0.13));
        fill.setColorAt(1, DarkUI::white(0.07));
    } else {
        fill.setColorAt(0, withOpacity(m_skillColor, 0.92));
        fill.setColorAt(1, withOpacity(m_skillColor, 0.68));
    }
    painter.fillPath(shape, fill);

    QLinearGradient sheen(bounds.topLeft(), QPointF(bounds.left(), bounds.center().y()));
    sheen.setColorAt(0, DarkUI::white(0.16));
    sheen.setColorAt(1, DarkUI::white(0));
    painter.fillPath(shape, sheen);

    QLinearGradient stroke(bounds.topLeft(), bounds.bottomLeft());
    stroke.setColorAt(0, DarkUI::white(0.35));
    stroke.setColorAt(1, DarkUI::white(0.08));
    strokePath(painter, innerStrokeRoundedRect(bounds, primaryControlCornerRadius, 1), stroke, 1);

    // A raised brightness while the pointer is over the control.
    if (isHovering())
        painter.fillPath(shape, DarkUI::white(0.05));

    // On the skill's colour the texts take white or near-black, whichever reads against the middle of the fill.
    const QColor ink = m_active ? QColor(Qt::white) : DarkUI::textOn(withOpacity(m_skillColor, 0.8));
    const QRectF content = bounds.adjusted(primaryControlHorizontalPadding, 0, -primaryControlHorizontalPadding, 0);
    const QRectF dot(content.left(), content.center().y() - dotSize / 2, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_active ? m_skillColor : withOpacity(ink, 0.92));
    painter.drawEllipse(dot);

    const QString glyphText = CommandCenterText::returnGlyph();
    const QFontMetricsF glyphMetrics(glyphFont());
    const qreal glyphWidth = glyphMetrics.horizontalAdvance(glyphText);
    const QRectF glyphRect(content.right() - glyphWidth, content.top(), glyphWidth, content.height());
    painter.setFont(glyphFont());
    painter.setPen(returnGlyphColor(m_active, m_skillColor));
    painter.drawText(glyphRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, glyphText);

    painter.setFont(primaryControlTitleFont());
    painter.setPen(ink);
    TabularText::draw(painter, titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}

} // namespace forvale
