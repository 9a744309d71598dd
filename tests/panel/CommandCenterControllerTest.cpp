#include "kit/ContextMenuKey.h"
#include "panel/CommandCenterController.h"
#include "panel/CommandCenterPanel.h"
#include "panel/CommandCenterView.h"
#include "panel/NavRow.h"
#include "panel/NewSkillChip.h"
#include "panel/PanelButton.h"
#include "panel/PrimaryControl.h"
#include "panel/AddSkillButton.h"
#include "panel/BackfillChip.h"
#include "panel/WrappedReadyRow.h"
#include "panel/SkillChip.h"
#include "panel/SkillEditor.h"
#include "panel/SkillSection.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/Skill.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace forvale;

namespace {

using Tracker = CommandCenterState::Tracker;
using NoteKind = CommandCenterState::NoteKind;

// Stands in for the application model and the window router: it keeps the state the panel reads and answers the
// requests the way the model does, failing where a test asks it to.
struct FakeModel {
    CommandCenterState state;
    bool failStart = false;
    bool failStop = false;
    QStringList calls;
    // Whether the panel was visible when each window was asked for.
    QList<bool> panelVisibleAtOpen;
    // Guarded: a test may destroy the controller and then run the actions it handed out.
    QPointer<CommandCenterController> controller;
    int refreshes = 0;
    // The catalogue, published as the model publishes it: at once, inside the request that changed it.
    QList<Skill> skills;
    std::function<void(const QList<Skill>&)> publishSkills = [](const QList<Skill>&) {};
    bool refuseDeletes = false;
    // A kept note written over the other one goes on its way again, still shown, instead of going at once.
    bool replacedNoteWaits = false;

    FakeModel()
    {
        state.skillName = QStringLiteral("Design");
        state.skillHexRGB = 0x30D158;
    }

    void fail(const QString& note)
    {
        state.lastActionNote = note;
        state.lastActionNoteKind = NoteKind::failure;
    }

    void start()
    {
        if (failStart) {
            fail(QStringLiteral("Couldn\u2019t start forvale"));
            return;
        }
        state.tracker = Tracker::running;
    }

    void opened(const QString& window)
    {
        calls << window;
        panelVisibleAtOpen << (controller && controller->isVisible());
    }

    CommandCenterActions actions()
    {
        CommandCenterActions a;
        a.toggleForvale = [this] {
            calls << QStringLiteral("toggle");
            state.lastActionNote.reset();
            if (state.tracker == Tracker::idle) {
                start();
            } else if (failStop) {
                fail(QStringLiteral("Couldn\u2019t save this session"));
            } else {
                state.tracker = Tracker::idle;
            }
        };
        a.backfill = [this](int minutes) {
            calls << QStringLiteral("backfill %1").arg(minutes);
            state.lastActionNote.reset();
            if (state.tracker == Tracker::idle) {
                start();
            } else {
                state.lastActionNote = QStringLiteral("Moved the session start back %1 min").arg(minutes);
                state.lastActionNoteKind = NoteKind::success;
            }
        };
        a.selectSkill = [this](const QString& id) { calls << QStringLiteral("select ") + id; };
        // A name already taken adds nothing, as the model refuses it.
        a.addSkill = [this](const QString& name, quint32 hex) {
            calls << QStringLiteral("add ") + name;
            const bool taken = std::any_of(skills.begin(), skills.end(),
                [&](const Skill& skill) { return Skill::comparisonKey(skill.name()) == Skill::comparisonKey(name); });
            if (!taken) {
                skills.append(Skill(QStringLiteral("new%1").arg(skills.size()), name, hex));
                publishSkills(skills);
            }
            return CommandCenterActions::SkillEdit::done;
        };
        a.updateSkill = [this](const QString& id, const QString& name, quint32 hex) {
            calls << QStringLiteral("update ") + id;
            for (Skill& skill : skills) {
                if (skill.id() == id)
                    skill = Skill(id, name, hex);
            }
            publishSkills(skills);
            return CommandCenterActions::SkillEdit::done;
        };
        // Refused where a test says so, as the model refuses a deletion it could not save.
        a.deleteSkill = [this](const QString& id) {
            calls << QStringLiteral("delete ") + id;
            if (refuseDeletes)
                return;
            skills.removeIf([&id](const Skill& skill) { return skill.id() == id; });
            publishSkills(skills);
        };
        a.letKeptNoteGo = [this](quint64 key) {
            calls << QStringLiteral("let go %1").arg(key);
            state.keptNotes.removeIf([key](const CommandCenterState::KeptNote& kept) { return kept.key == key; });
        };
        a.replaceWithKeptNote = [this](quint64 key) {
            calls << QStringLiteral("replace %1").arg(key);
            for (CommandCenterState::KeptNote& kept : state.keptNotes) {
                if (kept.key == key && replacedNoteWaits) {
                    kept.text = QStringLiteral("Kept until the log can take it: ") + kept.note;
                    kept.canReplace = false;
                }
            }
            if (!replacedNoteWaits)
                state.keptNotes.removeIf([key](const CommandCenterState::KeptNote& kept) { return kept.key == key; });
        };
        a.openDashboard = [this] { opened(QStringLiteral("dashboard")); };
        a.openWrapped = [this](std::optional<WrappedPeriod> period) {
            opened(period ? QStringLiteral("wrapped ") + period->rawValue() : QStringLiteral("wrapped"));
        };
        a.openNotes = [this] { opened(QStringLiteral("notes")); };
        a.openSettings = [this] { opened(QStringLiteral("settings")); };
        a.quit = [this] { calls << QStringLiteral("quit"); };
        a.relayout = [this] { calls << QStringLiteral("unexpected relayout"); };
        return a;
    }
};

class CommandCenterControllerTest : public ::testing::Test {
protected:
    void SetUp() override { makeController(); }

