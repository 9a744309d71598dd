#include "shell/MainMenu.h"

#include "platform/Vocabulary.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMetaObject>
#include <QWidget>

namespace forvale {

MainMenu::MainMenu(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quitHandler(std::move(quit))
{
    m_quit = new QAction(QStringLiteral("Quit Forvale"), this);
    m_quit->setShortcut(QKeySequence(Vocabulary::quitShortcut()));
    m_quit->setShortcutContext(Qt::WindowShortcut);
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_quitHandler)
            m_quitHandler();
    });

    addEditAction(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo()");
    addEditAction(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo()");
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    m_edit.append(separator);
    addEditAction(QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut()");
    addEditAction(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy()");
    addEditAction(QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste()");
    addEditAction(QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll()");
}

MainMenu::~MainMenu()
{
    if (m_isWatching && qApp)
        qApp->removeEventFilter(this);
}

QAction* MainMenu::addEditAction(const QString& title, const QKeySequence& key, const char* slot)
{
    auto* action = new QAction(title, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    // Sent to whatever has the keyboard focus, as a menu command goes to the first responder.
    const QByteArray signature(slot);
    connect(action, &QAction::triggered, this, [signature] {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->metaObject()->indexOfMethod(signature.constData()) < 0)
            return;
        const QByteArray name = signature.left(signature.indexOf('('));
        QMetaObject::invokeMethod(target, name.constData());
    });
    m_edit.append(action);
    return action;
}

void MainMenu::attachTo(QWidget* window) const
{
    if (!window)
        return;
    window->addAction(m_quit);
    for (QAction* action : m_edit) {
        if (!action->isSeparator())
            window->addAction(action);
    }
}

void MainMenu::attachToEveryWindow()
{
    if (m_isWatching || !qApp)
        return;
    qApp->installEventFilter(this);
    m_isWatching = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isOrdinaryWindow(window))
            attachTo(window);
    }
}

bool MainMenu::isOrdinaryWindow(const QWidget* widget)
{
    return widget && widget->isWindow() && widget->windowType() == Qt::Window;
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isOrdinaryWindow(widget))
            attachTo(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace forvale
