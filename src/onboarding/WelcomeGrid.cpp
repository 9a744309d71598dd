/*
 * Lays child widgets out in equal-width rows whose column count follows the widget's width.
 * `place` positions the cells, and `heightForWidth` repeats the same row arithmetic so layouts can
 * reserve the height. Cells are held through `QPointer`, so deleted ones drop out of both.
 * Placement reruns on each added cell, each resize and each layout request.
 */
#include "onboarding/WelcomeGrid.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace forvale {

WelcomeGrid::WelcomeGrid(qreal minColumnWidth, qreal columnSpacing, qreal rowSpacing, QWidget* parent)
    : QWidget(parent)
    , m_minColumnWidth(minColumnWidth)
    , m_columnSpacing(columnSpacing)
    , m_rowSpacing(rowSpacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WelcomeGrid::addCell(QWidget* cell)
{
    // `setParent` hides a widget, so it is shown again after.
    cell->setParent(this);
    m_cells.append(cell);
    cell->show();
    place();
    updateGeometry();
}

QList<QWidget*> WelcomeGrid::cells() const
{
    QList<QWidget*> cells;
    // Cells deleted elsewhere are skipped.
    for (const QPointer<QWidget>& cell : m_cells) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

int WelcomeGrid::columnCount(qreal width) const
{
    // With minimum 200 and spacing 12, a width of 624 gives 636 / 212 = 3 columns, and 600 gives
    // 2.88, so 2. Widths below the minimum still give 1.
    return std::max(1, static_cast<int>(std::floor((width + m_columnSpacing) / (m_minColumnWidth + m_columnSpacing))));
}

int WelcomeGrid::heightForWidth(int width) const
{
    const QList<QWidget*> all = cells();
    // A grid with no cells takes no height.
    if (all.isEmpty())
        return 0;
    const int columns = columnCount(width);
    qreal height = 0;
    for (qsizetype row = 0; row * columns < all.size(); ++row) {
        int tallest = 0;
        for (qsizetype i = row * columns; i < std::min(all.size(), (row + 1) * columns); ++i)
            tallest = std::max(tallest, all[i]->sizeHint().height());
        // Row spacing falls only between rows, never above the first.
        height += tallest + (row > 0 ? m_rowSpacing : 0);
    }
    return static_cast<int>(std::ceil(height));
}

QSize WelcomeGrid::sizeHint() const
{
    // Reports its current width, but never less than one column.
    const int width = std::max(static_cast<int>(m_minColumnWidth), this->width());
    return QSize(width, heightForWidth(width));
}

QSize WelcomeGrid::minimumSizeHint() const
{
    const int width = static_cast<int>(m_minColumnWidth);
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

void WelcomeGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool WelcomeGrid::event(QEvent* event)
{
    // Posted when a cell's size hint changes; the cells are placed again and the parent's layout
    // is told the height may differ.
    if (event->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::event(event);
}

void WelcomeGrid::place()
{
    const QList<QWidget*> all = cells();
    const qreal width = this->width();
    const int columns = columnCount(width);
    // Spacing comes out first, then the rest is split. For example, 624 wide in 3 columns with
    // spacing 12 gives (624 − 24) / 3 = 200.
    const qreal columnWidth = std::max<qreal>(0, (width - (columns - 1) * m_columnSpacing) / columns);
    qreal y = 0;
    for (qsizetype row = 0; row * columns < all.size(); ++row) {
        int tallest = 0;
        const qsizetype end = std::min(all.size(), (row + 1) * columns);
        for (qsizetype i = row * columns; i < end; ++i)
            tallest = std::max(tallest, all[i]->sizeHint().height());
        for (qsizetype i = row * columns; i < end; ++i) {
            const qreal x = static_cast<qreal>(i - row * columns) * (columnWidth + m_columnSpacing);
            // Every cell in a row is stretched to the row's tallest height.
            all[i]->setGeometry(QRectF(x, y, columnWidth, tallest).toRect());
        }
        y += tallest + m_rowSpacing;
    }
}

} // namespace forvale
