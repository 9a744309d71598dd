#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace forvale {

// Whether a key press asks for a context menu: the Menu key, or Shift+F10, the desktop's other key for one (a
// keyboard without a Menu key has only that). A held key asks once.
bool isContextMenuKey(const QKeyEvent& event);

// Asks `control` for its context menu as the keyboard does: the context menu event the platform sends for the Menu
// key, at the control's text cursor or middle, passed on to its parents while none takes it. True when one took it.
bool requestContextMenuByKey(QWidget& control);

// Shift+F10 opens the context menu of the control that has the keyboard, as the Menu key does: the X11 platform turns
// only the Menu key into a context menu event, so on a keyboard without one a mode's "Change color…" or a field's
// Paste could not be reached. Installed on the application once, before its first window; the key is spent only when
// a control took the menu. Nothing happens while a menu is open.
class ContextMenuKey final : public QObject {
    Q_OBJECT

public:
    explicit ContextMenuKey(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace forvale
