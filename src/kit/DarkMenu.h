#pragma once

class QAction;
class QMenu;
class QWidget;

namespace forvale {

// The kit's dark menu, for pop-up menus and the menu picker alike: a near-black panel with a hairline border,
// items in white 0.88 on the UI font at 13, the accent behind the item under the pointer, hairline separators.
void applyDarkMenuStyle(QMenu* menu);

// Draws `action` as the menu's destructive choice: its text in the danger colour, and the danger colour behind it
// under the pointer. A menu has at most one; marking another moves the role to it. The menu must be dark
// (`applyDarkMenuStyle`) for the colours to show.
void setDestructiveAction(QMenu* menu, QAction* action);
bool isDestructiveAction(const QMenu* menu, const QAction* action);

// A text field's own menu (Copy, Select All, and for an editable field Cut and Paste) in the dark style instead of
// the platform's light one. For a line edit, a text edit or a plain text edit; anything else is left alone.
void useDarkContextMenu(QWidget* textField);

} // namespace forvale
