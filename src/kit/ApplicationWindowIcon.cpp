#include "kit/ApplicationWindowIcon.h"

#include <QEvent>
#include <QWidget>

namespace forvale {

ApplicationWindowIcon::ApplicationWindowIcon(QIcon icon, QObject* parent)
    : QObject(parent)
    , m_icon(std::move(icon))
{
}

bool ApplicationWindowIcon::isUnmanaged(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || widget.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

void ApplicationWindowIcon::apply(QWidget& widget) const
{
    if (!widget.isWindow() || m_icon.isNull())
        return;
    const bool hasOwn = widget.testAttribute(Qt::WA_SetWindowIcon);
    if (isUnmanaged(widget)) {
        if (hasOwn && widget.windowIcon().cacheKey() == m_icon.cacheKey())
            widget.setWindowIcon(QIcon());
    } else if (!hasOwn) {
        widget.setWindowIcon(m_icon);
    }
}

bool ApplicationWindowIcon::eventFilter(QObject* watched, QEvent* event)
{
    // Create comes from the widget's constructor, with the flags it was made with; ParentChange follows a later
    // setWindowFlags. Both come before the widget is first shown, which is when its native window is made.
    if ((event->type() == QEvent::Create || event->type() == QEvent::ParentChange) && watched->isWidgetType())
        apply(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace forvale
