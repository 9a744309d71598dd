#include "kit/Color.h"
#include "kit/DarkMenu.h"
#include "kit/DarkUI.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// The pixel inside `rect` that leans furthest towards red, and the brightest one.
struct Inks {
    QColor reddest;
    QColor brightest;
};

Inks inksIn(const QImage& image, const QRect& rect)
{
    Inks inks { Qt::black, Qt::black };
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() - c.green() > inks.reddest.red() - inks.reddest.green())
                inks.reddest = c;
            if (c.lightness() > inks.brightest.lightness())
                inks.brightest = c;
        }
    }
    return inks;
}

} // namespace

TEST(DarkMenu, DrawsADarkPanelWithTheDestructiveItemInTheDangerColour)
{
    QMenu menu;
    applyDarkMenuStyle(&menu);
    QAction* rename = menu.addAction(QStringLiteral("Rename\u2026"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Writing"));
    setDestructiveAction(&menu, remove);
    EXPECT_TRUE(isDestructiveAction(&menu, remove));
    EXPECT_FALSE(isDestructiveAction(&menu, rename));
    EXPECT_EQ(menu.font().family(), DarkUI::font(13).family());

    menu.ensurePolished();
    menu.adjustSize();
    QImage image = menu.grab().toImage();
    const QColor panel = image.pixelColor(image.width() / 2, 2);
    EXPECT_LT(panel.lightness(), 40) << "the panel is dark";

    const Inks plain = inksIn(image, menu.actionGeometry(rename));
    EXPECT_GT(plain.brightest.lightness(), 150) << "an ordinary item is white";
    EXPECT_LT(plain.reddest.red() - plain.reddest.green(), 30);
    const Inks danger = inksIn(image, menu.actionGeometry(remove));
    const QColor rose = DarkUI::danger();
    EXPECT_GT(danger.reddest.red() - danger.reddest.green(), (rose.red() - rose.green()) / 2)
        << "the destructive item is drawn in the danger colour";

    // Under the pointer the destructive item sits on the danger colour; an ordinary one on the accent.
    menu.setActiveAction(remove);
    image = menu.grab().toImage();
    const QRect removeRect = menu.actionGeometry(remove);
    const QColor behindRemove = image.pixelColor(removeRect.left() + 3, removeRect.center().y());
    EXPECT_GT(behindRemove.red(), 180);
    EXPECT_LT(behindRemove.green(), 120);
    menu.setActiveAction(rename);
    image = menu.grab().toImage();
    const QRect renameRect = menu.actionGeometry(rename);
    const QColor behindRename = image.pixelColor(renameRect.left() + 3, renameRect.center().y());
    EXPECT_GT(behindRename.blue(), 180);
    EXPECT_LT(behindRename.green(), behindRename.blue());

    // The role moves; a menu has one destructive item at most.
    setDestructiveAction(&menu, rename);
    EXPECT_TRUE(isDestructiveAction(&menu, rename));
    EXPECT_FALSE(isDestructiveAction(&menu, remove));
}
