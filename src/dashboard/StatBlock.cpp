/*
 * Lays out and paints one stat tile of the dashboard. `statBlockLayout` stacks the title and then
 * either the figure row, the bar and the context line, or the wrapped invitation. The height query
 * and the painter both call it again with the same state, so what is measured is what is drawn.
 * The value and its unit shrink together through `fittingFigureScale`, while the row keeps its
 * full-size height. `StatBlock` wraps these free functions as a widget whose height follows its
 * width.
 */
#include "dashboard/StatBlock.h"

#include "dashboard/DashboardCard.h"
#include "dashboard/DashboardSurfaces.h"
#include "dashboard/SectionHeader.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "kit/Shapes.h"
#include "tracking/DashFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace forvale {

namespace {

// Added between value and unit only when the unit has any advance.
constexpr qreal valueUnitSpacing = 4;
// Widths for `sizeHint` and `minimumSizeHint`; their heights come from `heightForWidth` at these
// widths.
constexpr int preferredWidth = 180;
constexpr int smallestWidth = 100;

constexpr qreal valuePointSize = 25;
constexpr qreal unitPointSize = 13;
// The search steps down by this amount and stops at `smallestFigureScale`.
constexpr qreal figureScaleStep = 0.025;
constexpr qreal smallestFigureScale = 0.1;

QFont valueFont(qreal scale = 1)
{
    return DarkUI::font(valuePointSize * scale, QFont::DemiBold);
}
QFont unitFont(qreal scale = 1)
{
    return DarkUI::font(unitPointSize * scale, QFont::Medium);
}

// The value and its unit side by side at a scale of their sizes: their advances.
std::pair<qreal, qreal> figureAdvances(const StatValue& figure, qreal scale)
{
    const qreal value = QFontMetricsF(valueFont(scale)).horizontalAdvance(figure.value);
    // An empty unit measures 0, which also makes `figureWidth` leave out the spacing.
    const qreal unit = figure.unit.isEmpty() ? 0 : QFontMetricsF(unitFont(scale)).horizontalAdvance(figure.unit);
    return { value, unit };
}

qreal figureWidth(const std::pair<qreal, qreal>& advances)
{
    return advances.first + (advances.second > 0 ? valueUnitSpacing + advances.second : 0);
}

// The largest scale, in small steps, at which the value and its unit fit `width` together.
qreal fittingFigureScale(const StatValue& figure, qreal width)
{
    // Measured at full size first, so a figure that fits keeps scale 1 without any search.
    const qreal full = figureWidth(figureAdvances(figure, 1));
    if (full <= width)
        return 1;
    // Text does not shrink exactly in proportion (hinting, rounding to device pixels): from the proportional guess
    // down until it fits.
    qreal scale = std::floor(std::max(width, qreal(0)) / full / figureScaleStep) * figureScaleStep;
    // Starts from the proportional guess: 150 of room for a full width of 200 gives about 0.75,
    // then steps of 0.025 follow until the measured width fits. The result never goes under 0.1,
    // even at width 0 where nothing fits.
    while (scale > smallestFigureScale && figureWidth(figureAdvances(figure, scale)) > width)
        scale -= figureScaleStep;
    return std::max(scale, smallestFigureScale);
}
QFont contextFont()
{
    return DarkUI::font(11);
}
QFont invitationFont()
{
    return DarkUI::font(12.5, QFont::Medium);
}

constexpr int invitationFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

qreal lineHeight(const QFont& font)
{
    // Rounded up, so each stacked part starts on a whole unit.
    return std::ceil(QFontMetricsF(font).height());
}

void drawShownLine(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& shown)
{
    // Draws text that is already fitted; it does no eliding of its own.
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text)
{
    // Cuts the text at the right with an ellipsis to the rectangle's width.
    drawShownLine(painter, rect, font, color, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

StatBlockLayout statBlockLayout(const StatBlockState& state, qreal contentWidth)
{
    // A negative content width is treated as 0, so no rectangle gets a negative width.
    const qreal width = std::max(qreal(0), contentWidth);
    StatBlockLayout layout;
    layout.title = QRectF(0, 0, width, lineHeight(SectionHeader::headerFont()));
    qreal y = layout.title.bottom() + statBlockSpacing;
    if (state.showsFigures()) {
        const QFontMetricsF value(valueFont());
        const QFontMetricsF unit(unitFont());
        // The row's height comes from the full-size fonts, so a shrunk figure leaves the baseline,
        // the bar and the context line where they were.
        const qreal ascent = std::max(value.ascent(), unit.ascent());
        const qreal descent = std::max(value.descent(), unit.descent());
        layout.value = QRectF(0, y, width, std::ceil(ascent + descent));
        layout.baseline = y + ascent;
        const StatValue figure = DashFormat::statValue(state.hours, state.style);
        layout.figureScale = fittingFigureScale(figure, width);
        const auto [valueAdvance, unitAdvance] = figureAdvances(figure, layout.figureScale);
        layout.valueText = QRectF(0, y, valueAdvance, layout.value.height());
        // With no unit, `unitText` stays a null rectangle, and `paintStatBlock` tests for that.
        if (unitAdvance > 0)
            layout.unitText = QRectF(valueAdvance + valueUnitSpacing, y, unitAdvance, layout.value.height());
        y = layout.value.bottom() + statBlockSpacing;
        layout.bar = QRectF(0, y, width, statBarHeight);
        y = layout.bar.bottom() + statBlockSpacing;
        layout.context = QRectF(0, y, width, lineHeight(contextFont()));
        y = layout.context.bottom();
    } else {
        const QRectF text
            = QFontMetricsF(invitationFont()).boundingRect(QRectF(0, 0, width, 1e6), invitationFlags, state.invitation);
        layout.invitation = QRectF(0, y, width, std::max(statInvitationMinimumHeight, std::ceil(text.height())));
        y = layout.invitation.bottom();
    }
    // The content ends at the last part's bottom, with no trailing spacing.
    layout.height = y;
    return layout;
}

qreal statBlockHeight(const StatBlockState& state, qreal width)
{
    // The layout gets the width less the padding on both sides, and the padding is added back to
    // the height.
    return statBlockLayout(state, width - 2 * DashboardCard::padding).height + 2 * DashboardCard::padding;
}

QString statContextShown(const QString& context, qreal width)
{
    // Index of the first digit. With none, the figure counts as starting at 0, so no words come
    // before it.
    qsizetype figure = 0;
    while (figure < context.size() && !context.at(figure).isDigit())
        ++figure;
    if (figure == context.size())
        figure = 0;
    qsizetype words = figure; // the space before the figure stays
    // Example: "of 2 h goal" has its first digit at 3, and `words` drops back over the space to 2,
    // covering just "of".
    while (words > 0 && context.at(words - 1).isSpace())
        --words;
    return fittedText(contextFont(), context, width, 0, words);
}

qreal statBarFillWidth(double fraction, qreal trackWidth)
{
    // `!(fraction > 0)` also rejects NaN, and an empty track gets no fill.
    if (!(fraction > 0) || trackWidth <= 0)
        return 0;
    if (fraction >= 1)
        return trackWidth;
    // Example: on a track of 200, a fraction of 0.01 gives 2, which is raised to 4, while 0.5
    // gives 100. The cap at the track keeps a track narrower than 4 from overflowing.
    return std::min(trackWidth, std::max(statBarMinimumFill, qreal(fraction) * trackWidth));
}

QString statBlockAccessibleLabel(const StatBlockState& state)
{
    const QString separator = QStringLiteral(", ");
    if (!state.showsFigures())
        return state.title + separator + state.invitation;
    const StatValue figure = DashFormat::statValue(state.hours, state.style);
    return state.title + separator + figure.value + QLatin1Char(' ') + figure.unit + separator + state.context;
}

void paintStatBlock(QPainter& painter, const QRectF& rect, const StatBlockState& state)
{
    paintDashboardCardBackground(painter, rect);
    const qreal padding = DashboardCard::padding;
    const QRectF content = rect.adjusted(padding, padding, -padding, -padding);
    // Recomputed from the same state and content width as `heightForWidth`, so the painting fills
    // the height the layout was given.
    StatBlockLayout layout = statBlockLayout(state, content.width());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Layout rectangles are relative to the content's top left; `save`/`restore` undoes this
    // translation along with the render hints.
    painter.translate(content.topLeft());
    drawLine(painter, layout.title, SectionHeader::headerFont(), SectionHeader::headerColor(),
        SectionHeader::shownText(state.title));

    if (state.showsFigures()) {
        const StatValue figure = DashFormat::statValue(state.hours, state.style);
        painter.setFont(valueFont(layout.figureScale));
        painter.setPen(QColor(Qt::white));
        // Drawn at the shared baseline point rather than in a rectangle, so a scaled value and its
        // unit sit on one line.
        painter.drawText(QPointF(layout.valueText.left(), layout.baseline), figure.value);
        if (!layout.unitText.isNull()) {
            painter.setFont(unitFont(layout.figureScale));
            painter.setPen(DarkUI::white(0.6));
            painter.drawText(QPointF(layout.unitText.left(), layout.baseline), figure.unit);
        }

        painter.setPen(Qt::NoPen);
        painter.fillPath(capsule(layout.bar), DarkUI::white(0.08));
        const qreal fill = statBarFillWidth(state.fraction, layout.bar.width());
        if (fill > 0)
            painter.fillPath(capsule(QRectF(layout.bar.topLeft(), QSizeF(fill, layout.bar.height()))), state.accent);

        // `drawShownLine` is used because `statContextShown` has already fitted the text; eliding
        // it again would cut the figure.
        drawShownLine(painter, layout.context, contextFont(), DarkUI::white(0.6),
            statContextShown(state.context, layout.context.width()));
    } else {
        painter.setFont(invitationFont());
        painter.setPen(DarkUI::white(0.72));
        // Uses the flags the layout measured with, so the wrapped lines fit the invitation's
        // rectangle.
        painter.drawText(layout.invitation, invitationFlags, state.invitation);
    }
    painter.restore();
}

StatBlock::StatBlock(StatBlockState state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lets layouts ask `heightForWidth`, since the height depends on the state and the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(statBlockAccessibleLabel(m_state));
}

void StatBlock::setState(StatBlockState state)
{
    // The defaulted `==` compares every field; an equal state skips the relayout and the repaint.
    if (state == m_state)
        return;
    m_state = std::move(state);
    setAccessibleName(statBlockAccessibleLabel(m_state));
    // Height can change with the state, for example between figures and a wrapped invitation.
    updateGeometry();
    update();
}

int StatBlock::heightForWidth(int width) const
{
    // Rounded up, so a fractional height is not cut off.
    return int(std::ceil(statBlockHeight(m_state, width)));
}

QSize StatBlock::sizeHint() const
{
    return QSize(preferredWidth, heightForWidth(preferredWidth));
}

QSize StatBlock::minimumSizeHint() const
{
    return QSize(smallestWidth, heightForWidth(smallestWidth));
}

void StatBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStatBlock(painter, QRectF(rect()), m_state);
}

} // namespace forvale
