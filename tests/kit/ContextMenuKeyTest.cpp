#include "kit/ContextMenuKey.h"
#include "kit/DarkMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

// A control with a menu of its own, as the mode chips have: it counts the requests and opens nothing.
class MenuControl final : public QWidget {
public:
    explicit MenuControl(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<QContextMenuEvent::Reason> requests;
    QPoint at;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        requests << event->reason();
        at = event->pos();
        event->accept();
    }
};

// What reaches a window once the control with the keyboard let a key go, but for the modifiers' own presses.
class KeyWitness final : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            keys << event->key();
    }
};

// A window with the filter installed on the application, as the application installs it, for one test.
struct KeyRig {
    ContextMenuKey filter;
    KeyWitness window;
    QVBoxLayout* column = new QVBoxLayout(&window);

    KeyRig() { QCoreApplication::instance()->installEventFilter(&filter); }
    ~KeyRig()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
    }

    template <typename T> T* add(T* control)
    {
        column->addWidget(control);
        return control;
    }
    void focus(QWidget* control)
    {
        window.resize(240, 240);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
    }
};

QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
}

} // namespace

TEST(ContextMenuKey, TellsTheKeysThatAskForAMenu)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool asks;
    };
    const Case cases[] = {
        { "Menu", Qt::Key_Menu, Qt::NoModifier, false, true },
        { "Shift+F10", Qt::Key_F10, Qt::ShiftModifier, false, true },
        { "Shift+F10 on a keypad's modifier", Qt::Key_F10, Qt::ShiftModifier | Qt::KeypadModifier, false, true },
        { "Shift+F10 held", Qt::Key_F10, Qt::ShiftModifier, true, false },
        { "F10", Qt::Key_F10, Qt::NoModifier, false, false },
        { "Ctrl+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false, false },
        { "Shift+Menu", Qt::Key_Menu, Qt::ShiftModifier, false, false },
        { "Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isContextMenuKey(keyPress(c.key, c.modifiers, c.autoRepeat)), c.asks);
    }
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_FALSE(isContextMenuKey(release));
}

// Shift+F10 reaches the control with the keyboard as the Menu key's context menu event does, once, at its middle;
// the key is spent. A control without a menu lets the key go on to its window, and so does every other key.
TEST(ContextMenuKey, ShiftF10AsksTheControlWithTheKeyboardForItsMenu)
{
    KeyRig rig;
    auto* withMenu = rig.add(new MenuControl(&rig.window));
    auto* without = rig.add(new QWidget(&rig.window));
    without->setFocusPolicy(Qt::StrongFocus);
    rig.focus(withMenu);

    QTest::keyClick(withMenu, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(withMenu->requests, QList { QContextMenuEvent::Keyboard });
    EXPECT_LE((withMenu->at - withMenu->rect().center()).manhattanLength(), 1);
    EXPECT_TRUE(rig.window.keys.isEmpty()) << "the key is spent on the menu";

    QTest::keyClick(withMenu, Qt::Key_F10);
    QTest::keyClick(withMenu, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(withMenu->requests.size(), 1);
    EXPECT_EQ(rig.window.keys, (QList<int> { Qt::Key_F10, Qt::Key_F10 }));

    rig.window.keys.clear();
    without->setFocus(Qt::TabFocusReason);
    QTest::keyClick(without, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(rig.window.keys, QList<int> { Qt::Key_F10 }) << "no menu there: the key goes on";
    EXPECT_EQ(withMenu->requests.size(), 1);
}

// The Menu key's context menu event comes from the platform before the key: the filter adds none of its own, and
// opens nothing while a menu is up.
TEST(ContextMenuKey, LeavesTheMenuKeyToThePlatformAndOpenMenusAlone)
{
    KeyRig rig;
    auto* control = rig.add(new MenuControl(&rig.window));
    rig.focus(control);
    QTest::keyClick(control, Qt::Key_Menu);
    EXPECT_TRUE(control->requests.isEmpty());

    QMenu open;
    open.addAction(QStringLiteral("Rename\u2026"));
    open.popup(rig.window.mapToGlobal(QPoint(10, 10)));
    ASSERT_EQ(QApplication::activePopupWidget(), &open);
    QTest::keyClick(&open, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(control->requests.isEmpty());
}

// A field's own menu, by Shift+F10 and by the Menu key alike (the platform's event), is the kit's dark one: a text
// edit is asked by the keyboard itself and not through its viewport, where a click asks it.
TEST(ContextMenuKey, AFieldsMenuByKeyIsTheDarkOne)
{
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    };
    const Case cases[] = {
        { "line edit", [](QWidget* parent) { return new QLineEdit(QStringLiteral("draft"), parent); } },
        { "text edit", [](QWidget* parent) { return new QTextEdit(QStringLiteral("draft"), parent); } },
        { "plain text edit", [](QWidget* parent) { return new QPlainTextEdit(QStringLiteral("draft"), parent); } },
    };
    QMenu reference;
    applyDarkMenuStyle(&reference);
    for (const Case& c : cases) {
        for (const bool menuKey : { false, true }) {
            SCOPED_TRACE(testing::Message() << c.name << (menuKey ? ", Menu" : ", Shift+F10"));
            KeyRig rig;
            QWidget* field = rig.add(c.make(&rig.window));
            useDarkContextMenu(field);
            rig.focus(field);
            if (menuKey)
                ASSERT_TRUE(requestContextMenuByKey(*field));
            else
                QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->styleSheet(), reference.styleSheet());
            QStringList items;
            for (const QAction* action : menu->actions())
                items << action->text().remove(u'&').section(u'\t', 0, 0);
            EXPECT_TRUE(items.contains(QStringLiteral("Select All"))) << items.join(u',').toStdString();
            EXPECT_TRUE(rig.window.keys.isEmpty());
        }
    }
}
