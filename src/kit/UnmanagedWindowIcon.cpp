#include "kit/UnmanagedWindowIcon.h"

#include <QEvent>
#include <QPixmap>
#include <QWidget>

namespace forvale {

UnmanagedWindowIcon::UnmanagedWindowIcon(QObject* parent)
    : QObject(parent)
{
}

bool UnmanagedWindowIcon::isUnmanaged(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || widget.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

QIcon UnmanagedWindowIcon::bareIcon()
{
    static const QIcon icon = [] {
        QPixmap pixel(1, 1);
        pixel.fill(Qt::transparent);
        return QIcon(pixel);
    }();
    return icon;
}

void UnmanagedWindowIcon::apply(QWidget& widget)
{
    if (isUnmanaged(widget) && !widget.testAttribute(Qt::WA_SetWindowIcon))
        widget.setWindowIcon(bareIcon());
}

bool UnmanagedWindowIcon::eventFilter(QObject* watched, QEvent* event)
{
    // Create comes from the widget's constructor, with the flags it was made with; ParentChange follows a later
    // setWindowFlags. Both come before the widget is first shown, which is when its native window is made.
    if ((event->type() == QEvent::Create || event->type() == QEvent::ParentChange) && watched->isWidgetType())
        apply(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace forvale
