/*
 * Tests for the Auto mode section of the settings window, each built on a fresh SettingsRig. A
 * test first feeds the rig's monitor with seen applications (recordSeenApp, moving the rig's clock
 * between calls to set their order), then calls rig.settle() and rig.open(). It then drives the
 * section's switches, each row's skill picker and the forget buttons. The checks cover the
 * monitor's rules, the stored preferences, row order and titles, the automatic-choice mark, the
 * dimming and the persistence notice. The helpers below find rows by bundle id and pick menu items
 * without a real popup.
 */
#include "settings/AutoModeSection.h"

#include "automode/AutoSkillMonitor.h"
#include "kit/BrandToggle.h"
#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "kit/ElidedLabel.h"
#include "settings/PlainButton.h"
#include "settings/SettingsRig.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/TrackerCore.h"

#include <QAction>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace forvale;
using forvale::test::SettingsRig;

namespace {

// Returns the section of the open view, so it is called only after rig.open(); rows looked up
// through it reflect the section's state at that moment.
AutoModeSection& autoMode(SettingsRig& rig)
{
    return *rig.view->autoModeSection();
}

// Collects bundle ids in appRows() order, so one comparison checks both which applications are
// listed and their order (most recent first).
QStringList rowIds(const AutoModeSection& section)
{
    QStringList ids;
    for (const AutoModeAppRow* row : section.appRows())
        ids.append(row->bundleId());
    return ids;
}

// Linear search by bundle id that returns nullptr when no row has that id; the tests dereference
// the result directly, so each call expects the row to exist.
AutoModeAppRow* row(const AutoModeSection& section, const QString& bundleId)
{
    for (AutoModeAppRow* candidate : section.appRows()) {
        if (candidate->bundleId() == bundleId)
            return candidate;
    }
    return nullptr;
}

// Opens the row's menu as a click would build it, and picks the item with this text.
void choose(AutoModeAppRow* appRow, const QString& text)
{
    // Emitting aboutToShow by hand fills the menu without opening it, so no event loop or visible
    // window is needed to reach the items.
    QMenu* menu = appRow->picker()->itemMenu();
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        // The comparison is exact against action->text(), which doubles ampersands (see the
        // picker-menu test), so a name containing & would have to be given with && here.
        if (!action->isSeparator() && action->text() == text) {
            action->trigger();
            return;
        }
    }
    // ADD_FAILURE records the failure but lets the test go on, so a missing item shows as a
    // failure and not as a silent no-op.
    ADD_FAILURE() << "no item " << text.toStdString();
}

// Reads 1.0 when no opacity effect is installed, so an undimmed widget and one at full opacity
// compare the same.
qreal opacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

// With no application seen, the section opens with Auto mode on and auto-start off, no rows, and
// only the invitation caption shown; the list caption and the persistence notice stay hidden.
TEST(AutoModeSection, NoSeenApplicationLeavesOnlyTheInvitation)
{
    SettingsRig rig;
    rig.open();
    AutoModeSection& section = autoMode(rig);
    EXPECT_TRUE(section.isAutoModeOn());
    EXPECT_FALSE(section.isAutoStartOn());
    EXPECT_TRUE(section.appRows().isEmpty());
    EXPECT_FALSE(section.emptyCaption()->isHidden());
    EXPECT_EQ(section.emptyCaption()->text(), QStringLiteral("Apps you use will appear here once Auto mode is on."));
    EXPECT_TRUE(section.listCaption()->isHidden());
    EXPECT_TRUE(section.persistenceErrorLabel()->isHidden());
}

