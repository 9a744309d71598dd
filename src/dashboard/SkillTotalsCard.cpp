/*
 * Lays out and paints the "Hours by skill" card. Each skill with hours becomes one row: its name,
 * a glass bar scaled to the top skill, its hours, and its share of the total. Free functions pick
 * the rows, the maxima and the column widths and split a row into rectangles. paintSkillTotalRow
 * draws one row from its state, and SkillTotalRow repaints that state. SkillTotalsCard rebuilds
 * every row when the totals or the style change, gives all rows one hours column, and shows a line
 * of text when no skill has hours.
 */
#include "dashboard/SkillTotalsCard.h"

#include "dashboard/SectionHeader.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/PlainLabel.h"
#include "kit/Surfaces.h"
#include "kit/TabularText.h"
#include "tracking/DashFormat.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr qreal columnSpacing = 10;
constexpr qreal nameMinimumWidth = 72;
constexpr qreal nameMaximumWidth = 128;
constexpr qreal nameIdealWidth = 112;
constexpr qreal barReadableWidth = 48;
constexpr qreal shareWidth = 32;
constexpr qreal barCornerRadius = 7;
// Lower bound for the top and total hours, so the bar fill and the share never divide by zero.
constexpr qreal floorHours = 0.001;

QFont shareFont()
{
    return DarkUI::font(11);
}

