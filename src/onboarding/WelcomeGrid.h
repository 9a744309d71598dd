#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace forvale {

// A grid of adaptive columns: as many columns of at least `minColumnWidth` as fit the width, sharing it equally,
// filled row by row from the leading edge. Each row is as tall as its tallest cell. Its height follows its width.
class WelcomeGrid : public QWidget {
    Q_OBJECT
public:
    WelcomeGrid(qreal minColumnWidth, qreal columnSpacing, qreal rowSpacing, QWidget* parent = nullptr);

    // Takes the cell as a child, after the others.
    void addCell(QWidget* cell);
    QList<QWidget*> cells() const;
    // How many columns a width holds (at least one).
    int columnCount(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    qreal m_minColumnWidth;
    qreal m_columnSpacing;
    qreal m_rowSpacing;
    QList<QPointer<QWidget>> m_cells;
};

} // namespace forvale
