#include "kit/ButtonKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace forvale {

bool clickOnReturn(QAbstractButton& button, QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    // One press per press: a held key does not repeat the action.
    if (!event->isAutoRepeat() && button.isEnabled())
        button.click();
    event->accept();
    return true;
}

} // namespace forvale
