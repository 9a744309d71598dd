#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"

#include "KitTestSupport.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace forvale;

TEST(DarkMenuPicker, ItemsRunTheirActionAndTheCallerSetsTheTitle)
{
    DarkMenuPicker picker(QStringLiteral("Design"));
    QString chosen;
    picker.addItem(QStringLiteral("Design"), [&] { chosen = QStringLiteral("Design"); });
    QAction* rnd = picker.addItem(QStringLiteral("R&D"), [&] { chosen = QStringLiteral("R&D"); });
    ASSERT_EQ(picker.itemMenu()->actions().size(), 2);
    // An ampersand in a name is shown, not taken as a shortcut mark.
    EXPECT_EQ(rnd->text(), QStringLiteral("R&&D"));
    rnd->trigger();
    EXPECT_EQ(chosen, QStringLiteral("R&D"));
    EXPECT_EQ(picker.title(), QStringLiteral("Design")); // no selection of its own
    picker.setTitle(QStringLiteral("R&D"));
    EXPECT_EQ(picker.title(), QStringLiteral("R&D"));
    EXPECT_TRUE(picker.text().isEmpty());
}

TEST(DarkMenuPicker, LongTitleIsCutAtItsEndWhileTheChevronStays)
{
    const QString title = QStringLiteral("A very long skill name that does not fit");
    DarkMenuPicker picker(title);
    picker.resize(picker.sizeHint());
    EXPECT_EQ(picker.shownTitle(), title);

    picker.resize(120, picker.sizeHint().height());
    const QString shown = picker.shownTitle();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(title.startsWith(shown.chopped(1)));

    // The chevron is drawn at the trailing edge inside the padding.
    QImage image(120, picker.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    picker.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int brightest = 0;
    for (int x = 120 - 12 - 10; x < 120 - 12; ++x)
        for (int y = 0; y < picker.height(); ++y)
            brightest = std::max(brightest, image.pixelColor(x, y).red());
    EXPECT_GT(brightest, 80);
}

// Opened by keys, the menu highlights the current choice, so the arrows move from it: Down and Return choose the
// item after it. With no current item (or one the menu no longer holds) nothing is highlighted.
TEST(DarkMenuPicker, OpensOnTheCurrentItemByKeys)
{
    const struct {
        const char* name;
        int current; // index of the current item; -1 none; -2 an item removed since
        int openKey;
        QString chosenAfterDown;
    } cases[] = {
        { "the second, by Space", 1, Qt::Key_Space, QStringLiteral("Minutes") },
        { "the first, by Return", 0, Qt::Key_Return, QStringLiteral("Clock") },
        { "the third, by Down", 2, Qt::Key_Down, QStringLiteral("Hours") },
        { "none", -1, Qt::Key_Space, QStringLiteral("Natural") },
        { "one removed", -2, Qt::Key_Space, QStringLiteral("Natural") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* picker = new DarkMenuPicker(QStringLiteral("Natural"), &window);
        QString chosen;
        QList<QAction*> items;
        for (const QString& text :
            { QStringLiteral("Natural"), QStringLiteral("Clock"), QStringLiteral("Minutes"), QStringLiteral("Hours") })
            items << picker->addItem(text, [&chosen, text] { chosen = text; });
        if (c.current >= 0)
            picker->setCurrentItem(items[c.current]);
        if (c.current == -2) {
            auto* gone = picker->addItem(QStringLiteral("Gone"), {});
            picker->setCurrentItem(gone);
            picker->itemMenu()->removeAction(gone);
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        picker->setFocus(Qt::TabFocusReason);
        QString highlighted = QStringLiteral("nothing");
        // The menu runs modally: the keys inside it are pressed from within.
        QTimer::singleShot(0, picker, [&] {
            QMenu* menu = picker->itemMenu();
            if (menu->activeAction())
                highlighted = menu->activeAction()->text();
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(picker, Qt::Key(c.openKey));
        EXPECT_EQ(highlighted, c.current >= 0 ? items[c.current]->text() : QStringLiteral("nothing"));
        EXPECT_EQ(chosen, c.chosenAfterDown);
    }
}
