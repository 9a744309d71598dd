#include "panel/CommandCenterPanel.h"

#include "kit/GlassBackground.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace forvale {

namespace {

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

CommandCenterPanel::CommandCenterPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("commandCenterPanel"));
    setWindowTitle(QStringLiteral("Forvale Command Center"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    prepareGlassWindow(this);
    resize(320, 420);
}

void CommandCenterPanel::setOnCancel(std::function<void()> onCancel)
{
    m_onCancel = std::move(onCancel);
}
void CommandCenterPanel::setOnReturn(std::function<void()> onReturn)
{
    m_onReturn = std::move(onReturn);
}
void CommandCenterPanel::setOnDeactivate(std::function<void()> onDeactivate)
{
    m_onDeactivate = std::move(onDeactivate);
}

bool CommandCenterPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && m_onDeactivate)
        m_onDeactivate();
    return handled;
}

void CommandCenterPanel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key == Qt::Key_Escape && plain) {
        if (m_onCancel)
            m_onCancel();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain && !isTextInput(QApplication::focusWidget())) {
        if (m_onReturn)
            m_onReturn();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forvale
