#include "kit/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace forvale {

bool isContextMenuKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool requestContextMenuByKey(QWidget& control)
{
    // Where the platform puts the Menu key's menu: at a field's caret, in the middle of anything else.
    const QPoint at = control.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, control.mapToGlobal(at), Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &request);
    return request.isAccepted();
}

ContextMenuKey::ContextMenuKey(QObject* parent)
    : QObject(parent)
{
}

bool ContextMenuKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The platform sends the Menu key's own context menu event, before the key.
    if (!isContextMenuKey(key) || key.key() == Qt::Key_Menu || QApplication::activePopupWidget())
        return false;
    // Once, to the control the key went to: a key no one takes is handed on to the control's parents too.
    auto* control = static_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    if (control != (focused ? focused : control->window()))
        return false;
    return requestContextMenuByKey(*control);
}

} // namespace forvale
