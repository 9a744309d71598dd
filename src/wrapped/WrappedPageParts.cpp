/*
 * Small painted pieces of the recap pages: gradient-filled text, skill bars, persona chips, symbol
 * badges, milestone discs and note cards. Each draws itself in paintEvent from the few values it
 * was built with, and most size themselves from font metrics or fixed constants. The milestone
 * disc declares its glow as overhang so its size covers the disc plus the glow reach. The note
 * card paints its skill dot itself at the geometry of a blank placeholder widget, caching the
 * card's surface until that placeholder moves.
 */
#include "wrapped/WrappedPageParts.h"

#include "kit/Overhang.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "kit/GlassBarFill.h"
#include "kit/GlassBarTrack.h"
#include "kit/LineLimitedLabel.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/TabularText.h"
#include "kit/WrappedFonts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace forvale {

GradientText::GradientText(QString text, QFont font, QColor from, QColor to, Qt::Orientation direction, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(font)
    , m_from(from)
    , m_to(to)
    , m_direction(direction)
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GradientText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Two pixels wider than the text's advance, for the one-pixel start offset used when painting,
    // with the ascent included in the metrics height.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2, int(std::ceil(metrics.height())));
}

void GradientText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    QPainterPath path;
    // The baseline sits at the ascent, so the glyphs start at the top edge of the widget.
    path.addText(QPointF(1, metrics.ascent()), m_font, m_text);
    const QRectF box = QRectF(rect());
    // The gradient spans the whole widget rather than the glyphs' box, so extra room the widget is
    // given stretches the colour ramp.
    QLinearGradient fill = m_direction == Qt::Vertical ? QLinearGradient(box.topLeft(), box.bottomLeft())
                                                       : QLinearGradient(box.topLeft(), box.topRight());
    fill.setColorAt(0, m_from);
    fill.setColorAt(1, m_to);
    painter.fillPath(path, fill);
}

WrappedSkillBar::WrappedSkillBar(const QColor& color, double hours, double maxHours, QWidget* parent)
    : QWidget(parent)
    , m_track(new GlassBarTrack(cornerRadius, this))
    , m_fill(new GlassBarFill(color, cornerRadius, this))
    , m_hours(hours)
    , m_maxHours(maxHours)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fill->setObjectName(QStringLiteral("barFill"));
}

qreal WrappedSkillBar::fillWidth(qreal width, double hours, double maxHours)
{
    // The largest hours are floored at 0.001 so zero never divides. Width 300, 2 hours against 8
    // gives 75; 0 hours gives 0, lifted to 24.
    return std::max(width * hours / std::max(maxHours, 0.001), minimumFill);
}

QWidget* WrappedSkillBar::fill() const
{
    return m_fill;
}

void WrappedSkillBar::resizeEvent(QResizeEvent*)
{
    // The track and fill are plain children with no layout, so they are placed here on every
    // resize.
    m_track->setGeometry(rect());
    m_fill->setGeometry(0, 0, int(std::round(fillWidth(width(), m_hours, m_maxHours))), height());
}

namespace {

QFont factFont(qreal size)
{
    return DarkUI::font(size, QFont::DemiBold);
}

} // namespace

PersonaFactChip::PersonaFactChip(QString text, QColor tint, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_tint(tint)
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PersonaFactChip::sizeHint() const
{
    const QFontMetricsF metrics(factFont(10.5));
    // Text advance plus 8 each side for the horizontal padding used when painting, and 7 above and
    // below the text line.
    return QSize(
        int(std::ceil(TabularText::advance(factFont(10.5), m_text) + 16)), int(std::ceil(metrics.height() + 14)));
}

QSize PersonaFactChip::minimumSizeHint() const
{
    // Only 40 wide at least, so a row may squeeze the chip; paintEvent then shrinks or cuts the
    // text to fit.
    return QSize(40, sizeHint().height());
}

void PersonaFactChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    painter.fillPath(capsule(area), withOpacity(m_tint, 0.10));
    strokePath(painter, innerStrokeCapsule(area, 1), withOpacity(m_tint, 0.22), 1);
    // Shrinks to 80 % of its size before it is cut.
    const QRectF inner = area.adjusted(8, 0, -8, 0);
    qreal size = 10.5;
    // Steps down by 0.25 while the text is too wide; starting at 10.5, the last size tried is
    // 8.25, the first step at or under 8.4.
    while (size > 10.5 * 0.8 && TabularText::advance(factFont(size), m_text) > inner.width())
        size -= 0.25;
    QFont font = factFont(size);
    QString shown = m_text;
    // Still too wide at the smallest size, the text is cut with a trailing ellipsis at the padded
    // width.
    if (TabularText::advance(font, shown) > inner.width())
        shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, inner.width());
    painter.setFont(font);
    painter.setPen(DarkUI::white(0.86));
    TabularText::draw(painter, inner, Qt::AlignCenter, shown);
}

SymbolBadge::SymbolBadge(QString symbol, QColor tint, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_tint(tint)
{
    setFixedSize(34, 34);
}

void SymbolBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_tint, 0.16));
    // The circle fills the whole fixed 34 × 34 widget, with the symbol drawn at size 13 on its
    // centre.
    painter.drawEllipse(area);
    Symbols::paint(painter, m_symbol, area.center(), 13, m_tint, QFont::DemiBold);
}