TEST(AutoModeSection, SwitchingAutoModeOffDimsOnlyTheAutoStartRow)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    rig.settle();
    // Cleared after the seen app has been recorded and settled, so rig.writes holds only what the
    // toggle click below stores.
    rig.writes.clear();
    rig.open();
    AutoModeSection& section = autoMode(rig);
    ASSERT_TRUE(section.autoStartRow()->isEnabled());
    EXPECT_EQ(opacity(section.autoStartRow()), 1.0);

    section.autoModeToggle()->click();
    EXPECT_EQ(rig.writes, QStringList { test::changed(&AppSettings::autoModeEnabledChanged) });
    EXPECT_FALSE(rig.settings.isAutoModeEnabled());
    EXPECT_FALSE(section.autoStartRow()->isEnabled());
    // 0.45 is the dimmed opacity that only the auto-start row takes; the app rows below keep full
    // use.
    EXPECT_EQ(opacity(section.autoStartRow()), 0.45);
    // Turning Auto mode off leaves the auto-start preference unwritten, so it keeps its value for
    // when Auto mode returns.
    EXPECT_FALSE(rig.settings.store().contains(QStringLiteral("auto.autostart")));
    ASSERT_EQ(section.appRows().size(), 1);
    EXPECT_TRUE(section.appRows().first()->isEnabled()) << "the list stays usable";

    // Auto mode goes back on first, so the auto-start toggle is reachable again and its click
    // stores true.
    section.autoModeToggle()->click();
    section.autoStartToggle()->click();
    EXPECT_TRUE(rig.settings.isAutoStartEnabled());
}

TEST(AutoModeSection, ListsSeenApplicationsMostRecentFirstAndFollowsTheMonitor)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    // Sixty seconds on the rig's clock make the second application the more recent, which is why
    // it is expected first in the list below.
    rig.clock.advance(60);
    rig.monitor->recordSeenApp(QStringLiteral("org.example.Unknown"), QStringLiteral("Unknown & Odd"));
    rig.settle();
    rig.open();
    AutoModeSection& section = autoMode(rig);
    EXPECT_EQ(rowIds(section), (QStringList { QStringLiteral("org.example.Unknown"), QStringLiteral("slack") }));
    EXPECT_FALSE(section.listCaption()->isHidden());
    EXPECT_TRUE(section.emptyCaption()->isHidden());

    AutoModeAppRow* unknown = row(section, QStringLiteral("org.example.Unknown"));
    EXPECT_EQ(unknown->nameLabel()->text(), QStringLiteral("Unknown & Odd"));
    // Without a rule the picker shows "Not set" and the automatic-choice mark (sparkles) stays
    // hidden.
    EXPECT_EQ(unknown->picker()->title(), QStringLiteral("Not set"));
    EXPECT_TRUE(unknown->sparkles()->isHidden());
    // Accessible name and tool tip use the display name with its single ampersand, unlike the menu
    // texts.
    EXPECT_EQ(unknown->picker()->accessibleName(), QStringLiteral("Skill for Unknown & Odd"));
    EXPECT_EQ(unknown->forgetButton()->toolTip(), QStringLiteral("Forget Unknown & Odd and its category"));

    // The seed tables file Slack under Connections, as Auto mode's own choice.
    AutoModeAppRow* slack = row(section, QStringLiteral("slack"));
    EXPECT_EQ(slack->picker()->title(), rig.catalogue.by(QStringLiteral("connections")).name());
    // The sparkles mark a skill Auto mode chose itself; a user's choice clears them (see the
    // choices test).
    EXPECT_FALSE(slack->sparkles()->isHidden());

    // An application met while the window is open joins the list at the top.
    rig.clock.advance(60);
    // Recorded while the section is open and after another clock step, so the row appears at the
    // top without reopening the window.
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    EXPECT_EQ(rowIds(section).first(), QStringLiteral("gimp"));
}

TEST(AutoModeSection, PickerMenuOffersNotSetTheCatalogueAndIgnore)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    rig.settle();
    rig.open();
    QMenu* menu = autoMode(rig).appRows().first()->picker()->itemMenu();
    emit menu->aboutToShow();
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—")
                                           : action->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    // Expected layout: "Not set", a separator, every catalogue skill in catalogue order, another
    // separator, then "Ignore".
    QStringList expected { QStringLiteral("Not set"), QStringLiteral("—") };
    for (const Skill& skill : rig.catalogue.skills())
        expected.append(skill.name());
    expected << QStringLiteral("—") << QStringLiteral("Ignore");
    EXPECT_EQ(texts, expected);
}

