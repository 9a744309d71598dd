#include "settings/SettingsKeyboard.h"

#include "kit/BrandToggle.h"
#include "kit/DarkButton.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkScrollArea.h"
#include "kit/StepChip.h"
#include "settings/AutoModeSection.h"
#include "settings/AccentSlider.h"
#include "settings/CeremonySection.h"
#include "settings/DataSection.h"
#include "settings/FocusSection.h"
#include "settings/GeneralSection.h"
#include "settings/PlainButton.h"
#include "settings/SettingsRig.h"
#include "support/RingPixels.h"
#include "tracking/IdleMonitor.h"
#include "automode/AutoSkillMonitor.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

SettingsView& openShown(SettingsRig& rig)
{
    SettingsView& view = rig.open();
    view.resize(480, 620);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    return view;
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key(key), modifiers);
}

// Whether the control is wholly inside the scroll area's viewport, with its ring's room.
bool inView(SettingsView& view, QWidget* control)
{
    QWidget* viewport = view.scrollArea()->viewport();
    const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
    return viewport->rect().contains(shown);
}

// How many of 24 points along the ring are drawn in the accent colour.
int accentPointsOnRing(SettingsView& view)
{
    const SettingsFocusRing* ring = view.keyboard()->ring();
    return test::accentPointsAlong(*ring, ring->ringPath(), view);
}

} // namespace

// Tab walks every control once: each shows the ring as it takes the keyboard, and the column scrolls to it.
TEST(SettingsKeyboard, EveryControlShowsTheRingAndComesIntoViewAsTabReachesIt)
{
    SettingsRig rig;
    SettingsView& view = openShown(rig);
    EXPECT_EQ(QApplication::focusWidget(), &view) << "no control has the keyboard before the user aims it";
    EXPECT_FALSE(view.keyboard()->ring()->isShown());

    std::set<std::string> kinds;
    QWidget* first = nullptr;
    for (int step = 0; step < 60; ++step) {
        press(Qt::Key_Tab);
        QWidget* control = QApplication::focusWidget();
        ASSERT_NE(control, nullptr);
        if (control == first)
            break;
        if (!first)
            first = control;
        SCOPED_TRACE(control->metaObject()->className() + (" " + control->objectName().toStdString()));
        EXPECT_NE(control, &view);
        EXPECT_EQ(view.keyboard()->ring()->target(), control);
        EXPECT_TRUE(inView(view, control));
        EXPECT_GE(accentPointsOnRing(view), 18);
        kinds.insert(control->metaObject()->className());
    }
    EXPECT_EQ(first, view.focusSection()->idleSlider()) << "the first Tab reaches the first control";
    for (const char* kind : { "forvale::AccentSlider", "forvale::StepChip", "forvale::BrandToggle",
             "forvale::DarkMenuPicker", "forvale::DarkButton", "forvale::PlainButton" })
        EXPECT_TRUE(kinds.count(kind)) << kind;
}

// A click is the pointer's: the ring goes and the keyboard goes back to the window, so Space after clicking a
// switch and scrolling away from it changes nothing.
TEST(SettingsKeyboard, AClickLeavesNoControlWithTheKeyboard)
{
    SettingsRig rig;
    SettingsView& view = openShown(rig);
    press(Qt::Key_Tab);
    ASSERT_TRUE(view.keyboard()->ring()->isShown());

    BrandToggle* login = view.generalSection()->loginToggle();
    view.scrollArea()->ensureWidgetVisible(login);
    QTest::mouseClick(login, Qt::LeftButton, {}, login->switchRect().center().toPoint());
    EXPECT_TRUE(view.generalSection()->launchAtLogin());
    EXPECT_NE(QApplication::focusWidget(), login);
    EXPECT_FALSE(view.keyboard()->ring()->isShown());

    view.scrollArea()->verticalScrollBar()->setValue(0);
    press(Qt::Key_Space);
    EXPECT_TRUE(view.generalSection()->launchAtLogin()) << "a key never acts on the control last clicked";
}

