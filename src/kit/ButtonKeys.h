#pragma once

class QAbstractButton;
class QKeyEvent;

namespace forvale {

// Return and Enter press a focused button as Space does: Qt's buttons answer only Space outside a dialog. For a
// button's keyPressEvent; true when the key was taken.
bool clickOnReturn(QAbstractButton& button, QKeyEvent* event);

} // namespace forvale