    void makeController()
    {
        controller = std::make_unique<CommandCenterController>(
            model.actions(), [this] { return model.state; }, [this] { return anchor; }, clock);
        model.controller = controller.get();
        controller->setWillShow([this] { ++model.refreshes; });
    }

    CommandCenterPanel* panel() const { return controller->panel(); }
    CommandCenterView* view() const { return controller->view(); }
    template <typename T> T* child(const QString& name) const { return view()->findChild<T*>(name); }
    QString subtitle() const { return child<QLabel>(QStringLiteral("headerSubtitle"))->text(); }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    void showActive()
    {
        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel(), 2000));
    }

    void deactivate()
    {
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(panel(), &event);
    }

    FakeModel model;
    QRect anchor;
    test::FakeClock clock;
    std::unique_ptr<CommandCenterController> controller;
};

} // namespace

TEST_F(CommandCenterControllerTest, ToggleShowsAndHidesThePanel)
{
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
    controller->toggle();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(model.refreshes, 1) << "the model refreshes the panel's values before it shows";
    controller->show();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(model.refreshes, 2);
    controller->toggle();
    EXPECT_FALSE(controller->isVisible());
    controller->hide();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(panel()->width(), CommandCenterView::panelWidth);
}

TEST_F(CommandCenterControllerTest, EscClosesAndReturnStartsASession)
{
    showActive();
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isVisible());

    showActive();
    QTest::keyClick(panel(), Qt::Key_Return);
    EXPECT_EQ(model.calls, QStringList { QStringLiteral("toggle") });
    EXPECT_EQ(model.state.tracker, Tracker::running);
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(CommandCenterControllerTest, ReturnInATextFieldStaysWithTheField)
{
    auto* field = new QLineEdit;
    view()->skillSectionLayout()->addWidget(field);
    view()->skillSection()->show();
    showActive();
    field->setFocus();
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(returned.count(), 1);
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_TRUE(controller->isVisible());
    // Esc still closes the panel from the field.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(CommandCenterControllerTest, PrimaryControlClosesOnlyWhenTheStateChanged)
{
    struct Case {
        const char* name;
        Tracker before;
        bool failStart;
        bool failStop;
        bool staysOpen;
        QString subtitle;
    };
    const Case cases[] = {
        { "start", Tracker::idle, false, false, false, {} },
        { "stop", Tracker::running, false, false, false, {} },
        { "stop while paused", Tracker::paused, false, false, false, {} },
        { "start fails", Tracker::idle, true, false, true, QStringLiteral("Couldn\u2019t start forvale") },
        { "stop fails", Tracker::running, false, true, true, QStringLiteral("Couldn\u2019t save this session") },
    };
    for (const Case& c : cases) {
        model.state.tracker = c.before;
        model.failStart = c.failStart;
        model.failStop = c.failStop;
        controller->show();
        QTest::mouseClick(child<PrimaryControl>(QStringLiteral("primaryControl")), Qt::LeftButton);
        EXPECT_EQ(controller->isVisible(), c.staysOpen) << c.name;
        if (c.staysOpen) {
            EXPECT_EQ(subtitle(), c.subtitle) << c.name << ": the header shows why";
        }
        controller->hide();
    }
}

TEST_F(CommandCenterControllerTest, BackfillClosesOnlyWhenItStartedASession)
{
    model.state.backfillCoverageMinutes = 20;
    struct Case {
        const char* name;
        Tracker before;
        bool failStart;
        bool staysOpen;
    };
    const Case cases[] = {
        { "idle: starts a session", Tracker::idle, false, false },
        { "running: moves the start back", Tracker::running, false, true },
        { "paused: moves the start back", Tracker::paused, false, true },
        { "idle: the start fails", Tracker::idle, true, true },
    };
    for (const Case& c : cases) {
        model.state.tracker = c.before;
        model.failStart = c.failStart;
        controller->show();
        auto* chip = child<BackfillChip>(QStringLiteral("backfillChip.10"));
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(model.calls.last(), QStringLiteral("backfill 10"));
        EXPECT_EQ(controller->isVisible(), c.staysOpen) << c.name;
        if (c.failStart) {
            EXPECT_EQ(subtitle(), QStringLiteral("Couldn\u2019t start forvale"));
        }
        controller->hide();
    }
}

TEST_F(CommandCenterControllerTest, OpeningAWindowClosesThePanelFirst)
{
    model.state.wrappedReady = true;
    const std::pair<QString, QString> clicks[] = {
        { QStringLiteral("navRow.Dashboard"), QStringLiteral("dashboard") },
        { QStringLiteral("navRow.Wrapped"), QStringLiteral("wrapped") },
        { QStringLiteral("navRow.Notes"), QStringLiteral("notes") },
        { QStringLiteral("navRow.Settings"), QStringLiteral("settings") },
        { QStringLiteral("wrappedReadyRow"), QStringLiteral("wrapped lastWeek") },
    };
    for (const auto& [button, window] : clicks) {
        controller->show();
        QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton);
        EXPECT_EQ(model.calls.last(), window);
        EXPECT_FALSE(model.panelVisibleAtOpen.last()) << window.toStdString();
        EXPECT_FALSE(controller->isVisible());
    }
}

TEST_F(CommandCenterControllerTest, RowsWithoutAWindowYetStillCloseAndOpenNothing)
{
    CommandCenterActions none;
    controller = std::make_unique<CommandCenterController>(
        none, [this] { return model.state; }, [] { return QRect(); }, clock);
    for (const QString& row : { QStringLiteral("navRow.Notes"), QStringLiteral("navRow.Wrapped") }) {
        controller->show();
        auto* button = child<QAbstractButton>(row);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(controller->isVisible());
    }
}

