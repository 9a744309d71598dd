#include "shell/MainMenu.h"

#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

TEST(MainMenu, HoldsQuitAndTheEditCommandsWithTheirKeys)
{
    int quits = 0;
    MainMenu menu([&] { ++quits; });

    EXPECT_EQ(menu.quitAction()->text(), QStringLiteral("Quit Forvale"));
    EXPECT_EQ(menu.quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    menu.quitAction()->trigger();
    EXPECT_EQ(quits, 1);

    EXPECT_EQ(menu.editMenuTitle(), QStringLiteral("Edit"));
    QStringList titles;
    QStringList keys;
    for (const QAction* action : menu.editActions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        keys << action->shortcut().toString();
    }
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("-"), QStringLiteral("Cut"),
            QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All") }));
    EXPECT_EQ(keys,
        (QStringList { QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+Z"), QString(), QStringLiteral("Ctrl+X"),
            QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+A") }));
}

TEST(MainMenu, GoesIntoOrdinaryWindowsOnlyAsTheyAreShown)
{
    MainMenu menu([] {});
    menu.attachToEveryWindow();

    auto window = std::make_unique<QWidget>();
    auto tool = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto dialog = std::make_unique<QDialog>();
    auto child = new QWidget(window.get());
    EXPECT_FALSE(window->actions().contains(menu.quitAction()));

    window->show();
    tool->show();
    dialog->show();
    test::processEvents();

    EXPECT_TRUE(window->actions().contains(menu.quitAction()));
    EXPECT_EQ(window->actions().size(), 7) << "Quit and the six Edit commands, each once";
    EXPECT_TRUE(tool->actions().isEmpty()) << "panels answer their own keys";
    EXPECT_TRUE(dialog->actions().isEmpty());
    EXPECT_TRUE(child->actions().isEmpty());

    window->hide();
    window->show();
    test::processEvents();
    EXPECT_EQ(window->actions().size(), 7);
}

TEST(MainMenu, EditCommandGoesToTheFocusedField)
{
    MainMenu menu([] {});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("some text"));
    layout->addWidget(field);
    menu.attachTo(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));

    field->deselect();
    const auto selectAll = std::find_if(menu.editActions().cbegin(), menu.editActions().cend(),
        [](const QAction* action) { return action->text() == QStringLiteral("Select All"); });
    ASSERT_NE(selectAll, menu.editActions().cend());
    (*selectAll)->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("some text"));
}