TEST(AutoModeSection, ChoicesEditTheRulesAndClearTheAutomaticMark)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    rig.settle();
    rig.open();
    AutoModeSection& section = autoMode(rig);
    const QString connections = rig.catalogue.by(QStringLiteral("connections")).name();
    const QString build = rig.catalogue.by(QStringLiteral("building")).name();

    // The skill it already has changes nothing: the mark stays.
    QSignalSpy rulesChanged(rig.monitor.get(), &AutoSkillMonitor::rulesChanged);
    // Picking the skill the row already shows emits no rulesChanged, so the spy must stay at zero
    // and the automatic mark stays.
    choose(row(section, QStringLiteral("slack")), connections);
    EXPECT_EQ(rulesChanged.size(), 0);
    EXPECT_FALSE(row(section, QStringLiteral("slack"))->sparkles()->isHidden());

    // A different skill stores its id as the rule ("building" here), retitles the picker and
    // removes the automatic mark.
    choose(row(section, QStringLiteral("slack")), build);
    EXPECT_EQ(rig.monitor->ruling(QStringLiteral("slack")), QStringLiteral("building"));
    EXPECT_EQ(row(section, QStringLiteral("slack"))->picker()->title(), build);
    EXPECT_TRUE(row(section, QStringLiteral("slack"))->sparkles()->isHidden());

    choose(row(section, QStringLiteral("slack")), QStringLiteral("Ignore"));
    EXPECT_EQ(row(section, QStringLiteral("slack"))->picker()->title(), QStringLiteral("Ignore"));
    // "Not set" removes the stored rule, so ruling() reads nullopt and the picker falls back to
    // its empty title.
    choose(row(section, QStringLiteral("slack")), QStringLiteral("Not set"));
    EXPECT_EQ(rig.monitor->ruling(QStringLiteral("slack")), std::nullopt);
    EXPECT_EQ(row(section, QStringLiteral("slack"))->picker()->title(), QStringLiteral("Not set"));

    // "Not set" where there is no rule does nothing.
    rulesChanged.clear();
    choose(row(section, QStringLiteral("gimp")), QStringLiteral("Not set"));
    EXPECT_EQ(rulesChanged.size(), 0);
}

TEST(AutoModeSection, ForgettingRemovesTheRow)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("slack"), QStringLiteral("Slack"));
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    rig.settle();
    rig.open();
    AutoModeSection& section = autoMode(rig);
    // Forgetting drops both the row and any rule for it; once the last row goes, the invitation
    // caption returns.
    row(section, QStringLiteral("slack"))->forgetButton()->click();
    EXPECT_EQ(rowIds(section), QStringList { QStringLiteral("gimp") });
    EXPECT_EQ(rig.monitor->ruling(QStringLiteral("slack")), std::nullopt);
    row(section, QStringLiteral("gimp"))->forgetButton()->click();
    EXPECT_TRUE(section.appRows().isEmpty());
    EXPECT_FALSE(section.emptyCaption()->isHidden());
}

TEST(AutoModeSection, AFailedSaveIsShownInTheDangerColour)
{
    SettingsRig rig;
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    rig.settle();
    rig.open();
    AutoModeSection& section = autoMode(rig);
    // A folder where the file belongs: the next save cannot replace it.
    ASSERT_TRUE(QFile::remove(AppPaths::autoRulesFile()));
    ASSERT_TRUE(QDir().mkdir(AppPaths::autoRulesFile()));

    choose(row(section, QStringLiteral("gimp")), QStringLiteral("Ignore"));
    // Settled before reading persistenceError(), the same order each test here uses after a change
    // that saves.
    rig.settle();
    ASSERT_TRUE(rig.monitor->persistenceError().has_value());
    EXPECT_FALSE(section.persistenceErrorLabel()->isHidden());
    // The label shows the monitor's error text unchanged and in the danger colour, while the row
    // keeps the choice held in memory.
    EXPECT_EQ(section.persistenceErrorLabel()->text(), *rig.monitor->persistenceError());
    EXPECT_EQ(section.persistenceErrorLabel()->palette().color(QPalette::WindowText), DarkUI::danger());
    // The choice in memory still shows.
    EXPECT_EQ(row(section, QStringLiteral("gimp"))->picker()->title(), QStringLiteral("Ignore"));

    // With the blocking folder gone, the next choice can save, and the notice hides once that save
    // has settled.
    ASSERT_TRUE(QDir().rmdir(AppPaths::autoRulesFile()));
    choose(row(section, QStringLiteral("gimp")), QStringLiteral("Not set"));
    rig.settle();
    EXPECT_TRUE(section.persistenceErrorLabel()->isHidden());
}

