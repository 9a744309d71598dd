/*
 * Tests the skill ("mode") picker at three levels: the plain SkillEditorState rules for counting,
 * trimming, opening and closing; the SkillSection grid of chips with its New Mode chip and context
 * menus; and the editor card's typing, swatches, commits and focus. Most widget tests build a
 * SectionFixture, whose section talks to the model only through recordingActions, so each call the
 * section makes becomes one line in Calls::log and the test compares the whole log. Rendering,
 * relayout signalling and installation into CommandCenterView are checked at the end.
 */
#include "kit/Color.h"
#include "kit/DarkMenu.h"
#include "panel/AddSkillButton.h"
#include "panel/CommandCenterActions.h"
#include "panel/CommandCenterView.h"
#include "panel/NewSkillChip.h"
#include "panel/QuietTextButton.h"
#include "panel/SkillChip.h"
#include "panel/SkillEditor.h"
#include "tracking/SkillEditorState.h"
#include "panel/SkillSection.h"
#include "panel/SwatchDot.h"
#include "support/TestEnvironment.h"
#include "tracking/Session.h"
#include "tracking/Skill.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

// The catalogue's colours, spelled out so a change of the palette shows up here.
const QList<quint32> palette
    = { 0xFF375F, 0xFF9F0A, 0x7A78FF, 0x30D158, 0x64D2FF, 0xFFD60A, 0xBF5AF2, 0xFF6482, 0x40C8E0, 0xACF35C };

// 👨‍👩‍👧‍👦: seven code points joined by zero-width joiners, one character on screen.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

// Builds count skills with ids s0, s1, … and the i-th name and palette colour, so count may be at
// most eight, the size of names. For example, skillsNamed(3) yields s0 Writing palette[0], s1
// Design palette[1], s2 Deep Work palette[2]; later tests rely on exactly these, such as "Delete
// Deep Work" on chip 2 and "update s2 [Deep Work] 7a78ff".
QList<Skill> skillsNamed(int count)
{
    const QStringList names = { QStringLiteral("Writing"), QStringLiteral("Design"), QStringLiteral("Deep Work"),
        QStringLiteral("Marketing"), QStringLiteral("Study"), QStringLiteral("Code"), QStringLiteral("Reading"),
        QStringLiteral("Ops") };
    QList<Skill> skills;
    for (int i = 0; i < count; ++i)
        skills.append(Skill(QStringLiteral("s%1").arg(i), names[i], palette[i]));
    return skills;
}

// What the section asked of the model, in order.
struct Calls {
    // One entry per call, so comparing the whole list checks order and count as well as arguments.
    QStringList log;
    // What the model makes of every committed edit.
    CommandCenterActions::SkillEdit editOutcome = CommandCenterActions::SkillEdit::done;
};

// Each lambda captures calls by reference, so the Calls must outlive the returned actions and any
// section holding them.
CommandCenterActions recordingActions(Calls& calls)
{
    CommandCenterActions actions;
    actions.selectSkill = [&calls](const QString& id) { calls.log << QStringLiteral("select %1").arg(id); };
    actions.addSkill = [&calls](const QString& name, quint32 hex) {
        // The colour is written as six lowercase hex digits padded with zeros, so 0x30D158 logs as
        // "30d158" and 0x00A0FF would log as "00a0ff".
        calls.log << QStringLiteral("add [%1] %2").arg(name).arg(hex, 6, 16, QLatin1Char('0'));
        // editOutcome is read at call time, not capture time, so a test may switch it between two
        // commits and see the second one behave differently.
        return calls.editOutcome;
    };
    actions.updateSkill = [&calls](const QString& id, const QString& name, quint32 hex) {
        // arg(id, name) fills %1 and %2 in one pass, and the second arg fills %3 with the colour.
        calls.log << QStringLiteral("update %1 [%2] %3").arg(id, name).arg(hex, 6, 16, QLatin1Char('0'));
        return calls.editOutcome;
    };
    actions.deleteSkill = [&calls](const QString& id) { calls.log << QStringLiteral("delete %1").arg(id); };
    return actions;
}

// A section on a dark host the width of the panel's sections.
struct SectionFixture {
    // Declared before host, so it is destroyed after host and the section it owns; the actions'
    // reference to it stays valid while the section lives.
    Calls calls;
    QWidget host;
    // Owned by host through the Qt parent, so it is deleted with host and needs no delete here.
    SkillSection* section;

    explicit SectionFixture(int skillCount = 3)
    {
        // Fixed width for the two-column grid; the rendering test resizes the host to this same
        // width.
        host.setFixedWidth(328);
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        // A dark, filled window background behind the chips, which the rendering test reads
        // through their tint.
        pal.setColor(QPalette::Window, colorFromHexRGB(0x0A0A0F));
        host.setPalette(pal);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The fixture's palette list is handed over in order, so swatches()[i] carries palette[i];
        // the swatch tests index it this way.
        section = new SkillSection(recordingActions(calls), palette, &host);
        layout->addWidget(section);
        // Skills go in first and s0 is then selected, so each fixture starts with s0 as the only
        // selected chip.
        section->setSkills(skillsNamed(skillCount));
        section->setSelectedSkillId(QStringLiteral("s0"));
    }

