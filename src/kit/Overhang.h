#pragma once

#include <QMargins>
#include <QPointF>
#include <QWidgetItem>

class QBoxLayout;
class QGridLayout;
class QWidget;

namespace forvale {

// Room a widget draws in past its place in a layout, so that a glow, a shadow or a swelling ring around its shape
// takes no room of its own and is not cut at the shape's edge. The widget's contents margins are that room: its
// layout item places the contents rectangle where the shape belongs, and the widget's own rectangle reaches past it
// by the margins. Whatever holds such a widget at its edge needs room there too, its own or its parent's.
void setOverhang(QWidget* widget, const QMargins& margins);
QMargins overhang(const QWidget* widget);
// The room a shadow of that blur radius and offset reaches past its shape, in whole points on every side.
QMargins shadowOverhang(qreal radius, const QPointF& offset = {});

// The layout item of a widget with an overhang: the layout sees the widget's contents rectangle (its size hints
// less the margins) and the widget is given that rectangle grown by the margins. `addOverhanging` adds one.
class OverhangItem final : public QWidgetItem {
public:
    explicit OverhangItem(QWidget* widget, Qt::Alignment alignment = {});

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;

private:
    QMargins margins() const;
};

// Adds the widget to the layout as `addWidget` does (it becomes a child of the layout's widget), placed by an
// `OverhangItem`.
void addOverhanging(QBoxLayout* layout, QWidget* widget, Qt::Alignment alignment = {});
void addOverhanging(QGridLayout* layout, QWidget* widget, int row, int column, Qt::Alignment alignment = {});

} // namespace forvale