TEST_F(CommandCenterControllerTest, KeysOpenTheDashboardAndSettings)
{
    showActive();
    QTest::keyClick(panel(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(model.calls, QStringList { QStringLiteral("dashboard") });
    EXPECT_FALSE(model.panelVisibleAtOpen.last());
    EXPECT_FALSE(controller->isVisible());

    showActive();
    QTest::keyClick(panel(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(model.calls.last(), QStringLiteral("settings"));
    EXPECT_FALSE(controller->isVisible());

    showActive();
    QTest::keyClick(panel(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(model.calls.last(), QStringLiteral("quit"));
}

namespace {

// A panel with every kind of control: the recap's row, three skills and the New Mode chip, two backfill chips.
class CommandCenterKeyboardTest : public CommandCenterControllerTest {
protected:
    void SetUp() override
    {
        CommandCenterControllerTest::SetUp();
        model.state.wrappedReady = true;
        model.state.backfillCoverageMinutes = 12;
        section = SkillSection::install(*view());
        model.publishSkills = [this](const QList<Skill>& skills) { section->setSkills(skills); };
        model.publishSkills(model.skills = startingSkills());
        controller->stateChanged();
    }

    static QList<Skill> startingSkills()
    {
        return { Skill(QStringLiteral("w"), QStringLiteral("Writing"), 0xFF375F),
            Skill(QStringLiteral("d"), QStringLiteral("Design"), 0x7A78FF),
            Skill(QStringLiteral("o"), QStringLiteral("Ops"), 0x30D158) };
    }

    // Shown and active, as the panel is after a click on the tray icon.
    void showActive()
    {
        CommandCenterControllerTest::showActive();
        // The offscreen platform does not announce a window shown again as active, as X does; the application
        // takes it as the active window all the same.
        if (QApplication::activeWindow() != panel())
            QApplication::setActiveWindow(panel());
    }

    // The focused control as a test names it: a skill chip by its skill, anything else by its object name.
    static QString focused()
    {
        QWidget* widget = QApplication::focusWidget();
        if (auto* chip = qobject_cast<SkillChip*>(widget))
            return QStringLiteral("skill ") + chip->skill().name();
        return widget ? widget->objectName() : QStringLiteral("none");
    }

    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    SkillChip* chip(const QString& name) const
    {
        for (SkillChip* candidate : section->chips()) {
            if (candidate->skill().name() == name)
                return candidate;
        }
        return nullptr;
    }

    SkillSection* section = nullptr;
};

} // namespace

TEST_F(CommandCenterKeyboardTest, TabVisitsEveryControlInReadingOrderRoundAndRound)
{
    showActive();
    EXPECT_EQ(QApplication::focusWidget(), panel()) << "no control is focused when the panel opens";
    const QStringList order = { QStringLiteral("wrappedReadyRow"), QStringLiteral("skill Writing"),
        QStringLiteral("skill Design"), QStringLiteral("skill Ops"), QStringLiteral("newSkillChip"),
        QStringLiteral("primaryControl"), QStringLiteral("backfillChip.5"), QStringLiteral("backfillChip.10"),
        QStringLiteral("navRow.Dashboard"), QStringLiteral("navRow.Wrapped"), QStringLiteral("navRow.Notes"),
        QStringLiteral("navRow.Settings"), QStringLiteral("quitButton") };
    QStringList visited;
    for (qsizetype i = 0; i <= order.size(); ++i) {
        press(Qt::Key_Tab);
        visited << focused();
    }
    EXPECT_EQ(visited, order + QStringList { order.first() }) << "after Quit, Tab starts again at the top";

    visited.clear();
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        visited << focused();
    }
    EXPECT_EQ(visited, (QStringList { order.last(), order[order.size() - 2], order[order.size() - 3] }));
    EXPECT_TRUE(model.calls.isEmpty()) << "moving the focus presses nothing";
}

TEST_F(CommandCenterKeyboardTest, SpaceOrReturnPressesTheFocusedControl)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> control;
        Qt::Key key;
        QString call;
        bool staysOpen;
    };
    const auto named = [this](const QString& name) { return [this, name] { return child<QWidget>(name); }; };
    const Case cases[] = {
        { "a skill chip, Space", [this] { return chip(QStringLiteral("Design")); }, Qt::Key_Space,
            QStringLiteral("select d"), true },
        { "a skill chip, Return", [this] { return chip(QStringLiteral("Ops")); }, Qt::Key_Return,
            QStringLiteral("select o"), true },
        { "the primary control, Space", named(QStringLiteral("primaryControl")), Qt::Key_Space,
            QStringLiteral("toggle"), false },
        { "a backfill chip, Return", named(QStringLiteral("backfillChip.10")), Qt::Key_Return,
            QStringLiteral("backfill 10"), false },
        { "a backfill chip, Enter", named(QStringLiteral("backfillChip.5")), Qt::Key_Enter,
            QStringLiteral("backfill 5"), false },
        { "a navigation row, Space", named(QStringLiteral("navRow.Notes")), Qt::Key_Space, QStringLiteral("notes"),
            false },
        { "a navigation row, Return", named(QStringLiteral("navRow.Settings")), Qt::Key_Return,
            QStringLiteral("settings"), false },
        { "the recap's row, Return", named(QStringLiteral("wrappedReadyRow")), Qt::Key_Return,
            QStringLiteral("wrapped lastWeek"), false },
        { "Quit, Space", named(QStringLiteral("quitButton")), Qt::Key_Space, QStringLiteral("quit"), true },
        { "Quit, Return", named(QStringLiteral("quitButton")), Qt::Key_Return, QStringLiteral("quit"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.state.tracker = Tracker::idle;
        model.calls.clear();
        showActive();
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        press(c.key);
        EXPECT_EQ(model.calls, QStringList { c.call }) << "only the focused control, once";
        EXPECT_EQ(controller->isVisible(), c.staysOpen);
        controller->hide();
    }
}

TEST_F(CommandCenterKeyboardTest, ReturnStartsAndStopsWhenNoControlHasFocus)
{
    // A click picks a skill without taking the focus: Return still starts.
    showActive();
    QTest::mouseClick(chip(QStringLiteral("Design")), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), panel());
    press(Qt::Key_Return);
    EXPECT_EQ(model.calls, (QStringList { QStringLiteral("select d"), QStringLiteral("toggle") }));
    EXPECT_FALSE(controller->isVisible());

    // A control focused in an earlier opening is not focused in the next one: Return stops.
    showActive();
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("skill Writing"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isVisible()) << "Esc still closes the panel from a focused control";
    showActive();
    EXPECT_EQ(QApplication::focusWidget(), panel());
    press(Qt::Key_Return);
    EXPECT_EQ(model.calls.last(), QStringLiteral("toggle"));
    EXPECT_EQ(model.state.tracker, Tracker::idle);
}

// The ring is drawn inside each control's own edge: an accent line outside, a light one within it.
TEST_F(CommandCenterKeyboardTest, TheFocusedControlShowsTheFocusRing)
{
    showActive();
    QList<PanelButton*> controls = view()->findChildren<PanelButton*>();
    controls.removeIf([](const PanelButton* control) { return !control->isVisible(); });
    ASSERT_EQ(controls.size(), 13);
    for (PanelButton* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        const int middle = control->height() / 2;
        panel()->setFocus();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        const QImage ringed = control->grab().toImage();
        const QColor accent = ringed.pixelColor(1, middle);
        EXPECT_GT(accent.blue(), 200);
        EXPECT_GT(accent.blue() - accent.red(), 60);
        EXPECT_GT(accent.blue() - accent.green(), 60);
        const QColor light = ringed.pixelColor(2, middle);
        EXPECT_GT(std::min({ light.red(), light.green(), light.blue() }), 200);
        EXPECT_NE(plain.pixelColor(1, middle), accent) << "the ring is not there without the focus";
    }
}

// A mode's menu by keys alone: Shift+F10 (with the application's filter, as it installs it) or the Menu key (whose
// context menu event the platform sends) opens it under the chip with "Rename…" ready; Down reaches "Change color…"
// and Return opens the editor on that mode.
TEST_F(CommandCenterKeyboardTest, AModesMenuOpensByShiftF10OrTheMenuKey)
{
    ContextMenuKey contextMenuKey;
    QCoreApplication::instance()->installEventFilter(&contextMenuKey);
    const std::pair<const char*, std::function<void()>> keys[] = {
        { "Shift+F10", [] { press(Qt::Key_F10, Qt::ShiftModifier); } },
        { "the Menu key", [] { requestContextMenuByKey(*QApplication::focusWidget()); } },
    };
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name);
        section->closeEditor();
        showActive();
        SkillChip* design = chip(QStringLiteral("Design"));
        design->setFocus(Qt::TabFocusReason);
        key();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Rename…"));
        EXPECT_GE(menu->geometry().top(), design->mapToGlobal(QPoint(0, design->height())).y()) << "under the chip";
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Change color…"));
        QTest::keyClick(menu, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(section->editorState().editingSkillId, QStringLiteral("d"));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        controller->hide();
    }
}

// An edit committed by keys leaves the keyboard, and its ring, on the mode it named: a new one, the one whose name a
// new one took, the renamed one. Committed by the pointer, it gives the keyboard to no control, as a click on a chip
// does not, so Return still starts.
TEST_F(CommandCenterKeyboardTest, AnEditByKeysLeavesTheKeyboardOnItsMode)
{
    struct Case {
        const char* name;
        std::optional<QString> renaming; // a new mode when none
        QString typed;
        std::function<void(SkillEditor&)> commit;
        QString keyboardOn;
    };
    const auto returnKey = [](SkillEditor& editor) { QTest::keyClick(editor.nameField(), Qt::Key_Return); };
    const Case cases[] = {
        { "a new mode, Return", std::nullopt, QStringLiteral("Ceramics"), returnKey, QStringLiteral("skill Ceramics") },
        { "a new mode, Space on Add mode", std::nullopt, QStringLiteral("Ceramics"),
            [](SkillEditor& editor) {
                editor.commitButton()->setFocus(Qt::TabFocusReason);
                QTest::keyClick(editor.commitButton(), Qt::Key_Space);
            },
            QStringLiteral("skill Ceramics") },
        { "a name taken", std::nullopt, QStringLiteral("design"), returnKey, QStringLiteral("skill Design") },
        { "a rename, Return", QStringLiteral("o"), QStringLiteral("Operations"), returnKey,
            QStringLiteral("skill Operations") },
        { "a new mode, clicked", std::nullopt, QStringLiteral("Ceramics"),
            [](SkillEditor& editor) { QTest::mouseClick(editor.commitButton(), Qt::LeftButton); },
            QStringLiteral("none") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.publishSkills(model.skills = startingSkills());
        showActive();
        if (c.renaming) {
            section->openEditor(model.skills.at(2));
        } else {
            section->newSkillChip()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
        }
        SkillEditor& editor = *section->editor();
        ASSERT_TRUE(test::waitUntil([&] { return editor.nameField()->hasFocus(); }));
        editor.nameField()->selectAll();
        QTest::keyClicks(editor.nameField(), c.typed);
        c.commit(editor);
        EXPECT_FALSE(section->editorState().showSkillEditor);
        EXPECT_EQ(focused().toStdString(), c.keyboardOn.toStdString());
        if (auto* chip = qobject_cast<SkillChip*>(QApplication::focusWidget())) {
            const QColor ring = chip->grab().toImage().pixelColor(1, chip->height() / 2);
            EXPECT_GT(ring.blue() - ring.red(), 60) << "the chip is drawn with the ring";
        }
        controller->hide();
        model.calls.clear();
    }
}

// A mode deleted by keys (its menu by Shift+F10, "Delete …" by Up, Return) leaves the keyboard, and its ring, where
// the deleted chip stood: on the chip that took its place, else the one before it; a deletion the model refused
// leaves it on the chip. The last chip's deletion sent the keyboard to the first control. A mode deleted from a menu
// opened by the pointer leaves the keyboard with the mode that had it, and focuses none where none had it.
TEST_F(CommandCenterKeyboardTest, AModeDeletedByKeysLeavesTheKeyboardWhereItsChipStood)
{
    ContextMenuKey contextMenuKey;
    QCoreApplication::instance()->installEventFilter(&contextMenuKey);
    struct Case {
        const char* name;
        int skillCount;
        QString deleted;
        QString keyboardOn; // before the deletion, by the pointer; by keys, the deleted chip has it
        QString keyboardAfter;
        bool refused = false;
    };
    const QString byKeys;
    const Case cases[] = {
        { "the first", 3, QStringLiteral("Writing"), byKeys, QStringLiteral("skill Design") },
        { "one in the middle", 3, QStringLiteral("Design"), byKeys, QStringLiteral("skill Ops") },
        { "the last, New Mode after it", 3, QStringLiteral("Ops"), byKeys, QStringLiteral("skill Design") },
        { "the last of eight, no New Mode", 8, QStringLiteral("s7"), byKeys, QStringLiteral("skill s6") },
        { "one of two", 2, QStringLiteral("Design"), byKeys, QStringLiteral("skill Writing") },
        { "refused", 3, QStringLiteral("Design"), byKeys, QStringLiteral("skill Design"), true },
        { "by the pointer, the keyboard on a later mode", 3, QStringLiteral("Writing"), QStringLiteral("Ops"),
            QStringLiteral("skill Ops") },
        { "by the pointer, the keyboard nowhere", 3, QStringLiteral("Ops"), QStringLiteral("none"),
            QStringLiteral("the panel") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Skill> skills = startingSkills();
        for (int i = int(skills.size()); i < c.skillCount; ++i)
            skills.append(Skill(QStringLiteral("s%1").arg(i), QStringLiteral("s%1").arg(i), 0x64D2FF));
        model.publishSkills(model.skills = skills.mid(0, c.skillCount));
        model.refuseDeletes = c.refused;
        showActive();
        SkillChip* doomed = chip(c.deleted);
        ASSERT_NE(doomed, nullptr);
        const QString doomedId = doomed->skill().id();
        if (c.keyboardOn.isEmpty()) {
            doomed->setFocus(Qt::TabFocusReason);
            press(Qt::Key_F10, Qt::ShiftModifier);
        } else {
            if (SkillChip* focusedFirst = chip(c.keyboardOn))
                focusedFirst->setFocus(Qt::TabFocusReason);
            const QPoint middle = doomed->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, middle, doomed->mapToGlobal(middle));
            QCoreApplication::sendEvent(doomed, &event);
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Up); // round to the last item, the delete
        ASSERT_NE(menu->activeAction(), nullptr);
        ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Delete ") + c.deleted);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_EQ(model.calls.last(), QStringLiteral("delete ") + doomedId);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Where the window keeps the keyboard is where it goes back as the window manager activates the panel again.
        EXPECT_EQ(QApplication::focusWidget() == panel() ? "the panel" : focused().toStdString(),
            c.keyboardAfter.toStdString());
        EXPECT_EQ(panel()->focusWidget(), QApplication::focusWidget());
        if (auto* focusedChip = qobject_cast<SkillChip*>(QApplication::focusWidget())) {
            const QColor ring = focusedChip->grab().toImage().pixelColor(1, focusedChip->height() / 2);
            EXPECT_GT(ring.blue() - ring.red(), 60) << "the chip is drawn with the ring";
        }
        controller->hide();
        model.calls.clear();
    }
}

// Discard or Replace pressed by keys on a kept note's row leaves the keyboard, and its ring, among the rows: on the row
// while its note is still shown, else on the row that took its place, else on the one before it, each time on the
// same button, or the row's first where it has not that one; once no row is left, on the primary control. The rows
// are made anew, and the keyboard went to the first mode.
TEST_F(CommandCenterKeyboardTest, DiscardOrReplaceByKeysLeavesTheKeyboardAmongTheKeptNotes)
{
    // Notes 1 and 2 had their sessions' notes changed elsewhere: they offer Replace.
    const auto keptNotes = [](int count) {
        QList<CommandCenterState::KeptNote> notes;
        for (int key = 1; key <= count; ++key) {
            const QString note = QStringLiteral("note %1").arg(key);
            notes.append({ quint64(key), QStringLiteral("Kept: ") + note, note, key <= 2 });
        }
        return notes;
    };
    struct Case {
        const char* name;
        int notes;
        QString pressed; // the button's name and its row's text
        QString keyboardAfter;
        bool replacedNoteWaits = false;
        QString clicked = {}; // by the pointer, the keyboard on `pressed`
        QString onceWritten = {}; // where the keyboard goes once the note on its way is written
    };
    const Case cases[] = {
        { "Discard on the first row", 3, QStringLiteral("letKeptNoteGo of Kept: note 1"),
            QStringLiteral("letKeptNoteGo of Kept: note 2") },
        { "Discard in the middle", 3, QStringLiteral("letKeptNoteGo of Kept: note 2"),
            QStringLiteral("letKeptNoteGo of Kept: note 3") },
        { "Discard on the last row", 3, QStringLiteral("letKeptNoteGo of Kept: note 3"),
            QStringLiteral("letKeptNoteGo of Kept: note 2") },
        { "Discard on the last row shown, a fourth counted", 4, QStringLiteral("letKeptNoteGo of Kept: note 3"),
            QStringLiteral("letKeptNoteGo of Kept: note 4") },
        { "Discard on the only row", 1, QStringLiteral("letKeptNoteGo of Kept: note 1"),
            QStringLiteral("primaryControl") },
        { "Replace written, the next row offering it too", 3, QStringLiteral("replaceKeptNote of Kept: note 1"),
            QStringLiteral("replaceKeptNote of Kept: note 2") },
        { "Replace written, the next row without it", 3, QStringLiteral("replaceKeptNote of Kept: note 2"),
            QStringLiteral("copyKeptNote of Kept: note 3") },
        { "Replace on its way, the row staying until it is written", 3,
            QStringLiteral("replaceKeptNote of Kept: note 1"),
            QStringLiteral("copyKeptNote of Kept until the log can take it: note 1"), true, {},
            QStringLiteral("replaceKeptNote of Kept: note 2") },
        { "Discard clicked on another row", 3, QStringLiteral("copyKeptNote of Kept: note 3"),
            QStringLiteral("copyKeptNote of Kept: note 3"), false, QStringLiteral("letKeptNoteGo of Kept: note 1") },
    };
    // A kept note's button by its name and its row's text; anything else by its name.
    const auto named = [](const QWidget* widget) {
        if (!widget)
            return QStringLiteral("none");
        const QWidget* row = widget->parentWidget();
        const QLabel* text = row && row->objectName() == QStringLiteral("keptNote")
            ? row->findChild<QLabel*>(QStringLiteral("keptNoteText"))
            : nullptr;
        return text ? widget->objectName() + QStringLiteral(" of ") + text->text() : widget->objectName();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.state.keptNotes = keptNotes(c.notes);
        model.replacedNoteWaits = c.replacedNoteWaits;
        controller->stateChanged();
        showActive();
        for (int i = 0; i < 30 && named(QApplication::focusWidget()) != c.pressed; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(named(QApplication::focusWidget()).toStdString(), c.pressed.toStdString());
        if (c.clicked.isEmpty()) {
            press(Qt::Key_Space);
        } else {
            const QList<PanelButton*> buttons = view()->findChildren<PanelButton*>();
            const auto clicked = std::find_if(
                buttons.begin(), buttons.end(), [&](const PanelButton* button) { return named(button) == c.clicked; });
            ASSERT_NE(clicked, buttons.end());
            QTest::mouseClick(*clicked, Qt::LeftButton);
        }
        ASSERT_EQ(model.calls.size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QWidget* keyboard = QApplication::focusWidget();
        EXPECT_EQ(named(keyboard).toStdString(), c.keyboardAfter.toStdString());
        EXPECT_EQ(panel()->focusWidget(), keyboard) << "where the panel keeps the keyboard as it is activated again";
        if (auto* button = qobject_cast<PanelButton*>(keyboard)) {
            ASSERT_TRUE(button->isVisible());
            const QColor ring = button->grab().toImage().pixelColor(1, button->height() / 2);
            EXPECT_GT(ring.blue() - ring.red(), 60) << "drawn with the ring";
        }
        if (!c.onceWritten.isEmpty()) {
            model.state.keptNotes.removeFirst();
            controller->stateChanged();
            keyboard = QApplication::focusWidget();
            EXPECT_EQ(named(keyboard).toStdString(), c.onceWritten.toStdString());
        }
        // Tab goes on from there, as from any control.
        press(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), keyboard);
        controller->hide();
        model.calls.clear();
    }
}

TEST_F(CommandCenterControllerTest, AClickElsewhereClosesAndTheTrayClickDoesNotReopen)
{
    controller->show();
    deactivate();
    EXPECT_FALSE(controller->isVisible());

    // The click that took the activation away was on the tray icon: its toggle follows at once.
    clock.advanceMs(150);
    controller->toggle();
    EXPECT_FALSE(controller->isVisible());
    // The next click on the icon opens the panel again.
    clock.advanceMs(100);
    controller->toggle();
    EXPECT_TRUE(controller->isVisible());

    // A click elsewhere, then a deliberate click on the icon later: it opens.
    deactivate();
    EXPECT_FALSE(controller->isVisible());
    clock.advanceMs(CommandCenterController::reopenGuard.count() + 1);
    controller->toggle();
    EXPECT_TRUE(controller->isVisible());

    // Esc or the icon closing the panel leave no guard behind.
    controller->toggle();
    EXPECT_FALSE(controller->isVisible());
    controller->toggle();
    EXPECT_TRUE(controller->isVisible());

    // A deactivation of a hidden panel changes nothing.
    controller->hide();
    deactivate();
    controller->toggle();
    EXPECT_TRUE(controller->isVisible());
}

// Where the tray tells where the icon is, only a deactivation with the pointer on the icon is the press whose toggle
// follows; one with the pointer elsewhere (the window manager moving the activation) leaves the next click free.
TEST_F(CommandCenterControllerTest, OnlyAPressOnTheKnownIconGuardsItsToggle)
{
    anchor = QRect(available().right() - 40, available().top() + 1, 22, 22);
    struct Row {
        const char* name;
        QPoint pointer;
        bool opensAtOnce;
    };
    const Row rows[] = {
        { "the pointer on the icon", anchor.center(), false },
        { "the pointer elsewhere", available().center(), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->show();
        QCursor::setPos(row.pointer);
        deactivate();
        ASSERT_FALSE(controller->isVisible());
        clock.advanceMs(150);
        controller->toggle();
        EXPECT_EQ(controller->isVisible(), row.opensAtOnce);
        controller->hide();
        clock.advanceMs(CommandCenterController::reopenGuard.count() + 1);
    }
}

// The press on the icon that opened the panel may take its activation away a moment later (a tray or window manager
// that moves the focus at a click): the panel stays, where it used to close and the first click seemed to do nothing.
// Only with the pointer on the icon and within the guard: later, or with the pointer elsewhere, it is a click
// elsewhere, and a panel shown another way (a second launch) has no click of the icon's to answer for.
TEST_F(CommandCenterControllerTest, TheClickThatOpenedThePanelDoesNotCloseIt)
{
    anchor = QRect(available().right() - 40, available().top() + 1, 22, 22);
    struct Row {
        const char* name;
        bool byIcon;
        int after; // milliseconds from the opening to the deactivation
        QPoint pointer;
        bool stays;
    };
    const Row rows[] = {
        { "the opening click's own shuffle", true, 40, anchor.center(), true },
        { "a click elsewhere right after", true, 40, available().center(), false },
        { "a click on the icon later", true, CommandCenterController::reopenGuard.count() + 1, anchor.center(), false },
        { "a panel shown another way", false, 40, anchor.center(), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QCursor::setPos(row.pointer);
        if (row.byIcon)
            controller->toggle();
        else
            controller->show();
        ASSERT_TRUE(controller->isVisible());
        clock.advanceMs(row.after);
        deactivate();
        EXPECT_EQ(controller->isVisible(), row.stays);
        controller->hide();
        clock.advanceMs(CommandCenterController::reopenGuard.count() + 1);
    }
}

// Closing the active panel from the icon, with Esc or because its icon went away takes its activation with it: that
// is no click elsewhere, and a click on the icon (the new one) right after opens the panel again.
TEST_F(CommandCenterControllerTest, ThePanelsOwnCloseGuardsNoClick)
{
    const std::pair<const char*, std::function<void()>> closes[] = {
        { "the icon", [this] { controller->toggle(); } },
        { "Esc", [this] { QTest::keyClick(panel(), Qt::Key_Escape); } },
        { "its icon went away", [this] { controller->iconMoved(); } },
        // A tray that ends may take the activation first.
        { "the tray ended",
            [this] {
                deactivate();
                controller->iconMoved();
            } },
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        showActive();
        close();
        ASSERT_FALSE(controller->isVisible());
        clock.advanceMs(100);
        controller->toggle();
        EXPECT_TRUE(controller->isVisible()) << "the click after it was taken for the one that closed the panel";
        controller->hide();
    }
}

TEST_F(CommandCenterControllerTest, AnotherWindowTakingTheActivationClosesThePanel)
{
    showActive();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
    EXPECT_FALSE(controller->isVisible());
}

// A tray that tells no position may still sit in the top of the available area: the panel keeps clear of it.
TEST_F(CommandCenterControllerTest, WithoutTrayGeometryThePanelOpensAtTheTopRightBelowTheTray)
{
    controller->show();
    const QRect v = available();
    EXPECT_EQ(panel()->pos(), QPoint(v.x() + v.width() - panel()->width() - 12, v.y() + 32));
}

TEST_F(CommandCenterControllerTest, UnderTheTrayIconWhenTheTrayTellsWhereItIs)
{
    const QRect v = available();
    // An icon in a bar above the available area: its middle on the area's top edge.
    anchor = QRect(v.x() + 300, v.y() - 10, 24, 20);
    controller->show();
    EXPECT_EQ(panel()->pos(), QPoint(v.x() + 312 - panel()->width() / 2, v.y() + 14));

    // Near the right end: pushed left, 8 inside.
    anchor.moveLeft(v.x() + v.width() - 30);
    controller->show();
    EXPECT_EQ(panel()->x(), v.x() + v.width() - panel()->width() - 8);

    // An icon in a bar at the bottom: the panel opens above it, never over it.
    anchor = QRect(v.x() + 300, v.y() + v.height() - 30, 24, 24);
    controller->show();
    EXPECT_EQ(panel()->geometry().bottom() + 1, anchor.top() - 4);
    EXPECT_FALSE(panel()->frameGeometry().intersects(anchor));

    // A tray at the top that reserves no room: the icon is inside the available area, the panel opens under it.
    anchor = QRect(v.x() + v.width() - 23, v.y() + 1, 22, 22);
    controller->show();
    EXPECT_EQ(panel()->pos(), QPoint(v.x() + v.width() - panel()->width() - 8, anchor.bottom() + 1 + 4));
    EXPECT_FALSE(panel()->frameGeometry().intersects(anchor));
}

TEST_F(CommandCenterControllerTest, RelayoutGrowsAwayFromTheIcon)
{
    controller->show();
    const QRect before = panel()->geometry();
    model.state.wrappedReady = true;
    controller->stateChanged();
    test::processEvents();
    const QRect grown = panel()->geometry();
    EXPECT_GT(grown.height(), before.height());
    EXPECT_EQ(grown.topLeft(), before.topLeft()) << "the top edge stays below the tray";
    EXPECT_EQ(grown.size(), view()->size());

    // Above an icon at the bottom, growing keeps the bottom edge 4 above the icon.
    const QRect v = available();
    anchor = QRect(v.x() + 300, v.y() + v.height() - 30, 24, 24);
    model.state.wrappedReady = false;
    controller->show();
    test::processEvents();
    model.state.wrappedReady = true;
    controller->stateChanged();
    test::processEvents();
    EXPECT_EQ(panel()->geometry().bottom() + 1, anchor.top() - 4);

    // No change in size moves nothing.
    const QPoint placed = panel()->pos();
    controller->relayout();
    EXPECT_EQ(panel()->pos(), placed);
    EXPECT_FALSE(model.calls.contains(QStringLiteral("unexpected relayout")));
}

TEST_F(CommandCenterControllerTest, WithoutACompositorThePanelIsCutToItsCard)
{
    bool composited = false;
    controller->setComposited([&composited] { return composited; });
    // What lies outside the card: its clear margin of 8 on each side, and the rounded corners.
    const auto expectCutToCard = [this](const char* when) {
        const QRegion mask = panel()->mask();
        const int w = panel()->width();
        const int h = panel()->height();
        ASSERT_TRUE(panel()->isCutToCard()) << when;
        for (const QPoint outside : { QPoint(2, 2), QPoint(w / 2, 3), QPoint(w - 3, h / 2), QPoint(w / 2, h - 3),
                 QPoint(3, h / 2), QPoint(10, 10), QPoint(w - 11, 10), QPoint(10, h - 11), QPoint(w - 11, h - 11) })
            EXPECT_FALSE(mask.contains(outside)) << when << " (" << outside.x() << ", " << outside.y() << ")";
        for (const QPoint inside : { QPoint(w / 2, 9), QPoint(9, h / 2), QPoint(w - 10, h / 2), QPoint(w / 2, h - 10),
                 QPoint(w / 2, h / 2), QPoint(30, 30), QPoint(w - 31, h - 31) })
            EXPECT_TRUE(mask.contains(inside)) << when << " (" << inside.x() << ", " << inside.y() << ")";
        EXPECT_EQ(mask.boundingRect(), panel()->rect().adjusted(8, 8, -8, -8)) << when;
    };

    controller->show();
    expectCutToCard("opened");
    // Grown by the recap's row, the card is cut at its new height.
    const int before = panel()->height();
    model.state.wrappedReady = true;
    controller->stateChanged();
    test::processEvents();
    ASSERT_GT(panel()->height(), before);
    expectCutToCard("grown");

    // A compositing manager came meanwhile: the next opening shows the whole window, its corners blended.
    controller->hide();
    composited = true;
    controller->show();
    EXPECT_FALSE(panel()->isCutToCard());
    EXPECT_TRUE(panel()->mask().isEmpty());
}

// Launch, Esc, a session started by the hot key, 18 s, a click on the icon: the panel reopens at a new height, and
// a window manager that has just framed it reports it at the frame's origin for a moment. Growing or shrinking then
// must not carry it into the top-left corner.
TEST_F(CommandCenterControllerTest, AResizeRightAfterOpeningStaysUnderTheIcon)
{
    const QRect v = available();
    anchor = QRect(v.x() + v.width() - 23, v.y() + 1, 22, 22);
    showActive();
    const QPoint underIcon = panel()->pos();
    QTest::keyClick(panel(), Qt::Key_Escape);
    ASSERT_FALSE(controller->isVisible());

    model.state.tracker = Tracker::running;
    controller->stateChanged();
    clock.advance(18);
    model.state.wrappedReady = true;
    controller->show();
    EXPECT_EQ(panel()->pos(), underIcon);
    panel()->move(v.topLeft()); // what the window system says for a moment
    model.state.wrappedReady = false;
    controller->stateChanged();
    test::processEvents();
    EXPECT_EQ(panel()->pos(), underIcon);
    EXPECT_EQ(panel()->size(), view()->sizeHint());
}

TEST_F(CommandCenterControllerTest, LiveDurationComesFromTheStateWhileShown)
{
    model.state.tracker = Tracker::running;
    model.state.activeSeconds = 3600;
    controller->show();
    auto* primary = child<PrimaryControl>(QStringLiteral("primaryControl"));
    EXPECT_EQ(primary->title(), QStringLiteral("Stop · 1 h"));
    EXPECT_TRUE(view()->isLiveTicking());
    model.state.activeSeconds = 3660;
    view()->refreshLiveDuration();
    EXPECT_EQ(primary->title(), QStringLiteral("Stop · 1 h 1 min"));
    controller->hide();
    EXPECT_FALSE(view()->isLiveTicking());
}

TEST_F(CommandCenterControllerTest, ActionsOutliveTheControllerSafely)
{
    const CommandCenterActions bound = view()->actions();
    controller.reset();
    bound.toggleForvale();
    bound.openNotes();
    bound.backfill(5);
    bound.relayout();
    EXPECT_EQ(
        model.calls, (QStringList { QStringLiteral("toggle"), QStringLiteral("notes"), QStringLiteral("backfill 5") }));
}

TEST_F(CommandCenterControllerTest, ASkillSectionFilledAfterTheFirstMeasureOpensThePanelAtItsFullHeight)
{
    // The height the content asks for with nothing remembered from earlier measurements.
    const auto freshHeight = [this] {
        for (QWidget* widget : view()->findChildren<QWidget*>())
            widget->updateGeometry();
        view()->updateGeometry();
        return view()->sizeHint().height();
    };
    const auto skills = [](int count) {
        QList<Skill> list;
        for (int i = 0; i < count; ++i)
            list.append(Skill(QStringLiteral("s%1").arg(i), QStringLiteral("Skill %1").arg(i), 0x7A78FF));
        return list;
    };

    // As the application joins them: the controller has measured its panel before the chips are in the slot.
    SkillSection* section = SkillSection::install(*view());
    section->setSkills(skills(5));
    test::processEvents(); // the relayout the section asked for runs before the panel is first shown
    controller->show();
    test::processEvents();
    const int height = panel()->height();
    EXPECT_EQ(height, freshHeight());
    for (SkillChip* chip : section->chips())
        EXPECT_EQ(chip->height(), SkillChip::minimumHeight) << "no chip is squeezed";
    const QWidget* footer = child<QWidget>(QStringLiteral("footer"));
    EXPECT_LE(footer->geometry().bottom(), panel()->height() - 24) << "the footer stays inside the card";

    // A change of the catalogue while the panel is hidden reaches the next opening too.
    controller->hide();
    section->setSkills(skills(7));
    test::processEvents();
    controller->show();
    test::processEvents();
    EXPECT_GT(panel()->height(), height);
    EXPECT_EQ(panel()->height(), freshHeight());
}
