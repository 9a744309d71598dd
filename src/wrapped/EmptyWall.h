#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace forvale {

// The small fixed picture of the recap's empty page: sixteen unlit hour dots in two rows of eight, radius 7 on a
// 21 pitch, 163 × 37. It shows the same for everyone and never a lit dot.
class EmptyWall : public QWidget {
    Q_OBJECT
public:
    static constexpr int wallWidth = 163;
    static constexpr int wallHeight = 37;
    static constexpr qreal dotRadius = 7;

    // The dots' centres in drawing order: the top row left to right, then the bottom row.
    static QList<QPointF> centres();
    static void paint(QPainter& painter, const QPointF& origin);

    explicit EmptyWall(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