// Each control answers the keys of its kind, and one that a key reaches out of sight comes into view first.
TEST(SettingsKeyboard, EachControlAnswersTheKeysOfItsKind)
{
    SettingsRig rig;
    SettingsView& view = openShown(rig);
    FocusSection& focus = *view.focusSection();
    AccentSlider* slider = focus.idleSlider();

    const struct {
        int key;
        int minutes;
    } steps[] = {
        { Qt::Key_Right, 4 },
        { Qt::Key_Left, 3 },
        { Qt::Key_Up, 4 },
        { Qt::Key_Down, 3 },
        { Qt::Key_End, 10 },
        { Qt::Key_Home, 1 },
        { Qt::Key_PageUp, 2 },
        { Qt::Key_PageDown, 1 },
    };
    slider->setFocus(Qt::TabFocusReason);
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        press(step.key);
        EXPECT_EQ(focus.idleMinutes(), step.minutes);
        // A key step is a finished change: it is stored at once.
        EXPECT_EQ(rig.settings.idleThresholdSeconds(), step.minutes * 60);
    }

    focus.goalUpChip()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(focus.dailyGoalHours(), 2.5);
    press(Qt::Key_Space);
    EXPECT_EQ(focus.dailyGoalHours(), 3.0);

    CeremonySection& ceremony = *view.ceremonySection();
    ceremony.rippleToggle()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_FALSE(ceremony.isRippleOn());
    press(Qt::Key_Return);
    EXPECT_TRUE(ceremony.isRippleOn());

    DarkMenuPicker* picker = view.generalSection()->stylePicker();
    for (const auto& [key, modifiers] :
        { std::pair { Qt::Key_Down, Qt::NoModifier }, std::pair { Qt::Key_Up, Qt::NoModifier },
            std::pair { Qt::Key_Down, Qt::AltModifier }, std::pair { Qt::Key_Return, Qt::NoModifier } }) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        picker->setFocus(Qt::TabFocusReason);
        // QPushButton shows its menu modally: the check and the close run inside it.
        bool opened = false;
        QTimer::singleShot(0, picker, [&] {
            opened = picker->itemMenu()->isVisible();
            picker->itemMenu()->close();
        });
        press(key, modifiers);
        EXPECT_TRUE(opened);
        // The closed menu hands the window back on a later turn.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (QApplication::activeWindow() != &view)
                view.activateWindow();
            return QApplication::activeWindow() == &view;
        }));
    }

    view.generalSection()->welcomeButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(rig.welcomeReplays, 1);

    // Out of sight when the key comes: the column brings it back before it acts.
    PlainButton* erase = view.dataSection()->eraseButton();
    erase->setFocus(Qt::TabFocusReason);
    view.scrollArea()->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(inView(view, erase));
    press(Qt::Key_Space);
    EXPECT_TRUE(view.dataSection()->isConfirmingErase());
    EXPECT_GT(view.scrollArea()->verticalScrollBar()->value(), 0);
    // The keyboard stays in the card: on "Cancel", in view; Escape puts it back on "Erase everything".
    EXPECT_EQ(QApplication::focusWidget(), view.dataSection()->cancelButton());
    test::processEvents();
    EXPECT_TRUE(inView(view, view.dataSection()->confirmationRow()));
    press(Qt::Key_Escape);
    EXPECT_FALSE(view.dataSection()->isConfirmingErase());
    EXPECT_EQ(QApplication::focusWidget(), erase);
}