TEST(AutoModeSection, AnUnreadableFilesNoticeStaysUntilTheSectionHasBeenOnScreen)
{
    SettingsRig rig;
    {
        QFile damaged(AppPaths::autoRulesFile());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A JSON object cut off after its first key cannot be parsed, so loadIfNeeded() is left
        // with a read error for the monitor to report.
        damaged.write("{\"rules\":");
    }
    rig.monitor->loadIfNeeded();
    rig.monitor->recordSeenApp(QStringLiteral("gimp"), QStringLiteral("GIMP"));
    rig.settle();
    const std::optional<QString> notice = rig.monitor->persistenceError();
    ASSERT_TRUE(notice);
    // The notice begins with a typographic apostrophe (U+2019), so the prefix must match it
    // exactly.
    EXPECT_TRUE(notice->startsWith(QStringLiteral("Couldn\u2019t read Auto mode choices: ")));

    // Built but not yet on screen: the next save keeps the notice.
    rig.open();
    AutoModeSection& section = autoMode(rig);
    choose(row(section, QStringLiteral("gimp")), QStringLiteral("Ignore"));
    rig.settle();
    EXPECT_EQ(section.persistenceErrorLabel()->text(), *notice);

    // Once the section has been on screen, the next successful save clears the read notice from
    // both the monitor and the label.
    rig.view->show();
    EXPECT_TRUE(section.persistenceErrorLabel()->isVisible());
    EXPECT_EQ(section.persistenceErrorLabel()->text(), *notice);
    choose(row(section, QStringLiteral("gimp")), QStringLiteral("Not set"));
    rig.settle();
    EXPECT_EQ(rig.monitor->persistenceError(), std::nullopt);
    EXPECT_TRUE(section.persistenceErrorLabel()->isHidden());
}

TEST(AutoModeSection, TheSwitchesSteerTheRunningMonitor)
{
    SettingsRig rig;
    QStringList started;
    // Collects every skill id the monitor suggests for a self-started session, in order, across
    // all the steps below.
    QObject::connect(rig.monitor.get(), &AbstractAutoSkillMonitor::autoStartSuggested, rig.monitor.get(),
        [&started](const QString& skillId) { started.append(skillId); });
    // The monitor reads its preferences here; with nothing stored, Auto mode is on and the monitor
    // runs.
    rig.monitor->refreshFromDefaults();
    ASSERT_TRUE(rig.monitor->isRunning());
    rig.open();
    AutoModeSection& section = autoMode(rig);
    const RunningApplication slack { QStringLiteral("slack"), QStringLiteral("Slack") };
    // Clearing the front application first makes Slack a fresh activation each time, and waiting
    // five seconds past the dwell time lets a suggestion fire if auto-start allows it.
    const auto workInSlack = [&rig, &slack] {
        rig.workspace.activate(std::nullopt); // the Settings window was in front
        rig.workspace.activate(slack);
        rig.wait(AutoSkillMonitor::autoStartDwellSeconds + 5);
    };

    // One row per switch click: a null toggle means no click, and started is the running total of
    // suggestions expected after that step.
    struct Step {
        const char* what;
        BrandToggle* (AutoModeSection::*toggle)() const;
        bool isRunning;
        QStringList started;
    };
    const QString connections = QStringLiteral("connections");
    // Slack's seeded skill is connections, so each step that runs with auto-start on adds one more
    // "connections"; with Auto mode off, nothing is added.
    const Step steps[] = {
        { "as opened: Auto mode on, no self-started sessions", nullptr, true, {} },
        { "start sessions automatically", &AutoModeSection::autoStartToggle, true, { connections } },
        { "Auto mode off", &AutoModeSection::autoModeToggle, false, { connections } },
        { "Auto mode on again", &AutoModeSection::autoModeToggle, true, { connections, connections } },
        { "no more self-started sessions", &AutoModeSection::autoStartToggle, true, { connections, connections } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.toggle)
            (section.*step.toggle)()->click();
        // The monitor follows its preference on the next turn of the event loop.
        test::processEvents();
        EXPECT_EQ(rig.monitor->isRunning(), step.isRunning);
        workInSlack();
        EXPECT_EQ(started, step.started);
    }
}

