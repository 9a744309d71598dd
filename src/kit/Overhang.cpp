#include "kit/Overhang.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr const char* overhangProperty = "forvaleOverhang";

QSize shrunk(const QSize& size, const QMargins& margins)
{
    // Unbounded sizes stay unbounded.
    const auto less = [](int length, int by) { return length >= QWIDGETSIZE_MAX ? length : std::max(0, length - by); };
    return { less(size.width(), margins.left() + margins.right()),
        less(size.height(), margins.top() + margins.bottom()) };
}

} // namespace

void setOverhang(QWidget* widget, const QMargins& margins)
{
    widget->setProperty(overhangProperty, QVariant::fromValue(margins));
    widget->setContentsMargins(margins);
}

QMargins overhang(const QWidget* widget)
{
    const QVariant value = widget ? widget->property(overhangProperty) : QVariant();
    return value.isValid() ? value.value<QMargins>() : QMargins();
}

QMargins shadowOverhang(qreal radius, const QPointF& offset)
{
    // A blur radius reads as two standard deviations of the gaussian, which fades out by three.
    const qreal reach = 1.5 * std::max(qreal(0), radius) + 1;
    const auto side = [](qreal length) { return int(std::ceil(std::max(qreal(0), length))); };
    return { side(reach - offset.x()), side(reach - offset.y()), side(reach + offset.x()), side(reach + offset.y()) };
}

OverhangItem::OverhangItem(QWidget* widget, Qt::Alignment alignment)
    : QWidgetItem(widget)
{
    setAlignment(alignment);
}

QMargins OverhangItem::margins() const
{
    return overhang(widget());
}

QSize OverhangItem::sizeHint() const
{
    return isEmpty() ? QSize(0, 0) : shrunk(QWidgetItem::sizeHint(), margins());
}

QSize OverhangItem::minimumSize() const
{
    return isEmpty() ? QSize(0, 0) : shrunk(QWidgetItem::minimumSize(), margins());
}

QSize OverhangItem::maximumSize() const
{
    return isEmpty() ? QSize(0, 0) : shrunk(QWidgetItem::maximumSize(), margins());
}

int OverhangItem::heightForWidth(int width) const
{
    const QMargins m = margins();
    return std::max(0, QWidgetItem::heightForWidth(width + m.left() + m.right()) - m.top() - m.bottom());
}

void OverhangItem::setGeometry(const QRect& rect)
{
    if (isEmpty())
        return;
    // The base places the contents rectangle by the sizes above; the widget then reaches past it.
    QWidgetItem::setGeometry(rect);
    QWidget* w = widget();
    w->setGeometry(w->geometry().marginsAdded(margins()));
}

QRect OverhangItem::geometry() const
{
    return QWidgetItem::geometry().marginsRemoved(margins());
}

// `addWidget` first, so the widget is parented (now, or when the layout is installed) as any other; then its plain
// item gives way to an overhanging one.
void addOverhanging(QBoxLayout* layout, QWidget* widget, Qt::Alignment alignment)
{
    layout->addWidget(widget, 0, alignment);
    const int index = layout->indexOf(widget);
    delete layout->takeAt(index);
    layout->insertItem(index, new OverhangItem(widget, alignment));
}

void addOverhanging(QGridLayout* layout, QWidget* widget, int row, int column, Qt::Alignment alignment)
{
    layout->addWidget(widget, row, column, alignment);
    delete layout->takeAt(layout->indexOf(widget));
    layout->addItem(new OverhangItem(widget, alignment), row, column);
}

} // namespace forvale