void drawText(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
    Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    // Cut to the rectangle's width with a trailing ellipsis, on a single line.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

QList<SkillTotal> skillTotalsRows(const QList<SkillTotal>& totals)
{
    QList<SkillTotal> rows;
    for (const SkillTotal& total : totals) {
        // Skills with zero or negative hours get no row.
        if (total.hours > 0)
            rows.append(total);
    }
    // A stable sort, so skills with equal hours keep the order they were given in.
    std::stable_sort(
        rows.begin(), rows.end(), [](const SkillTotal& a, const SkillTotal& b) { return a.hours > b.hours; });
    return rows;
}

double skillTotalsTopHours(const QList<SkillTotal>& rows)
{
    // The first row is the largest, because the rows come sorted in descending order. No rows
    // gives the floor.
    return std::max(rows.isEmpty() ? 0.0 : rows.first().hours, floorHours);
}

double skillTotalsTotalHours(const QList<SkillTotal>& totals)
{
    // Sums every total given, including any that were left out of the rows.
    double sum = 0;
    for (const SkillTotal& total : totals)
        sum += total.hours;
    return std::max(sum, floorHours);
}

QString skillShareText(double hours, double totalHours)
{
    // Example: 2.5 hours of a 10-hour total gives a share of 25.
    return DashFormat::percentShare(hours / totalHours * 100);
}

qreal skillBarFillWidth(double hours, double topHours, qreal trackWidth)
{
    // Example: 3 hours against a top of 6 on a track 200 wide fills 100. A very small share still
    // fills skillBarMinimumFill.
    return std::max(skillBarMinimumFill, hours / topHours * trackWidth);
}

QFont skillHoursFont()
{
    return DarkUI::font(11.5, QFont::Medium);
}

qreal skillHoursColumnWidth(const QList<SkillTotal>& rows, DurationStyle style)
{
    // Starts from skillHoursMinimumWidth, then widens to the widest figure measured with tabular
    // digits. The result is rounded up to whole pixels.
    qreal widest = skillHoursMinimumWidth;
    for (const SkillTotal& row : rows)
        widest = std::max(widest, TabularText::advance(skillHoursFont(), DashFormat::inlineHours(row.hours, style)));
    return std::ceil(widest);
}

QFont skillNameFont()
{
    return DarkUI::font(12.5);
}

qreal skillNameMinimumWidth()
{
    // Measured once: the font of the names never changes while the process runs.
    static const qreal width = [] {
        const QFontMetricsF metrics(skillNameFont());
        qreal widest = nameMinimumWidth;
        // The widest built-in skill name, rounded up and kept between 72 and 128.
        for (const Skill& skill : Skill::defaults())
            widest = std::max(widest, std::ceil(metrics.horizontalAdvance(skill.name())));
        return std::min(widest, nameMaximumWidth);
    }();
    return width;
}

SkillTotalRowLayout skillTotalRowLayout(qreal width, qreal height, qreal hoursWidth)
{
    // The columns other than the name and the bar: the hours, the share (32) and three gaps of 10.
    const qreal fixed = hoursWidth + shareWidth + 3 * columnSpacing;
    const qreal free = std::max<qreal>(0, width - fixed);
    // The name keeps its ideal width while the bar keeps a readable length, grows to half of what the fixed columns
    // leave on a wide card and gives way first on a narrow one, but never below what the built-in names need: a
    // wide hours column ("14,653 min") takes its room from the bar.
    const qreal nameWidth = std::clamp(std::max(std::min(nameIdealWidth, free - barReadableWidth), free / 2),
        skillNameMinimumWidth(), nameMaximumWidth);
    // Worked example: a width of 400 with a 40-wide hours column gives fixed 102 and free 298. The
    // name becomes max(min(112, 250), 149) = 149, clamped to 128, and the bar gets the other 170.
    // At a width of 250, free is 148, the name 100 and the bar 48.
    const qreal barWidth = std::max<qreal>(0, free - nameWidth);
    SkillTotalRowLayout layout;
    layout.name = QRectF(0, 0, nameWidth, height);
    qreal x = nameWidth + columnSpacing;
    // The bar is centred vertically in the row, while the text columns span its full height.
    layout.bar = QRectF(x, (height - skillRowBarHeight) / 2, barWidth, skillRowBarHeight);
    x += barWidth + columnSpacing;
    layout.hours = QRectF(x, 0, hoursWidth, height);
    x += hoursWidth + columnSpacing;
    layout.share = QRectF(x, 0, shareWidth, height);
    return layout;
}

qreal skillTotalRowWholeWidth(const QList<SkillTotal>& rows, qreal hoursWidth)
{
    const QFontMetricsF metrics(skillNameFont());
    // Starts at the width the built-in names need, then widens for every row's name, each rounded
    // up.
    qreal name = skillNameMinimumWidth();
    for (const SkillTotal& row : rows)
        name = std::max(name, std::ceil(metrics.horizontalAdvance(row.skill.name())));
    // The row's layout gives the name this much once the bar keeps its readable length.
    name = std::min(name, nameIdealWidth);
    // The sum of the name, a readable bar, the hours, the share and the three gaps.
    return name + barReadableWidth + hoursWidth + shareWidth + 3 * columnSpacing;
}

qreal skillTotalRowHeight()
{
    const qreal text = std::max({ QFontMetricsF(skillNameFont()).height(), QFontMetricsF(skillHoursFont()).height(),
        QFontMetricsF(shareFont()).height() });
    // The tallest of the three fonts, or the bar's height if that is greater, rounded up.
    return std::ceil(std::max(skillRowBarHeight, text));
}

QString skillTotalRowAccessibleLabel(const SkillTotalRowState& row)
{
    return row.total.skill.name() + QStringLiteral(", ") + DashFormat::inlineHours(row.total.hours, row.style)
        + QStringLiteral(", ") + skillShareText(row.total.hours, row.totalHours);
}

void paintSkillTotalRow(QPainter& painter, const QRectF& rect, const SkillTotalRowState& row)
{
    // save and restore bracket the translate and the render hints, so the caller's painter comes
    // back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Translated so the layout's rectangles, which start at the origin, land inside `rect`.
    painter.translate(rect.topLeft());
    const SkillTotalRowLayout layout = skillTotalRowLayout(rect.width(), rect.height(), row.hoursWidth);

    drawText(painter, layout.name, skillNameFont(), DarkUI::white(0.9), row.total.skill.name(), Qt::AlignLeft);

    paintGlassBarTrack(painter, layout.bar, barCornerRadius);
    QRectF fill = layout.bar;
    // The fill shares the track's position and height; only its width follows the hours.
    fill.setWidth(skillBarFillWidth(row.total.hours, row.topHours, layout.bar.width()));
    paintGlassBarFill(painter, fill, colorFromHexRGB(row.total.skill.hexRGB()), barCornerRadius);

    // The column is as wide as the widest figure, so the hours are never cut; their digits line up row by row.
    painter.setFont(skillHoursFont());
    painter.setPen(DarkUI::white(0.7));
    TabularText::draw(
        painter, layout.hours, Qt::AlignRight | Qt::AlignVCenter, DashFormat::inlineHours(row.total.hours, row.style));
    // The share is cut with an ellipsis if it ever grows wider than its 32-wide column.
    drawText(painter, layout.share, shareFont(), DarkUI::white(0.55), skillShareText(row.total.hours, row.totalHours),
        Qt::AlignRight);
    painter.restore();
}

SkillTotalRow::SkillTotalRow(SkillTotalRowState state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    // Takes any width the layout offers, but the height is fixed at skillTotalRowHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(skillTotalRowAccessibleLabel(m_state));
}

void SkillTotalRow::setState(SkillTotalRowState state)
{
    // An unchanged state neither resets the accessible name nor repaints the row.
    if (state == m_state)
        return;
    m_state = std::move(state);
    setAccessibleName(skillTotalRowAccessibleLabel(m_state));
    update();
}

QSize SkillTotalRow::sizeHint() const
{
    // The ideal name column and a bar as wide again.
    return { static_cast<int>(std::ceil(nameIdealWidth * 2 + m_state.hoursWidth + shareWidth + 3 * columnSpacing)),
        static_cast<int>(skillTotalRowHeight()) };
}

QSize SkillTotalRow::minimumSizeHint() const
{
    // The minimum width: the names' minimum, the minimum bar fill, the hours and share columns,
    // and the three gaps.
    return { static_cast<int>(std::ceil(
                 skillNameMinimumWidth() + skillBarMinimumFill + m_state.hoursWidth + shareWidth + 3 * columnSpacing)),
        static_cast<int>(skillTotalRowHeight()) };
}

void SkillTotalRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints across the whole widget.
    paintSkillTotalRow(painter, QRectF(rect()), m_state);
}