TEST(AutoModeSection, RowsShowTheCatalogueAsItIsNow)
{
    SettingsRig rig;
    TrackerCore& tracker = rig.tracker;
    rig.catalogue.load(tracker);
    // addCustom returns the new skill (and its generated id), which the rule and later edits refer
    // to.
    const std::optional<Skill> reading = rig.catalogue.addCustom(tracker, u"Reading", 0x30D158);
    ASSERT_TRUE(reading.has_value());
    const QString reader = QStringLiteral("org.example.Reader");
    rig.monitor->recordSeenApp(reader, QStringLiteral("Reader"));
    rig.monitor->setRule(reader, reading->id());
    rig.settle();
    rig.open();
    const auto title = [&] { return row(autoMode(rig), reader)->picker()->title(); };
    EXPECT_EQ(title(), QStringLiteral("Reading"));

    ASSERT_TRUE(rig.catalogue.update(tracker, reading->id(), u"Study", 0x30D158).has_value());
    // skillsChanged() is called by hand after each catalogue edit, so the rows re-read names from
    // the catalogue as it now stands.
    rig.view->skillsChanged();
    EXPECT_EQ(title(), QStringLiteral("Study"));

    // The rule stays stored, but names a skill that is gone.
    ASSERT_TRUE(rig.catalogue.remove(tracker, reading->id()));
    rig.view->skillsChanged();
    // A rule naming a removed skill shows as "Not set", and the removed name is no longer offered
    // in the menu.
    EXPECT_EQ(title(), QStringLiteral("Not set"));
    QMenu* menu = row(autoMode(rig), reader)->picker()->itemMenu();
    emit menu->aboutToShow();
    for (const QAction* action : menu->actions())
        EXPECT_NE(action->text(), QStringLiteral("Study"));
}

TEST(AutoModeSection, ALongNameIsCutWhileThePickerAndForgetButtonKeepTheirPlace)
{
    SettingsRig rig;
    const QString name = QStringLiteral("An Application With A Name Far Too Long For One Line Of This Card");
    rig.monitor->recordSeenApp(QStringLiteral("org.example.Long"), name);
    rig.settle();
    rig.open();
    // A fixed size, show() and processEvents() make the layout run, so elision and geometry are
    // real when read below.
    rig.view->resize(480, 620);
    rig.view->show();
    test::processEvents();

    AutoModeAppRow* appRow = autoMode(rig).appRows().first();
    // text() keeps the full name while only the drawn text is shortened.
    EXPECT_TRUE(appRow->nameLabel()->isElided());
    EXPECT_EQ(appRow->nameLabel()->text(), name);
    EXPECT_EQ(appRow->picker()->width(), AutoModeAppRow::pickerWidth);
    const QRect forget = appRow->forgetButton()->geometry();
    EXPECT_TRUE(appRow->forgetButton()->isVisible());
    EXPECT_EQ(forget.size(), QSize(20, 20));
    EXPECT_TRUE(appRow->rect().contains(forget)) << "the forget button stays inside the row";
    // The name label must end at least 10 pixels left of the picker, so the fixed-width picker
    // never overlaps it.
    EXPECT_LE(appRow->nameLabel()->geometry().right(), appRow->picker()->geometry().left() - 10);
}
