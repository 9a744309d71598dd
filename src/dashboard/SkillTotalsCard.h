#pragma once

#include "dashboard/DashboardCard.h"
#include "tracking/DurationStyle.h"
#include "tracking/Skill.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

namespace forvale {

// The hours of one skill as the tracker totals them.
struct SkillTotal {
    Skill skill;
    double hours = 0;
    friend bool operator==(const SkillTotal&, const SkillTotal&) = default;
};

// The skills with time, most hours first; equal hours keep the order given (the catalogue's).
QList<SkillTotal> skillTotalsRows(const QList<SkillTotal>& totals);
// What the bars are measured against (the top skill's hours) and the shares against (every skill's hours), each at
// least 0.001 so the divisions stay finite.
double skillTotalsTopHours(const QList<SkillTotal>& rows);
double skillTotalsTotalHours(const QList<SkillTotal>& totals);
// A skill's share of all hours, as `DashFormat::percentShare` writes it ("<1%" under half a percent, "2%" at 2.5 %).
QString skillShareText(double hours, double totalHours);
// The fill of a bar: its part of the track against the top skill, never under 12.
inline constexpr qreal skillBarMinimumFill = 12;
qreal skillBarFillWidth(double hours, double topHours, qreal trackWidth);

// Where the parts of a row go on a row `width` wide: the name column (`skillNameMinimumWidth()` to 128: 112 while the
// bar keeps 48, half of what the fixed columns leave when that is more), the bar taking the rest, the hours
// (`hoursWidth`) and the share (32), 10 apart.
struct SkillTotalRowLayout {
    QRectF name;
    QRectF bar;
    QRectF hours;
    QRectF share;
};
// The font of the names, and the narrowest their column gets: 72, or what the longest built-in name needs.
QFont skillNameFont();
qreal skillNameMinimumWidth();
inline constexpr qreal skillRowBarHeight = 16;
inline constexpr qreal skillHoursMinimumWidth = 44;
SkillTotalRowLayout skillTotalRowLayout(qreal width, qreal height, qreal hoursWidth = skillHoursMinimumWidth);
// The narrowest row that shows each of `rows`' names whole, up to the name column's ideal width (112), beside a bar of
// readable length and the figures of a `hoursWidth` hours column.
qreal skillTotalRowWholeWidth(const QList<SkillTotal>& rows, qreal hoursWidth = skillHoursMinimumWidth);
// The hours column of the card: 44, widened to the widest of the rows' hours in `style` so that no figure is cut
// and the columns of every row line up.
qreal skillHoursColumnWidth(const QList<SkillTotal>& rows, DurationStyle style);
// The font of the hours, drawn with equal digits.
QFont skillHoursFont();
qreal skillTotalRowHeight();

struct SkillTotalRowState {
    SkillTotal total;
    double topHours = 0.001;
    double totalHours = 0.001;
    DurationStyle style;
    qreal hoursWidth = skillHoursMinimumWidth;
    friend bool operator==(const SkillTotalRowState&, const SkillTotalRowState&) = default;
};
// "Design, 3.5 h, 40%".
QString skillTotalRowAccessibleLabel(const SkillTotalRowState& row);
// One row: the name (cut with an ellipsis when long), the bar, the hours and the share.
void paintSkillTotalRow(QPainter& painter, const QRectF& rect, const SkillTotalRowState& row);

// One painted row of the card.
class SkillTotalRow : public QWidget {
    Q_OBJECT
public:
    explicit SkillTotalRow(SkillTotalRowState state, QWidget* parent = nullptr);
    const SkillTotalRowState& state() const { return m_state; }
    void setState(SkillTotalRowState state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SkillTotalRowState m_state;
};

// The "Hours by skill" card: one row per skill with time, its bar against the top skill and its share of all hours;
// a line in their place until there is any time.
class SkillTotalsCard : public DashboardCard {
    Q_OBJECT
public:
    explicit SkillTotalsCard(QWidget* parent = nullptr);

    // One entry per catalogue skill, in catalogue order, zero hours included, then the other skills with time;
    // `style` is read when the page is built.
    void setTotals(const QList<SkillTotal>& totals, DurationStyle style);

    // The rows shown, in order.
    QList<SkillTotalRow*> rows() const { return m_rows; }
    bool showsEmptyLine() const;
    // The narrowest the card shows its rows whole at (see `skillTotalRowWholeWidth`), its padding included.
    int wholeWidth() const { return m_wholeWidth; }

private:
    int m_wholeWidth = 0;
    QList<SkillTotal> m_totals;
    DurationStyle m_style;
    QLabel* m_empty;
    QList<SkillTotalRow*> m_rows;
};

} // namespace forvale
