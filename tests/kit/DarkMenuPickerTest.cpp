#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"

#include "KitTestSupport.h"

#include <QMenu>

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
