#include "settings/SettingsView.h"

#include "tracking/DailyGoal.h"
#include "kit/DarkScrollArea.h"
#include "kit/DarkUI.h"
#include "settings/AutoModeSection.h"
#include "settings/CeremonySection.h"
#include "settings/FocusSection.h"
#include "settings/SettingsRig.h"
#include "support/TestEnvironment.h"
#include "tracking/IdleMonitor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

using namespace forvale;
using forvale::test::SettingsRig;

TEST(SettingsView, OpeningAndClosingWritesNothing)
{
    SettingsRig rig;
    // Stored values too, so that no control writes back what it opened with; the link is on, so its listing runs.
    rig.store([&](AppSettings& s) { s.setIdleThresholdSeconds(90); });
    rig.store([&](AppSettings& s) { s.setDailyGoalHours(0.25); });
    rig.store([&](AppSettings& s) { s.setCeremonyDisabled(true); });
    rig.store([&](AppSettings& s) { s.setFocusLinked(true); });
    rig.store([&](AppSettings& s) { s.setFocusStartShortcut(QStringLiteral("Gone")); });

    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    test::processEvents();
    rig.answerListing({ QStringLiteral("Deep Work") });
    view.close();
    rig.view.reset();

    EXPECT_TRUE(rig.writes.isEmpty()) << rig.writes.join(QLatin1Char(' ')).toStdString();
}

TEST(SettingsView, EachOpeningReadsThePreferencesAgain)
{
    SettingsRig rig;
    EXPECT_EQ(rig.open().focusSection()->dailyGoalHours(), 2.0);
    rig.view.reset();
    // Changed elsewhere while the window was closed.
    rig.settings.setDailyGoalHours(5.5);
    EXPECT_EQ(rig.open().focusSection()->dailyGoalHours(), 5.5);
}