MilestoneDisc::MilestoneDisc(int hours, QWidget* parent)
    : QWidget(parent)
    , m_hours(hours)
{
    setAccessibleName(QString::number(hours) + QStringLiteral(" hours"));
    setOverhang(this, glowReach());
    setFixedSize(sizeHint());
}

QMargins MilestoneDisc::glowReach()
{
    return shadowOverhang(glowRadius);
}

QSize MilestoneDisc::sizeHint() const
{
    // The 78-pixel disc grown by the glow's reach on every side, so the widget covers the glow;
    // the constructor fixes it at this size.
    return QSize(int(discSize), int(discSize)).grownBy(glowReach());
}

void MilestoneDisc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is centred in the contents rectangle, not in the whole widget.
    const QRectF disc(
        QRectF(contentsRect()).center() - QPointF(discSize / 2, discSize / 2), QSizeF(discSize, discSize));
    QPainterPath circle;
    circle.addEllipse(disc);
    paintShadow(painter, circle, withOpacity(DarkUI::accent(), 0.35), glowRadius);
    painter.fillPath(circle, DarkUI::white(0.06));
    // A sheen from the disc's top fading to clear at its middle.
    QLinearGradient sheen(disc.topLeft(), QPointF(disc.left(), disc.center().y()));
    sheen.setColorAt(0, DarkUI::white(0.10));
    sheen.setColorAt(1, DarkUI::clear());
    painter.fillPath(circle, sheen);
    strokePath(painter, innerStrokeEllipse(disc, 1), withOpacity(DarkUI::accent(), 0.55), 1);

    const QFont number = WrappedFonts::hero(26);
    QFont word = DarkUI::font(9, QFont::DemiBold);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QFontMetricsF numberMetrics(number);
    const QFontMetricsF wordMetrics(word);
    // The number and word lines overlap by 2 pixels, and the pair is centred on the disc's middle.
    const qreal height = numberMetrics.height() + wordMetrics.height() - 2;
    const qreal top = disc.center().y() - height / 2;
    painter.setFont(number);
    painter.setPen(Qt::white);
    painter.drawText(
        QRectF(disc.left(), top, disc.width(), numberMetrics.height()), Qt::AlignCenter, QString::number(m_hours));
    painter.setFont(word);
    painter.setPen(DarkUI::white(0.55));
    painter.drawText(QRectF(disc.left(), top + numberMetrics.height() - 2, disc.width(), wordMetrics.height()),
        Qt::AlignCenter, QStringLiteral("hours"));
}

NoteHighlightCard::NoteHighlightCard(
    const QColor& color, const QString& skillName, const QString& day, const QString& note, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    // A blank placeholder: the layout places it, and paintEvent draws the coloured dot at its
    // geometry.
    auto* dot = new QWidget;
    dot->setFixedSize(8, 8);
    dot->setObjectName(QStringLiteral("skillDot"));
    header->addWidget(dot);
    // One line, shortened with "…": a name as long as a skill's id may be would otherwise widen the card past the
    // page, and the page, laid out narrower than its least width, would squeeze every card's quote.
    auto* name = new ElidedLabel(skillName);
    name->setObjectName(QStringLiteral("noteSkill"));
    name->setFont(DarkUI::font(11, QFont::DemiBold));
    name->setColor(glassLightened(color, 0.45));
    header->addWidget(name);
    header->addStretch(1);
    // After the stretch, at least 8 pixels always separate the name from the date.
    header->addSpacing(8);
    QLabel* date = plainLabel(day, DarkUI::font(10.5), DarkUI::white(0.55));
    date->setObjectName(QStringLiteral("noteDay"));
    header->addWidget(date);
    column->addLayout(header);

    // At most two lines, the second ending in "…" when the note goes on.
    auto* label = new LineLimitedLabel(note, DarkUI::font(15, QFont::Medium), DarkUI::white(0.97), 2);
    label->setObjectName(QStringLiteral("noteText"));
    m_note = label;
    column->addWidget(label);
}

void NoteHighlightCard::paintEvent(QPaintEvent* event)
{
    // The dot is found by its object name; without it no dot is drawn.
    const auto* dot = findChild<QWidget*>(QStringLiteral("skillDot"));
    const QRect dotArea = dot ? dot->geometry() : QRect();
    // The cached surface holds the dot, so it is redrawn whenever the layout has moved or resized
    // the placeholder.
    if (dotArea != m_paintedDot) {
        m_surface.invalidate();
        m_paintedDot = dotArea;
    }
    QPainter painter(this);
    m_surface.draw(
        painter, size(), event->region(), devicePixelRatioF(), [this, dotArea](QPainter& surface, const QRectF& area) {
            surface.setRenderHint(QPainter::Antialiasing);
            // The card and its inner outline share the 12-pixel corner radius, in the skill colour
            // at 0.13 and 0.32.
            surface.fillPath(continuousRoundedRect(area, 12), withOpacity(m_color, 0.13));
            strokePath(surface, innerStrokeRoundedRect(area, 12, 1), withOpacity(m_color, 0.32), 1);
            if (dotArea.isValid()) {
                surface.setPen(Qt::NoPen);
                surface.setBrush(m_color);
                surface.drawEllipse(QRectF(dotArea));
            }
        });
}

} // namespace forvale