SkillTotalsCard::SkillTotalsCard(QWidget* parent)
    : DashboardCard(parent)
    , m_empty(plainLabel(QStringLiteral("Your active skills will appear after the first session."), DarkUI::font(12),
          DarkUI::white(0.65), this))
{
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(new SectionHeader(QStringLiteral("Hours by skill"), this));
    m_empty->setWordWrap(true);
    contentLayout()->addWidget(m_empty);
    // Computed from an empty list of rows, so the width is known before any totals arrive.
    m_wholeWidth = int(std::ceil(skillTotalRowWholeWidth({}))) + 2 * padding;
}

void SkillTotalsCard::setTotals(const QList<SkillTotal>& totals, DurationStyle style)
{
    // The same totals and style leave the existing rows in place.
    if (totals == m_totals && style == m_style)
        return;
    m_totals = totals;
    m_style = style;
    // The top comes from the rows shown, while the total covers every skill given.
    const QList<SkillTotal> rows = skillTotalsRows(totals);
    const double top = skillTotalsTopHours(rows);
    const double all = skillTotalsTotalHours(totals);
    // One hours column width for all rows, so their figures line up.
    const qreal hoursColumn = skillHoursColumnWidth(rows, style);
    m_wholeWidth = int(std::ceil(skillTotalRowWholeWidth(rows, hoursColumn))) + 2 * padding;

    // At most a catalogue's worth of rows: they are made again rather than matched.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const SkillTotal& total : rows) {
        // Each row gets the shared top, total, style and hours width.
        auto* row = new SkillTotalRow({ total, top, all, style, hoursColumn }, this);
        contentLayout()->addWidget(row);
        m_rows.append(row);
    }
    // The text line shows only when no skill has hours, even if `totals` holds skills with zero
    // hours.
    m_empty->setVisible(rows.isEmpty());
}

bool SkillTotalsCard::showsEmptyLine() const
{
    // isHidden, so the answer holds before the card is shown.
    return !m_empty->isHidden();
}

} // namespace forvale