TEST(SettingsView, VersionLineNamesTheVersionAndTheBuild)
{
    struct Case {
        QString version;
        QString build;
        const char* expected;
    };
    const Case cases[] = {
        { QStringLiteral("1.4.2"), QStringLiteral("a1b2c3d4e5"), "Forvale 1.4.2 (a1b2c3d4e5)" },
        { QStringLiteral("1.4.2"), QString(), "Forvale 1.4.2 (?)" },
        { QString(), QString(), "Forvale ? (?)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsView::versionLine(c.version, c.build), QString::fromUtf8(c.expected));

    SettingsRig rig;
    const QString shown = rig.open().footer()->text();
    EXPECT_EQ(shown, SettingsView::versionLine());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Forvale "))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("? ("))) << "the version comes from the build";
}

TEST(SettingsView, CaptionsAreNeverCut)
{
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    test::processEvents();
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    int captions = 0;
    for (QLabel* label : labels) {
        if (!label->wordWrap() || !label->isVisibleTo(&view))
            continue;
        ++captions;
        // Exactly its height at its width: less would cut it, more would float it away from its row.
        EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    EXPECT_GE(captions, 5);
}

// Every caption speaks of what happens on this system: nothing about the other system's services, permissions,
// notices or applications that have no build here.
TEST(SettingsView, CaptionsDescribeWhatThisSystemDoes)
{
    SettingsRig rig;
    rig.runner.available = false;
    SettingsView& view = rig.open();
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    for (const QWidget* widget : view.findChildren<QWidget*>())
        texts << widget->toolTip();
    const QString all = texts.join(u'\n');
    for (const char* untrue : { "silencing", "Screen Recording", "permission", "background item", "login item", "Xcode",
             "Mail ", "Codex", "menu bar", "Mac", "Finder" })
        EXPECT_FALSE(all.contains(QLatin1String(untrue))) << untrue;

    for (const QString& caption : {
             QStringLiteral("Adds Forvale to your desktop's autostart list, so it starts each time you log in."),
             QStringLiteral("Presenter mode: turn this off before a screen share and the ceremony never crashes "
                            "your call. It's a manual switch on purpose: Linux gives no dependable sign that your "
                            "screen is being shared, and Forvale would rather ask you than guess and get it wrong."),
         })
        EXPECT_TRUE(texts.contains(caption)) << caption.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Zed, Sublime Text and Android Studio count as Build, Blender as Design, "
                                            "Slack and Discord as Connections, Obsidian and Todoist as Founder Ops")));
}

TEST(SettingsView, TheFooterStandsTwoSpacingsAndTwoBelowTheDataCard)
{
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    test::processEvents();
    QWidget* column = view.findChild<QWidget*>(QStringLiteral("settingsColumn"));
    ASSERT_NE(column, nullptr);
    const QWidget* footer = view.findChild<QWidget*>(QStringLiteral("versionLine"));
    ASSERT_NE(footer, nullptr);
    int lastCardBottom = -1;
    for (const QWidget* card : view.findChildren<QWidget*>(QStringLiteral("sectionCard")))
        lastCardBottom = std::max(lastCardBottom, card->mapTo(column, QPoint(0, card->height())).y());
    // 18 between the column's items, the zero-height item's own 18, and the footer's 2.
    EXPECT_EQ(footer->mapTo(column, QPoint()).y() - lastCardBottom, 2 * 18 + 2);
}

// Every control writes the one preferences file: while it cannot be written the window says so once, in a line of its
// own above the column that stays in view wherever the column is scrolled, at this opening and the next, until a
// write works.
TEST(SettingsView, APreferencesWriteThatFailsIsToldAboveTheColumnUntilAWriteWorks)
{
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    test::processEvents();
    ASSERT_TRUE(view.preferencesError()->isHidden());
    // A folder where the file belongs: no write of it can succeed.
    const QString path = rig.settings.store().filePath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));

    // A change in the card furthest down, with the column scrolled to it.
    QScrollBar* scroll = view.scrollArea()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    view.autoModeSection()->setAutoModeOn(false);
    ASSERT_TRUE(rig.settings.sync().has_value());
    test::processEvents();

    QLabel* line = view.preferencesError();
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(),
        QStringLiteral("Couldn\u2019t save your settings: Forvale.conf: Is a directory. They stay in use, and Forvale "
                       "tries again at your next change and when it quits."));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), DarkUI::danger());
    // Whole, between the top strip and the column, inside the window.
    EXPECT_LE(line->geometry().bottom(), view.scrollArea()->geometry().top());
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_GE(line->x(), 0);
    EXPECT_LE(line->geometry().right(), view.width());
    const QImage drawn = view.grab().toImage();
    int dangerPixels = 0;
    for (int y = line->y(); y <= line->geometry().bottom(); ++y)
        for (int x = line->x(); x <= line->geometry().right(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (pixel.red() > 180 && pixel.green() < 140 && pixel.blue() > 80 && pixel.blue() < 170)
                ++dangerPixels;
        }
    EXPECT_GT(dangerPixels, 100) << "drawn in the danger colour";

    // Opened again while the failure stands, the window says it again.
    rig.view.reset();
    SettingsView& again = rig.open();
    EXPECT_FALSE(again.preferencesError()->isHidden());

    // A write that works takes it away.
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_EQ(rig.settings.sync(), std::nullopt);
    EXPECT_TRUE(again.preferencesError()->isHidden());
    EXPECT_FALSE(rig.settings.isAutoModeEnabled());
}

// The window manager draws the title bar; right under it the column begins, with no empty band between.
TEST(SettingsView, TheColumnBeginsRightUnderTheTitleBar)
{
    SettingsRig rig;
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    test::processEvents();
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    const auto focus = std::find_if(
        labels.cbegin(), labels.cend(), [](const QLabel* label) { return label->text() == QStringLiteral("FOCUS"); });
    ASSERT_NE(focus, labels.cend());
    EXPECT_LE((*focus)->mapTo(&view, QPoint(0, 0)).y(), 28) << "an empty band above the column";
}
