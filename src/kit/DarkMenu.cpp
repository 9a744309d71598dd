#include "kit/DarkMenu.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace forvale {

namespace {

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Style sheets give menu items no role of their own; the one per-item state they can tell apart without changing
// behaviour is the menu's default action, so the destructive item is carried as that and drawn without the bold
// that default items otherwise get.
QString styleSheet()
{
    return QStringLiteral("QMenu { background-color: #1A1A21; border: 1px solid %1; padding: 4px; }"
                          "QMenu::item { color: %2; padding: 5px 16px; border-radius: 5px; }"
                          "QMenu::item:selected { background-color: %3; color: white; }"
                          "QMenu::item:disabled { color: %4; }"
                          "QMenu::item:default { color: %5; font-weight: normal; }"
                          "QMenu::item:default:selected { background-color: %6; color: white; }"
                          "QMenu::separator { height: 1px; background: %7; margin: 4px 6px; }")
        .arg(rgba(DarkUI::white(0.11)), rgba(DarkUI::white(0.88)), rgba(withOpacity(DarkUI::accent(), 0.90)),
            rgba(DarkUI::white(0.35)), rgba(DarkUI::danger()), rgba(withOpacity(DarkUI::danger(), 0.85)),
            rgba(DarkUI::hairline()));
}

// Builds the field's standard menu dark where the field would build it light. A text edit's menu is asked of its
// viewport by a click, and of the edit itself by the keyboard.
class DarkContextMenu final : public QObject {
public:
    explicit DarkContextMenu(QWidget& field)
        : QObject(&field)
        , m_field(field)
    {
    }

    QWidget* target() const
    {
        if (auto* edit = qobject_cast<QAbstractScrollArea*>(&m_field))
            return edit->viewport();
        return &m_field;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu || (watched != target() && watched != &m_field))
            return false;
        QMenu* menu = nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(&m_field))
            menu = line->createStandardContextMenu();
        else if (auto* text = qobject_cast<QTextEdit*>(&m_field))
            menu = text->createStandardContextMenu();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(&m_field))
            menu = plain->createStandardContextMenu();
        if (!menu)
            return false;
        applyDarkMenuStyle(menu);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        event->accept();
        return true;
    }

private:
    QWidget& m_field;
};

} // namespace

void useDarkContextMenu(QWidget* textField)
{
    const QString marker = QStringLiteral("darkContextMenu");
    if (!textField || textField->findChild<QObject*>(marker, Qt::FindDirectChildrenOnly))
        return;
    if (!qobject_cast<QLineEdit*>(textField) && !qobject_cast<QTextEdit*>(textField)
        && !qobject_cast<QPlainTextEdit*>(textField))
        return;
    auto* menus = new DarkContextMenu(*textField);
    menus->setObjectName(marker);
    menus->target()->installEventFilter(menus);
    if (menus->target() != textField)
        textField->installEventFilter(menus);
}

void applyDarkMenuStyle(QMenu* menu)
{
    if (!menu)
        return;
    menu->setStyleSheet(styleSheet());
    menu->setFont(DarkUI::font(13));
}

void setDestructiveAction(QMenu* menu, QAction* action)
{
    if (menu)
        menu->setDefaultAction(action);
}

bool isDestructiveAction(const QMenu* menu, const QAction* action)
{
    return menu && action && menu->defaultAction() == action;
}

} // namespace forvale