    SkillEditor* editor() const { return section->editor(); }
    QLineEdit* field() const { return editor()->nameField(); }
    // Separators become "---" so a whole menu can be compared in one expectation. The menu has no
    // parent and is deleted by the unique_ptr on return.
    QStringList menuTexts(int chip) const
    {
        std::unique_ptr<QMenu> menu(section->chips().at(chip)->createContextMenu(nullptr));
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
    // The menu is handed back through the caller's unique_ptr because the returned action belongs
    // to it and must stay alive while the caller uses it. Any earlier menu in that pointer is
    // deleted. Returns nullptr when no text matches exactly.
    QAction* menuAction(std::unique_ptr<QMenu>& menu, int chip, const QString& text) const
    {
        menu.reset(section->chips().at(chip)->createContextMenu(nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // Collects the hex of each swatch reporting isSelected, in swatch order. The result is empty
    // when the edited colour matches no swatch.
    QList<quint32> selectedSwatches() const
    {
        QList<quint32> selected;
        for (SwatchDot* swatch : editor()->swatches()) {
            if (swatch->isSelected())
                selected << swatch->hex();
        }
        return selected;
    }
};

// Returns the row and column of widget, or (-1, -1) when it is not in the grid. Spans are read but
// dropped.
std::pair<int, int> cellOf(QGridLayout* grid, QWidget* widget)
{
    // The -1 values are what is returned when indexOf finds nothing and getItemPosition is
    // skipped.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return { row, column };
}

} // namespace

// Names are counted and cut by user-perceived characters, not UTF-16 units. family is seven code
// points (eleven units) yet counts as one, so 21 copies are cut to 20. A code point above U+FFFF
// takes two units, so 25 become 20. eAcute repeated 21 times is 42 units but 21 characters, cut to
// 40 units.
TEST(SkillEditorState, CountsAndCutsNamesByUserPerceivedCharacters)
{
    struct Case {
        QString typed;
        QString kept;
        QString counter;
    };
    // Thirty plain characters: left(20) keeps the first twenty, one unit each.
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    const QString eAcute = QStringLiteral("e\u0301"); // e with a combining accent: one character
    const QList<Case> cases = {
        { QString(), QString(), QStringLiteral("0/20") },
        { QStringLiteral("Deep Work"), QStringLiteral("Deep Work"), QStringLiteral("9/20") },
        { thirty, thirty.left(20), QStringLiteral("20/20") },
        { family, family, QStringLiteral("1/20") },
        { family.repeated(20), family.repeated(20), QStringLiteral("20/20") },
        { family.repeated(21), family.repeated(20), QStringLiteral("20/20") },
        { QStringLiteral("\U0001F525").repeated(25), QStringLiteral("\U0001F525").repeated(20),
            QStringLiteral("20/20") },
        { eAcute.repeated(21), eAcute.repeated(20), QStringLiteral("20/20") },
    };
    for (const Case& c : cases) {
        // A fresh state per case, so nothing from the previous case carries over.
        SkillEditorState state;
        state.editorName = SkillEditorState::limitedName(c.typed);
        EXPECT_EQ(state.editorName, c.kept) << c.typed.toStdString();
        EXPECT_EQ(state.counterText(), c.counter) << c.typed.toStdString();
    }
}

TEST(SkillEditorState, TrimsOnlySpacesAndTabs)
{
    // Horizontal space is trimmed at both ends, including the no-break and ideographic spaces of
    // the third case. Newlines stay, as the last case shows, and an all-space name becomes empty.
    const QList<std::pair<QString, QString>> cases = {
        { QStringLiteral("  Writing  "), QStringLiteral("Writing") },
        { QStringLiteral("\tDeep Work\t"), QStringLiteral("Deep Work") },
        { QStringLiteral("\u00A0Ops\u3000"), QStringLiteral("Ops") },
        { QStringLiteral("   "), QString() },
        { QStringLiteral("\nA\n"), QStringLiteral("\nA\n") },
    };
    for (const auto& [typed, trimmed] : cases)
        EXPECT_EQ(SkillEditorState::trimmedName(typed), trimmed) << typed.toStdString();

    // canCommit looks at the trimmed name: " \t " trims to empty and is refused, while " a " trims
    // to "a" and is accepted.
    SkillEditorState state;
    state.editorName = QStringLiteral(" \t ");
    EXPECT_FALSE(state.canCommit());
    state.editorName = QStringLiteral(" a ");
    EXPECT_TRUE(state.canCommit());
}

TEST(SkillEditorState, OpensClosesAndReaimsAsTheStateTableSays)
{
    const Skill deepWork(QStringLiteral("deep"), QStringLiteral("Deep Work"), 0x30D158);
    SkillEditorState state;
    // Set to the same colour the first open passes, so the new-skill opening leaves the colour
    // unchanged.
    state.editorHex = 0xFF375F;

    state.open(std::nullopt, 0xFF375F);
    EXPECT_TRUE(state.isOpenForNewSkill());
    EXPECT_EQ(state.title(), QStringLiteral("Name your mode"));
    EXPECT_EQ(state.commitTitle(), QStringLiteral("Add mode"));
    EXPECT_EQ(state.fieldAccessibleName(), QStringLiteral("New mode name"));

    // A name typed beforehand shows that opening on a skill replaces it with the skill's own name
    // and colour, here 0xFF375F giving way to 0x30D158.
    state.editorName = QStringLiteral("typed");
    state.open(deepWork, 0xFF375F);
    EXPECT_TRUE(state.showSkillEditor);
    EXPECT_EQ(state.editingSkillId, QStringLiteral("deep"));
    EXPECT_EQ(state.editorName, QStringLiteral("Deep Work"));
    EXPECT_EQ(state.editorHex, 0x30D158u);
    EXPECT_EQ(state.title(), QStringLiteral("Rename mode"));
    EXPECT_EQ(state.commitTitle(), QStringLiteral("Save"));
    EXPECT_EQ(state.fieldAccessibleName(), QStringLiteral("Mode name"));

    // Set so that close can be seen clearing the focus flag along with the target id and the name.
    state.skillNameFocused = true;
    state.close();
    EXPECT_FALSE(state.showSkillEditor);
    EXPECT_FALSE(state.skillNameFocused);
    EXPECT_FALSE(state.editingSkillId.has_value());
    EXPECT_TRUE(state.editorName.isEmpty());
    EXPECT_EQ(state.editorHex, 0x30D158u) << "the colour waits for the next opening";
}

TEST(SkillSection, ShowsTheModeCaptionAndHint)
{
    SectionFixture f;
    // Both labels are found by object name, so renaming those objects breaks this test even when
    // the text is unchanged.
    EXPECT_EQ(
        f.section->findChild<QLabel*>(QStringLiteral("modeSectionCaption"))->text(), QStringLiteral("CHOOSE A MODE"));
    EXPECT_EQ(
        f.section->findChild<QLabel*>(QStringLiteral("modeSectionHint"))->text(), QStringLiteral("Switch anytime"));
}

// Chip i sits at row i / 2, column i % 2, and New Mode takes the next free cell. With 1 skill it
// goes to (0, 1), with 6 to (3, 0) and with 7 to (3, 1). With 8 skills there is no New Mode, and
// the grid holds exactly the eight chips.
TEST(SkillSection, GridFillsTwoColumnsAndDropsNewModeAtEightSkills)
{
    struct Case {
        int skills;
        int newRow; // -1: no "New Mode"
        int newColumn;
    };
    for (const Case c : { Case { 1, 0, 1 }, Case { 6, 3, 0 }, Case { 7, 3, 1 }, Case { 8, -1, -1 } }) {
        SectionFixture f(c.skills);
        const QList<SkillChip*> chips = f.section->chips();
        ASSERT_EQ(chips.size(), c.skills);
        for (int i = 0; i < c.skills; ++i) {
            EXPECT_EQ(chips[i]->skill().id(), QStringLiteral("s%1").arg(i));
            EXPECT_EQ(cellOf(f.section->grid(), chips[i]), std::make_pair(i / 2, i % 2)) << i;
        }
        if (c.newRow < 0) {
            EXPECT_EQ(f.section->newSkillChip(), nullptr) << c.skills;
            // Eight items means the grid holds only the chips, with no hidden New Mode left
            // behind.
            EXPECT_EQ(f.section->grid()->count(), 8);
        } else {
            ASSERT_NE(f.section->newSkillChip(), nullptr) << c.skills;
            EXPECT_EQ(cellOf(f.section->grid(), f.section->newSkillChip()), std::make_pair(c.newRow, c.newColumn));
            EXPECT_EQ(NewSkillChip::title(), QStringLiteral("New Mode"));
        }
    }
}

// Going from 8 skills to 2 leaves three grid items, two chips and New Mode at (1, 0). This shows
// that dropped chips leave the grid rather than stay in it hidden. Growing back to 8 removes New
// Mode again.
TEST(SkillSection, TheCatalogueShrinkingAndGrowingReusesTheGrid)
{
    SectionFixture f(8);
    ASSERT_EQ(f.section->newSkillChip(), nullptr);
    f.section->setSkills(skillsNamed(2));
    EXPECT_EQ(f.section->chips().size(), 2);
    EXPECT_EQ(f.section->grid()->count(), 3);
    ASSERT_NE(f.section->newSkillChip(), nullptr);
    EXPECT_EQ(cellOf(f.section->grid(), f.section->newSkillChip()), std::make_pair(1, 0));
    f.section->setSkills(skillsNamed(8));
    EXPECT_EQ(f.section->newSkillChip(), nullptr);
    EXPECT_EQ(f.section->chips().size(), 8);
}

// The session's current skill, when set, decides the selection. Otherwise the selected id does,
// and an id matching no chip selects none.
TEST(SkillSection, TheRunningSkillShowsAsSelected)
{
    SectionFixture f(4);
    // Runs on every call, so each chip's accessible name and value are checked after every change.
    const auto selected = [&f] {
        QStringList ids;
        for (SkillChip* chip : f.section->chips()) {
            if (chip->isSelected())
                ids << chip->skill().id();
            EXPECT_EQ(chip->accessibleValue(), chip->isSelected() ? u"Selected"_s : u"Not selected"_s);
            EXPECT_EQ(chip->accessibleName(), chip->skill().name());
        }
        return ids;
    };
    EXPECT_EQ(selected(), QStringList { QStringLiteral("s0") });
    f.section->setCurrentSkillId(QStringLiteral("s2"));
    EXPECT_EQ(selected(), QStringList { QStringLiteral("s2") }) << "the session's skill wins over the selection";
    f.section->setSelectedSkillId(QStringLiteral("s3"));
    EXPECT_EQ(selected(), QStringList { QStringLiteral("s2") });
    // With no current skill, the selection set earlier while s2 ran (s3) shows again.
    f.section->setCurrentSkillId(std::nullopt);
    EXPECT_EQ(selected(), QStringList { QStringLiteral("s3") });
    f.section->setSelectedSkillId(QStringLiteral("gone"));
    EXPECT_TRUE(selected().isEmpty());
}

// With one skill the menu is only Rename and Change color. From two skills on, a separator and
// "Delete <name>" follow, so the last skill can never be deleted from its chip.
TEST(SkillChip, MenuOffersDeleteOnlyWhileAnotherSkillRemains)
{
    SectionFixture one(1);
    EXPECT_EQ(one.menuTexts(0), (QStringList { QStringLiteral("Rename…"), QStringLiteral("Change color…") }));
    EXPECT_FALSE(one.section->chips()[0]->offersDelete());

    SectionFixture two(2);
    for (int chip = 0; chip < 2; ++chip) {
        const QString name = two.section->chips()[chip]->skill().name();
        EXPECT_EQ(two.menuTexts(chip),
            (QStringList { QStringLiteral("Rename…"), QStringLiteral("Change color…"), QStringLiteral("---"),
                QStringLiteral("Delete ") + name }));
    }

    // The menu is the kit's dark one, with the delete item as its destructive choice.
    std::unique_ptr<QMenu> menu;
    // The menu is kept alive in the local unique_ptr while remove is inspected.
    QAction* remove = two.menuAction(menu, 0, QStringLiteral("Delete ") + two.section->chips()[0]->skill().name());
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(isDestructiveAction(menu.get(), remove));
    EXPECT_FALSE(menu->styleSheet().isEmpty());
    // A plain menu given the kit's dark style, whose style sheet must match the chip menu's
    // exactly.
    QMenu reference;
    applyDarkMenuStyle(&reference);
    EXPECT_EQ(menu->styleSheet(), reference.styleSheet());

    // An ampersand in a name is shown, not taken as a mnemonic mark.
    two.section->setSkills({ Skill(QStringLiteral("rd"), QStringLiteral("R&D"), 0x7A78FF),
        Skill(QStringLiteral("ops"), QStringLiteral("Ops"), 0x30D158) });
    // QAction text takes '&' as a mnemonic mark, so "R&D" must arrive doubled as "R&&D" to show a
    // literal ampersand.
    EXPECT_EQ(two.menuTexts(0).last(), QStringLiteral("Delete R&&D"));
}

// A left click on chip 1 logs "select s1". Triggering Delete on chip 2 logs only "delete s2", with
// no select before it, and leaves the editor card closed.
TEST(SkillChip, ClickSelectsAndMenuDeletesThroughTheActions)
{
    SectionFixture f(3);
    // Shown so the chip has its laid-out geometry and the click at its centre lands inside it.
    f.section->show();
    QTest::mouseClick(f.section->chips()[1], Qt::LeftButton, {}, f.section->chips()[1]->rect().center());
    std::unique_ptr<QMenu> menu;
    QAction* remove = f.menuAction(menu, 2, QStringLiteral("Delete Deep Work"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(f.calls.log, (QStringList { QStringLiteral("select s1"), QStringLiteral("delete s2") }));
    EXPECT_FALSE(f.section->editorState().showSkillEditor) << "deleting leaves the editor alone";
}

namespace {

// Reached by the closure below without capturing them, so that nothing of the closure is read after it may be gone.
QStringList* reaimLog = nullptr;
// Set and cleared by the test below, and read by the closure and ClosureTracer's destructor.
SkillSection* reaimSection = nullptr;

// A marker held by the closure through a shared_ptr. Copies of the closure share one tracer, so
// its destructor runs only when the last copy is gone.
struct ClosureTracer {
    ClosureTracer() = default;
    ClosureTracer(const ClosureTracer&) = delete;
    ClosureTracer& operator=(const ClosureTracer&) = delete;
    // Logs through reaimLog, so that pointer must still be set whenever the last copy of the
    // closure dies.
    ~ClosureTracer() { reaimLog->append(QStringLiteral("closure destroyed")); }
};

} // namespace

// A click that changes the selection makes the grid re-aim every chip, the clicked one included: its closure is
// replaced while it runs, and whatever it captured (the skill id) must stay valid until it returns.
TEST(SkillChip, ActionThatReaimsItsOwnChipRunsToTheEnd)
{
    SectionFixture f(3);
    f.section->show();
    reaimLog = &f.calls.log;
    reaimSection = f.section;

    SkillChip* chip = f.section->chips().at(1);
    // Replaces chip 1's click action with a closure that calls setSkills, which re-aims chip 1 and
    // so replaces this very closure while it is still running. The two empty arguments leave the
    // chip's other callbacks unset.
    chip->setSkill(chip->skill(),
        [tracer = std::make_shared<ClosureTracer>()] {
            // Reached through the global, not a capture, so nothing the closure owns is read after
            // setSkills may have replaced it.
            reaimSection->setSkills(skillsNamed(3));
            reaimLog->append(QStringLiteral("returned"));
        },
        {}, {});
    chip->click();
    // "returned" before "closure destroyed" shows the running closure was kept alive until it
    // finished.
    EXPECT_EQ(f.calls.log, (QStringList { QStringLiteral("returned"), QStringLiteral("closure destroyed") }));

    // Cleared so no later code reaches this fixture's log or section after they are destroyed at
    // the end of the test.
    reaimLog = nullptr;
    reaimSection = nullptr;
}

// The chip takes clicks only inside its rounded outline. (1, 1) falls in a corner and is ignored,
// while the top edge's middle at y = 2 is inside and counts as one click.
TEST(SkillChip, ClicksOutsideTheCapsuleCornersMiss)
{
    SectionFixture f(2);
    f.section->show();
    SkillChip* chip = f.section->chips()[0];
    QSignalSpy clicked(chip, &QAbstractButton::clicked);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() / 2, 2));
    EXPECT_EQ(clicked.count(), 1);
}

// The first click on New Mode opens an empty new-skill card, and a second click on the same chip
// closes it. Each toggle emits heightMayHaveChanged once, and neither reaches the model.
// isVisibleTo(&f.host) is used because host is never shown.
TEST(SkillEditor, NewModeOpensAnEmptyCardAndTogglesItClosed)
{
    SectionFixture f(3);
    QSignalSpy relayout(f.section, &SkillSection::heightMayHaveChanged);
    f.section->newSkillChip()->click();

    EXPECT_TRUE(f.editor()->isVisibleTo(&f.host));
    EXPECT_TRUE(f.section->newSkillChip()->isActive());
    EXPECT_EQ(f.editor()->titleLabel()->text(), QStringLiteral("Name your mode"));
    EXPECT_EQ(f.editor()->counterLabel()->text(), QStringLiteral("0/20"));
    EXPECT_EQ(f.field()->text(), QString());
    EXPECT_EQ(f.field()->placeholderText(), QStringLiteral("e.g. Writing"));
    EXPECT_EQ(f.field()->accessibleName(), QStringLiteral("New mode name"));
    EXPECT_EQ(f.editor()->helpLabel()->text(), QStringLiteral("Choose a short name you will recognize at a glance."));
    // A new skill starts on 0xFF375F, which is palette[0], so only the first swatch is selected.
    EXPECT_EQ(f.selectedSwatches(), QList<quint32> { 0xFF375F });
    EXPECT_EQ(f.editor()->commitButton()->title(), QStringLiteral("Add mode"));
    // Disabled while the name is empty.
    EXPECT_FALSE(f.editor()->commitButton()->isEnabled());
    EXPECT_EQ(f.editor()->cancelButton()->title(), QStringLiteral("Cancel"));
    EXPECT_EQ(relayout.count(), 1);

    f.section->newSkillChip()->click();
    EXPECT_FALSE(f.section->editorState().showSkillEditor);
    EXPECT_FALSE(f.editor()->isVisibleTo(&f.host));
    EXPECT_FALSE(f.section->newSkillChip()->isActive());
    EXPECT_EQ(relayout.count(), 2);
    EXPECT_TRUE(f.calls.log.isEmpty());
}

TEST(SkillEditor, RenameAndChangeColorOpenTheSameCardOnTheSkill)
{
    // Both menu items open the same rename card on s2. It shows that skill's name, with 9
    // characters counted, and palette[2] selected. Commit is enabled because the name is not
    // blank.
    for (const QString& item : { QStringLiteral("Rename…"), QStringLiteral("Change color…") }) {
        SectionFixture f(3);
        std::unique_ptr<QMenu> menu;
        f.menuAction(menu, 2, item)->trigger();
        EXPECT_EQ(f.section->editorState().editingSkillId, QStringLiteral("s2"));
        EXPECT_EQ(f.editor()->titleLabel()->text(), QStringLiteral("Rename mode"));
        EXPECT_EQ(f.field()->text(), QStringLiteral("Deep Work"));
        EXPECT_EQ(f.field()->accessibleName(), QStringLiteral("Mode name"));
        EXPECT_EQ(f.editor()->counterLabel()->text(), QStringLiteral("9/20"));
        EXPECT_EQ(f.selectedSwatches(), QList<quint32> { palette[2] });
        EXPECT_EQ(f.editor()->commitButton()->title(), QStringLiteral("Save"));
        EXPECT_TRUE(f.editor()->commitButton()->isEnabled());
        EXPECT_FALSE(f.section->newSkillChip()->isActive()) << "New Mode is lit only for a new skill";
    }
}

TEST(SkillEditor, NewModeWhileRenamingStartsAFreshNewSkill)
{
    SectionFixture f(3);
    f.section->openEditor(f.section->skills()[1]);
    f.editor()->swatches()[5]->click();
    f.section->newSkillChip()->click();
    EXPECT_TRUE(f.section->editorState().isOpenForNewSkill());
    EXPECT_EQ(f.field()->text(), QString());
    EXPECT_EQ(f.selectedSwatches(), QList<quint32> { 0xFF375F });
}

TEST(SkillEditor, AddsTheTrimmedNameInTheChosenColourAndCloses)
{
    SectionFixture f(3);
    f.section->newSkillChip()->click();
    // The counter counts the spaces too: 2 + 7 + 2 = 11. Only the commit trims, sending "Writing".
    QTest::keyClicks(f.field(), QStringLiteral("  Writing  "));
    EXPECT_EQ(f.editor()->counterLabel()->text(), QStringLiteral("11/20"));
    f.editor()->swatches()[3]->click();
    EXPECT_EQ(f.selectedSwatches(), QList<quint32> { 0x30D158 });
    // The commit button takes on the chosen colour.
    EXPECT_EQ(f.editor()->commitButton()->color(), colorFromHexRGB(0x30D158));
    f.editor()->commitButton()->click();
    EXPECT_EQ(f.calls.log, QStringList { QStringLiteral("add [Writing] 30d158") });
    EXPECT_FALSE(f.section->editorState().showSkillEditor) << "closed once the model has stored or refused it";
    EXPECT_TRUE(f.section->editorState().editorName.isEmpty());
}

// While the model answers notSaved, the card stays open with the typed name, the chosen colour and
// the same target. Once it answers done, the same commit produces an identical log line and the
// card closes. Return in the field commits just as the button does.
TEST(SkillEditor, AnEditThatCouldNotBeSavedStaysOpenForAnotherTry)
{
    for (const bool isNew : { true, false }) {
        SCOPED_TRACE(isNew ? "new skill" : "rename");
        SectionFixture f(3);
        f.calls.editOutcome = CommandCenterActions::SkillEdit::notSaved;
        if (isNew) {
            f.section->newSkillChip()->click();
        } else {
            f.section->openEditor(f.section->skills()[1]);
            // Selects "Design" so the typed text replaces it rather than appending to it.
            f.field()->selectAll();
        }
        QTest::keyClicks(f.field(), QStringLiteral("Ceramics"));
        f.editor()->swatches()[3]->click();
        QTest::keyClick(f.field(), Qt::Key_Return);

        EXPECT_EQ(f.calls.log.size(), 1);
        const SkillEditorState& state = f.section->editorState();
        EXPECT_TRUE(state.showSkillEditor);
        EXPECT_EQ(state.editorName, QStringLiteral("Ceramics"));
        EXPECT_EQ(f.field()->text(), QStringLiteral("Ceramics"));
        EXPECT_EQ(state.editorHex, 0x30D158u);
        // No target for a new skill; s1 when renaming.
        EXPECT_EQ(state.editingSkillId, isNew ? std::nullopt : std::optional(QStringLiteral("s1")));

        // Once the model can save again, the same commit goes through and the card closes.
        f.calls.editOutcome = CommandCenterActions::SkillEdit::done;
        f.editor()->commitButton()->click();
        EXPECT_EQ(f.calls.log.size(), 2);
        EXPECT_EQ(f.calls.log.at(0), f.calls.log.at(1));
        EXPECT_FALSE(f.section->editorState().showSkillEditor);
    }
}

// Renames s0 from Writing to "Long Form" with palette[9], logged as "update s0 [Long Form] acf35c"
// after a Return in the field.
TEST(SkillEditor, SaveRenamesAndRecoloursTheEditedSkill)
{
    SectionFixture f(3);
    f.section->openEditor(f.section->skills()[0]);
    f.field()->selectAll();
    QTest::keyClicks(f.field(), QStringLiteral("Long Form"));
    f.editor()->swatches()[9]->click();
    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_EQ(f.calls.log, QStringList { QStringLiteral("update s0 [Long Form] acf35c") });
    EXPECT_FALSE(f.section->editorState().showSkillEditor);
}

TEST(SkillEditor, CancelLeavesTheSkillAlone)
{
    SectionFixture f(3);
    f.section->openEditor(f.section->skills()[0]);
    QTest::keyClicks(f.field(), QStringLiteral("xyz"));
    f.editor()->swatches()[4]->click();
    // Cancel discards the typed text and the chosen swatch without calling the model.
    f.editor()->cancelButton()->click();
    EXPECT_TRUE(f.calls.log.isEmpty());
    EXPECT_FALSE(f.section->editorState().showSkillEditor);
}

// Three spaces keep commit disabled. Neither Return nor a direct commitSkillEditor call reaches
// the model, so the rule holds beyond the button's enabled state, and the field keeps what was
// typed.
TEST(SkillEditor, ABlankNameIsNeverCommitted)
{
    SectionFixture f(3);
    f.section->newSkillChip()->click();
    QTest::keyClicks(f.field(), QStringLiteral("   "));
    EXPECT_FALSE(f.editor()->commitButton()->isEnabled());
    QTest::keyClick(f.field(), Qt::Key_Return);
    f.section->commitSkillEditor();
    EXPECT_TRUE(f.calls.log.isEmpty());
    EXPECT_TRUE(f.section->editorState().showSkillEditor) << "the card stays open unchanged";
    EXPECT_EQ(f.field()->text(), QStringLiteral("   "));
}

TEST(SkillEditor, TypingAndPastingStopAtTwentyCharacters)
{
    SectionFixture f(3);
    f.section->newSkillChip()->click();
    // Twenty-five letters typed one by one: keys past the twentieth are dropped, leaving "a" to
    // "t".
    QTest::keyClicks(f.field(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    EXPECT_EQ(f.field()->text(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(f.editor()->counterLabel()->text(), QStringLiteral("20/20"));

    f.field()->clear();
    // Pasting through the system clipboard goes through the same limit: 30 families are cut to 20,
    // that is 220 UTF-16 units. The state's name matches the field.
    QApplication::clipboard()->setText(family.repeated(30));
    f.field()->paste();
    EXPECT_EQ(f.field()->text(), family.repeated(20));
    EXPECT_EQ(f.editor()->counterLabel()->text(), QStringLiteral("20/20"));
    EXPECT_EQ(f.section->editorState().editorName, family.repeated(20));
}

// 0x123456 matches no swatch, so none is selected until one is clicked; clicking swatch 1 then
// selects palette[1].
TEST(SkillEditor, AColourOutsideThePaletteSelectsNoSwatch)
{
    SectionFixture f(3);
    f.section->openEditor(Skill(QStringLiteral("odd"), QStringLiteral("Odd"), 0x123456));
    EXPECT_TRUE(f.selectedSwatches().isEmpty());
    f.editor()->swatches()[1]->click();
    EXPECT_EQ(f.selectedSwatches(), QList<quint32> { 0xFF9F0A });
}

// Accessible names are "Color " plus six uppercase hex digits, padded with zeros as 0x00A0FF
// shows. The description tells whether the swatch is selected, and a new card selects swatch 0.
TEST(SkillEditor, SwatchesNameTheirColours)
{
    SectionFixture f(3);
    f.section->newSkillChip()->click();
    const QList<SwatchDot*> swatches = f.editor()->swatches();
    ASSERT_EQ(swatches.size(), palette.size());
    EXPECT_EQ(swatches[0]->accessibleName(), QStringLiteral("Color FF375F"));
    EXPECT_EQ(swatches[0]->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_EQ(swatches[9]->accessibleName(), QStringLiteral("Color ACF35C"));
    EXPECT_EQ(swatches[9]->accessibleDescription(), QStringLiteral("Not selected"));
    EXPECT_EQ(SwatchDot::accessibleLabel(0x00A0FF), QStringLiteral("Color 00A0FF"));
}

// The card stays open on s2 after s2 drops out of the catalogue. Committing still sends an update
// to that id with the stored name and palette[2], 7a78ff.
TEST(SkillEditor, TheEditorSurvivesADeleteAndSavesToThatId)
{
    SectionFixture f(3);
    f.section->openEditor(f.section->skills()[2]);
    f.section->setSkills(skillsNamed(2));
    EXPECT_TRUE(f.section->editorState().showSkillEditor);
    f.section->commitSkillEditor();
    EXPECT_EQ(f.calls.log, QStringList { QStringLiteral("update s2 [Deep Work] 7a78ff") });
}

// The signal fires only on visible changes of size. Opening a card fires it (1), and re-aiming the
// open card does not. Renaming a skill does not, while a fourth skill does (2). Closing fires it
// (3), and closing an already closed card does not.
TEST(SkillSection, AsksForRelayoutWhenItsHeightMayChange)
{
    SectionFixture f(3);
    QSignalSpy relayout(f.section, &SkillSection::heightMayHaveChanged);
    f.section->openEditor(std::nullopt);
    f.section->openEditor(f.section->skills()[0]); // re-aimed in place: no change of height
    EXPECT_EQ(relayout.count(), 1);
    QList<Skill> renamed = skillsNamed(3);
    renamed[0] = Skill(QStringLiteral("s0"), QStringLiteral("Prose"), 0xFF375F);
    f.section->setSkills(renamed);
    EXPECT_EQ(relayout.count(), 1) << "renaming keeps the count";
    f.section->setSkills(skillsNamed(4));
    EXPECT_EQ(relayout.count(), 2);
    f.section->closeEditor();
    EXPECT_EQ(relayout.count(), 3);
    f.section->closeEditor();
    EXPECT_EQ(relayout.count(), 3);
}

TEST(SkillSection, InstalledInTheCommandCenterItAsksThePanelToRelayoutLater)
{
    // Built by hand rather than with SectionFixture, because this test needs the view's own
    // relayout action.
    Calls calls;
    int relayouts = 0;
    CommandCenterActions actions = recordingActions(calls);
    actions.relayout = [&relayouts] { ++relayouts; };
    CommandCenterView view(actions);
    // install places the section inside the view's skill-section container and returns it.
    SkillSection* section = SkillSection::install(view);
    EXPECT_TRUE(view.skillSection()->isVisibleTo(&view));
    EXPECT_TRUE(view.skillSection()->isAncestorOf(section));
    section->setSkills(skillsNamed(2));
    // Runs pending events and resets the counter, so relayouts queued by install and setSkills are
    // not counted below.
    test::processEvents();
    relayouts = 0;

    // The relayout is posted, not called, so it runs only after the change has finished.
    section->openEditor(std::nullopt);
    EXPECT_EQ(relayouts, 0) << "on the next turn of the event loop, not inside the change";
    test::processEvents();
    EXPECT_EQ(relayouts, 1);

    // Clicks still reach the shared actions after install.
    section->chips()[1]->click();
    EXPECT_EQ(calls.log, QStringList { QStringLiteral("select s1") });
}

// The host must be shown and active before the field can take focus. Focus arrives after the click
// returns, so the test waits for it, and closing the card takes focus and the focus flag away.
TEST(SkillEditor, TheCaretGoesIntoTheFieldWhenTheCardOpens)
{
    SectionFixture f(3);
    f.host.show();
    f.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.host));
    f.section->newSkillChip()->click();
    ASSERT_TRUE(test::waitUntil([&f] { return f.field()->hasFocus(); }));
    EXPECT_TRUE(f.section->editorState().skillNameFocused);
    f.section->closeEditor();
    EXPECT_FALSE(f.field()->hasFocus());
    EXPECT_FALSE(f.section->editorState().skillNameFocused);
}

TEST(SkillSection, RendersChipsAndSwatches)
{
    SectionFixture f(3);
    f.section->setCurrentSkillId(QStringLiteral("s1"));
    f.section->openEditor(f.section->skills()[2]);
    // Resized to the size hint's height so the open editor card lies inside the grabbed image.
    f.host.resize(328, f.host.sizeHint().height());
    f.host.show();
    // Lets layout and painting run before the grab.
    QCoreApplication::processEvents();
    const QImage image = f.host.grab().toImage();

    // Allows each channel to differ by up to 3 to absorb rounding in antialiasing and blending.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    // Each chip's dot, 12 in from the left and centred, is the skill's own colour.
    for (SkillChip* chip : f.section->chips()) {
        // Mapped into host coordinates, since the image is of the whole host.
        const QPoint dot = chip->mapTo(&f.host, QPoint(16, chip->height() / 2));
        EXPECT_TRUE(near(image.pixelColor(dot), colorFromHexRGB(chip->skill().hexRGB())))
            << chip->skill().name().toStdString();
    }
    // The selected chip is tinted with its colour; the others are neutral glass.
    const auto tintAt
        = [&](SkillChip* chip) { return image.pixelColor(chip->mapTo(&f.host, QPoint(chip->width() / 2, 4))); };
    // Chip 1 (s1) is the session's current skill, so it is the tinted one; chip 0 is a plain chip.
    const QColor selectedTint = tintAt(f.section->chips()[1]);
    const QColor plain = tintAt(f.section->chips()[0]);
    EXPECT_GT(selectedTint.red(), plain.red() + 8) << "Design's orange tint";
    EXPECT_GT(selectedTint.red(), selectedTint.blue() + 8);
    // Red and blue within 6 of each other is taken as an untinted, neutral fill.
    EXPECT_NEAR(plain.red(), plain.blue(), 6);

    // The selected swatch (Deep Work's colour) has a white centre; the others are filled with their colour.
    for (SwatchDot* swatch : f.editor()->swatches()) {
        // The centre of each swatch is white only for the selected one, here palette[2], the
        // colour of the edited skill s2.
        const QColor centre = image.pixelColor(swatch->mapTo(&f.host, swatch->rect().center()));
        EXPECT_TRUE(near(centre, swatch->isSelected() ? QColor(Qt::white) : colorFromHexRGB(swatch->hex())))
            << SwatchDot::accessibleLabel(swatch->hex()).toStdString();
    }
}