// The wheel turned over the slider while scrolling the window passes on to the window (the slider ignores it and
// keeps its value); the slider with the keyboard takes it as steps.
TEST(SettingsKeyboard, OnlyTheSliderWithTheKeyboardTakesTheWheel)
{
    SettingsRig rig;
    SettingsView& view = openShown(rig);
    AccentSlider* slider = view.focusSection()->idleSlider();
    const QPoint over = slider->rect().center();
    const auto turn = [&] {
        QWheelEvent wheel(over, slider->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        return wheel.isAccepted();
    };
    EXPECT_FALSE(turn());
    EXPECT_EQ(view.focusSection()->idleMinutes(), 3);
    EXPECT_TRUE(rig.writes.isEmpty());

    slider->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(turn());
    EXPECT_EQ(view.focusSection()->idleMinutes(), 4);
}

namespace {

// Opens the picker by a key, presses `keys` in its menu and returns the item highlighted as it opened.
QString pickByKeys(SettingsView& view, DarkMenuPicker* picker, int openKey, const QList<int>& keys)
{
    picker->setFocus(Qt::TabFocusReason);
    QString highlighted = QStringLiteral("nothing");
    QTimer::singleShot(0, picker, [&] {
        QMenu* menu = picker->itemMenu();
        if (menu->activeAction())
            highlighted = menu->activeAction()->text();
        for (const int key : keys)
            QTest::keyClick(menu, Qt::Key(key));
    });
    press(openKey);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (QApplication::activeWindow() != &view)
            view.activateWindow();
        return QApplication::activeWindow() == &view;
    }));
    return highlighted;
}

} // namespace

// A picker opened by keys starts on the current choice: from "Natural", three Downs and Return reach the fourth
// style (they used to land on the third, the first Down only reaching the first item).
TEST(SettingsKeyboard, PickersOpenOnTheCurrentChoice)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    rig.settle();
    SettingsView& view = openShown(rig);
    DarkMenuPicker* style = view.generalSection()->stylePicker();
    ASSERT_EQ(rig.settings.durationStyle(), DurationStyle(DurationStyle::natural));
    EXPECT_EQ(pickByKeys(view, style, Qt::Key_Down, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }),
        GeneralSection::styleMenuText(DurationStyle::natural));
    EXPECT_EQ(rig.settings.durationStyle(), DurationStyle(DurationStyle::clock));
    EXPECT_EQ(pickByKeys(view, style, Qt::Key_Space, { Qt::Key_Up, Qt::Key_Return }),
        GeneralSection::styleMenuText(DurationStyle::clock));
    EXPECT_EQ(rig.settings.durationStyle(), DurationStyle(DurationStyle::minutes));

    // An application's row opens on the skill it counts toward, and on "Not set" once that is chosen.
    AutoModeAppRow* slack = view.autoModeSection()->appRows().first();
    const QString connections = rig.catalogue.by(QStringLiteral("connections")).name();
    ASSERT_EQ(slack->picker()->title(), connections);
    EXPECT_EQ(pickByKeys(view, slack->picker(), Qt::Key_Return, { Qt::Key_Escape }), connections);
    rig.monitor->setRule(QStringLiteral("slack"), std::nullopt);
    rig.settle();
    EXPECT_EQ(pickByKeys(view, slack->picker(), Qt::Key_Space, { Qt::Key_Escape }), QStringLiteral("Not set"));
    rig.monitor->setRule(QStringLiteral("slack"), QString(AutoSkillMonitor::ignoreRuling));
    rig.settle();
    EXPECT_EQ(pickByKeys(view, slack->picker(), Qt::Key_Space, { Qt::Key_Escape }), QStringLiteral("Ignore"));
}

// "Your apps" re-sorts as applications are met again; Tab follows the rows as they read now, each row's picker then
// its forget button, right after the switch above the list.
TEST(SettingsKeyboard, TabFollowsYourAppsAsTheyReadAfterAReSort)
{
    SettingsRig rig;
    for (const char* app : { "gimp", "slack", "inkscape" }) {
        rig.monitor->recordSeenApp(QString::fromLatin1(app), QString::fromLatin1(app));
        rig.clock.advance(60);
    }
    rig.settle();
    SettingsView& view = openShown(rig);
    AutoModeSection& section = *view.autoModeSection();
    // Met again: the first row seen goes to the top; then one new application joins.
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("gimp"));
    rig.clock.advance(60);
    rig.monitor->recordSeenApp(QStringLiteral("krita"), QStringLiteral("krita"));
    rig.settle();
    const QList<AutoModeAppRow*> rows = section.appRows();
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(rows.first()->bundleId(), QStringLiteral("krita"));

    QList<QWidget*> expected;
    for (AutoModeAppRow* row : rows)
        expected << row->picker() << row->forgetButton();
    section.autoStartToggle()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
    for (qsizetype i = 0; i < expected.size(); ++i)
        press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), section.autoStartToggle());
}
