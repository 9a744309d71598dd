/*
 * Drives SkillPopoverEditor in its rename, recolour and add modes through real key and mouse
 * events, and checks its layout, the Result each action reports, the name limit and its dark look.
 * Each test builds an EditorUnderTest, whose callback appends every reported Result to a list, and
 * then compares that list with the expected results. An empty list means the action was refused.
 * The look tests also place an editor in a SkillPopover and render it over white to read pixels.
 */
#include "notch/SkillPopoverEditor.h"

#include "kit/Color.h"
#include "kit/DarkFieldWell.h"
#include "kit/DarkUI.h"
#include "kit/KitTestSupport.h"
#include "notch/PopoverButton.h"
#include "notch/SkillPopover.h"
#include "notch/SwatchButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace forvale;
using Result = SkillPopoverEditor::Result;
using Mode = SkillPopoverEditor::Mode;

namespace {

// Ten colours, one for each of the ten swatches the layout test expects. Design's colour is entry
// 3, which is why a recolour of design starts with index 3 ringed.
const QList<quint32> palette
    = { 0xFF375F, 0xFF9F0A, 0x7A78FF, 0x30D158, 0x64D2FF, 0xFFD60A, 0xBF5AF2, 0xFF6482, 0x40C8E0, 0xACF35C };
const Skill design(QStringLiteral("design"), QStringLiteral("Design"), 0x30D158);

// 👨‍👩‍👧‍👦: seven code points, one character on screen.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

// results is declared before editor, so the list exists before the editor's callback can write to
// it, and it outlives the editor on destruction.
struct EditorUnderTest {
    QList<Result> results;
    SkillPopoverEditor editor;

    // The callback captures this and appends to results, so the list holds every Result in the
    // order the editor reported it.
    explicit EditorUnderTest(const Mode& mode, const QList<quint32>& colours = palette)
        : editor(
            mode, [this](const Result& result) { results << result; }, colours)
    {
    }

    // keyClicks sends one key event per character, so this runs the per-keystroke path rather than
    // the single-edit paste that the limit test uses.
    void type(const QString& text) { QTest::keyClicks(editor.nameField(), text); }
    void pressReturn() { QTest::keyClick(editor.nameField(), Qt::Key_Return); }
    void clickSwatch(qsizetype index) { QTest::mouseClick(editor.swatchViews().at(index), Qt::LeftButton); }
    // Returns the index of the ringed swatch, or -1 when none is ringed. A second ringed swatch
    // fails the test, and the later index is the one returned.
    qsizetype ringedIndex() const
    {
        qsizetype found = -1;
        for (qsizetype i = 0; i < editor.swatchViews().size(); ++i)
            if (editor.swatchViews()[i]->isRinged()) {
                EXPECT_EQ(found, -1) << "two swatches ringed";
                found = i;
            }
        return found;
    }
};

} // namespace

// Checks each mode's size, title, hint, field, swatch row and buttons. A part the mode lacks must
// be null (field, buttons) or empty (hint text, swatch list).
TEST(SkillPopoverEditor, LaysOutEachModeFromTheTop)
{
    // Frames in window coordinates of the popover, top left origin.
    const struct {
        Mode mode;
        QSize size;
        QString title;
        QString hint;
        QRect titleFrame;
        std::optional<QRect> field;
        std::optional<int> swatchTop;
        bool buttons;
    } cases[] = {
        { Mode::rename(design), QSize(284, 158), QStringLiteral("Rename skill"),
            QStringLiteral("Use a short name you will recognize at a glance."), QRect(16, 16, 252, 19),
            QRect(16, 75, 252, 38), std::nullopt, true },
        { Mode::recolor(design), QSize(284, 89), QStringLiteral("Choose a color"), QString(), QRect(16, 16, 252, 19),
            std::nullopt, 55, false },
        { Mode::add(), QSize(284, 204), QStringLiteral("Create a skill"),
            QStringLiteral("What do you want to build time toward?"), QRect(16, 16, 252, 19), QRect(16, 75, 252, 38),
            139, true },
    };
    for (const auto& c : cases) {
        EditorUnderTest t(c.mode);
        const std::string name = c.title.toStdString();
        EXPECT_EQ(t.editor.size(), c.size) << name;
        EXPECT_EQ(t.editor.titleLabel()->text(), c.title) << name;
        EXPECT_EQ(t.editor.titleLabel()->geometry(), c.titleFrame) << name;
        EXPECT_EQ(t.editor.hintLabel() ? t.editor.hintLabel()->text() : QString(), c.hint) << name;
        ASSERT_EQ(t.editor.nameField() != nullptr, c.field.has_value()) << name;
        if (c.field) {
            EXPECT_EQ(t.editor.nameField()->parentWidget()->geometry(), *c.field) << name;
            EXPECT_EQ(t.editor.nameField()->placeholderText(), QStringLiteral("e.g. Writing"));
            EXPECT_EQ(t.editor.nameField()->accessibleName(), QStringLiteral("Skill name"));
        }
        EXPECT_EQ(t.editor.swatchViews().size(), c.swatchTop ? 10 : 0) << name;
        // For recolour, the swatch top of 55 plus 18 ends at 73, which leaves 89 − 73 = 16 below,
        // the same as the title's top inset.
        if (c.swatchTop) {
            EXPECT_EQ(t.editor.swatchViews().first()->geometry(), QRect(16, *c.swatchTop, 18, 18)) << name;
            // Ten 18-pixel swatches starting at x 16 end at 259: 16 + 10×18 + 9 gaps of 7 = 259,
            // short of the 268 right inset.
            EXPECT_EQ(t.editor.swatchViews().last()->geometry().right() + 1, 259) << name;
            // Without buttons under them the swatches end the card, as far from its lower edge as the title is from
            // its top: no empty band.
            if (!c.buttons)
                EXPECT_EQ(c.size.height() - (t.editor.swatchViews().first()->geometry().bottom() + 1), 16) << name;
        }
        ASSERT_EQ(t.editor.commitButton() != nullptr, c.buttons) << name;
        if (c.buttons) {
            const QRect commit = t.editor.commitButton()->geometry();
            // Commit ends 16 from the right edge (284 − 16 = 268) and 12 above the bottom. Cancel
            // shares its top and sits at the left inset of 16.
            EXPECT_EQ(commit.right() + 1, 268) << name;
            EXPECT_EQ(commit.bottom() + 1, c.size.height() - 12) << name;
            EXPECT_EQ(commit.height(), 30) << name;
            EXPECT_EQ(t.editor.cancelButton()->geometry().topLeft(), QPoint(16, commit.top())) << name;
            EXPECT_EQ(t.editor.cancelButton()->text(), QStringLiteral("Cancel"));
        }
    }
}

// In add mode, commit stays disabled until the trimmed name is not empty. While it is disabled,
// neither Return nor a click reports anything.
TEST(SkillPopoverEditor, AddWaitsForANameThatIsNotBlank)
{
    EditorUnderTest t(Mode::add());
    PopoverButton* create = t.editor.commitButton();
    EXPECT_EQ(create->text(), QStringLiteral("Create skill"));
    EXPECT_FALSE(create->isEnabled());
    t.pressReturn();
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_TRUE(t.results.isEmpty());

    t.type(QStringLiteral("   "));
    EXPECT_FALSE(create->isEnabled());
    t.pressReturn();
    EXPECT_TRUE(t.results.isEmpty());

    // The trailing space is trimmed from the reported name. The colour is palette.first() because
    // add mode starts with swatch 0 ringed.
    t.type(QStringLiteral("Writing "));
    EXPECT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(t.results, QList<Result> { Result::added(QStringLiteral("Writing"), palette.first()) });
}

TEST(SkillPopoverEditor, AddTakesTheLastColourPicked)
{
    EditorUnderTest t(Mode::add());
    EXPECT_EQ(t.ringedIndex(), 0);
    // In add mode, picking swatches reports nothing. Only the last pick, index 2, is sent along
    // with the name on Return.
    t.clickSwatch(4);
    t.clickSwatch(2);
    EXPECT_TRUE(t.results.isEmpty()); // picking only moves the ring
    EXPECT_EQ(t.ringedIndex(), 2);
    t.type(QStringLiteral("Study"));
    t.pressReturn();
    EXPECT_EQ(t.results, QList<Result> { Result::added(QStringLiteral("Study"), palette[2]) });
}

TEST(SkillPopoverEditor, NameIsCutAtTheLimitInVisibleCharacters)
{
    // The limit is 20 visible characters. family is one character made of eleven UTF-16 units, so
    // 20 of them (220 units) are kept whole and the 21st is dropped, just as the 21st letter is.
    const struct {
        const char* name;
        QString typed;
        QString kept;
        QString counter;
    } cases[] = {
        { "a few letters", QStringLiteral("Study"), QStringLiteral("Study"), QStringLiteral("5/20") },
        { "21 letters", QString(21, u'a'), QString(20, u'a'), QStringLiteral("20/20") },
        { "20 emoji", family.repeated(20), family.repeated(20), QStringLiteral("20/20") },
        { "21 emoji", family.repeated(21), family.repeated(20), QStringLiteral("20/20") },
    };
    for (const auto& c : cases) {
        EditorUnderTest t(Mode::add());
        ASSERT_NE(t.editor.counterLabel(), nullptr);
        EXPECT_EQ(t.editor.counterLabel()->text(), QStringLiteral("0/20"));
        // A paste arrives as one edit.
        t.editor.nameField()->insert(c.typed);
        // insert() is a programmatic change, so textEdited is emitted here by hand, carrying the
        // whole text at once so the editor cuts it in one step.
        Q_EMIT t.editor.nameField()->textEdited(t.editor.nameField()->text());
        EXPECT_EQ(t.editor.nameField()->text(), c.kept) << c.name;
        // The count says why a name stops growing.
        EXPECT_EQ(t.editor.counterLabel()->text(), c.counter) << c.name;
        // Return still commits at the limit, and the reported name is the cut text, not the typed
        // one.
        t.pressReturn();
        ASSERT_EQ(t.results.size(), 1) << c.name;
        EXPECT_EQ(t.results.first().name, c.kept) << c.name;
    }

    // Typed key by key, 25 b's also stop at 20, and the counter reads 20/20.
    EditorUnderTest typing(Mode::add());
    typing.type(QString(25, u'b'));
    EXPECT_EQ(typing.editor.nameField()->text(), QString(20, u'b'));
    EXPECT_EQ(typing.editor.counterLabel()->text(), QStringLiteral("20/20"));

    // A rename counts the name it starts with; a recolour has no name and no count.
    EXPECT_EQ(EditorUnderTest(Mode::rename(design)).editor.counterLabel()->text(), QStringLiteral("6/20"));
    EXPECT_EQ(EditorUnderTest(Mode::recolor(design)).editor.counterLabel(), nullptr);
}

// Rename reports save with the skill's id, the trimmed name and the skill's own colour. An
// unchanged name is still saved.
TEST(SkillPopoverEditor, RenameSavesTheTrimmedNameWithTheSkillsOwnColour)
{
    EditorUnderTest unchanged(Mode::rename(design));
    EXPECT_EQ(unchanged.editor.nameField()->text(), QStringLiteral("Design"));
    EXPECT_EQ(unchanged.editor.commitButton()->text(), QStringLiteral("Save"));
    EXPECT_TRUE(unchanged.editor.commitButton()->isEnabled());
    unchanged.pressReturn();
    EXPECT_EQ(unchanged.results,
        QList<Result> { Result::save(QStringLiteral("design"), QStringLiteral("Design"), 0x30D158) });

    EditorUnderTest renamed(Mode::rename(design));
    // The two spaces land after "Design", so trimming gives back "Design" and the result matches
    // the unchanged case.
    renamed.type(QStringLiteral("  "));
    QTest::mouseClick(renamed.editor.commitButton(), Qt::LeftButton);
    EXPECT_EQ(
        renamed.results, QList<Result> { Result::save(QStringLiteral("design"), QStringLiteral("Design"), 0x30D158) });
}

// After select-all and Backspace the name is empty: commit is disabled and Return reports nothing.
// Cancel and Escape each still report Result::cancel(), so the list ends with two.
TEST(SkillPopoverEditor, ClearedRenameDisablesAndOnlyCancelLeaves)
{
    EditorUnderTest t(Mode::rename(design));
    t.editor.nameField()->selectAll();
    QTest::keyClick(t.editor.nameField(), Qt::Key_Backspace);
    EXPECT_FALSE(t.editor.commitButton()->isEnabled());
    t.pressReturn();
    EXPECT_TRUE(t.results.isEmpty());

    QTest::mouseClick(t.editor.cancelButton(), Qt::LeftButton);
    QTest::keyClick(t.editor.nameField(), Qt::Key_Escape);
    EXPECT_EQ(t.results, (QList<Result> { Result::cancel(), Result::cancel() }));
}

// Recolour has no field and no buttons. Each swatch click saves at once with the name untouched,
// and clicking the already-ringed swatch 6 again reports a second, identical save.
TEST(SkillPopoverEditor, RecolorSavesAtOnceWithTheNameUntouched)
{
    EditorUnderTest t(Mode::recolor(design));
    EXPECT_EQ(t.editor.nameField(), nullptr);
    EXPECT_EQ(t.editor.commitButton(), nullptr);
    EXPECT_EQ(t.ringedIndex(), 3);
    t.clickSwatch(6);
    EXPECT_EQ(t.ringedIndex(), 6);
    t.clickSwatch(6);
    const Result saved = Result::save(QStringLiteral("design"), QStringLiteral("Design"), palette[6]);
    EXPECT_EQ(t.results, (QList<Result> { saved, saved }));
}

// A colour outside the palette rings no swatch but stays the selected hex until a swatch is
// picked. With an empty palette no swatches are built, and add still commits exactly once.
TEST(SkillPopoverEditor, ColourOutsideThePaletteRingsNothingUntilPicked)
{
    EditorUnderTest t(Mode::recolor(Skill(QStringLiteral("odd"), QStringLiteral("Odd"), 0x123456)));
    EXPECT_EQ(t.ringedIndex(), -1);
    EXPECT_EQ(t.editor.selectedHex(), 0x123456u);
    t.clickSwatch(0);
    EXPECT_EQ(t.ringedIndex(), 0);

    EditorUnderTest empty(Mode::add(), {});
    EXPECT_TRUE(empty.editor.swatchViews().isEmpty());
    empty.type(QStringLiteral("Ops"));
    empty.pressReturn();
    EXPECT_EQ(empty.results.size(), 1);
}

// Renders an add editor inside a popover over white. The glass sample sits 3 px in from the card's
// left and 60 px above its bottom, and a lightness under 24 shows the white does not come through.
TEST(SkillPopoverEditor, IsDarkGlassWithTheVioletAndQuietButtonsWhateverLiesBeneath)
{
    // In its popover, rendered over a white window: the glass must not let it through as a light popup, and the
    // buttons keep the popover's own fills and texts.
    auto* editor = new SkillPopoverEditor(
        Mode::add(), [](const Result&) {}, palette);
    SkillPopover popover(nullptr, editor, true, {});
    QImage image(popover.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    popover.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QPoint card = editor->geometry().topLeft();
    // Below the sheen, near the left edge: the tint over the glass, nearly the base colour.
    const QColor glass = image.pixelColor(card + QPoint(3, editor->height() - 60));
    EXPECT_LT(glass.lightness(), 24) << glass.name().toStdString();

    struct Case {
        PopoverButtonKind kind;
        bool enabled;
        bool pressed;
        qreal fillOpacity;
        qreal labelOpacity;
    };
    // Fill and label opacities per kind and state, within 0.005. Pressing violet drops its fill
    // from 0.95 to 0.60, disabling it fades both fill and label, and quiet keeps a faint 0.07
    // fill.
    const Case cases[] = {
        { PopoverButtonKind::Violet, true, false, 0.95, 1.0 },
        { PopoverButtonKind::Violet, true, true, 0.60, 1.0 },
        { PopoverButtonKind::Violet, false, false, 0.24, 0.42 },
        { PopoverButtonKind::Quiet, true, false, 0.07, 0.78 },
    };
    for (const Case& c : cases) {
        const DarkButtonLook look = popoverButtonLook(c.kind, c.enabled, c.pressed);
        EXPECT_NEAR(look.fill.alphaF(), c.fillOpacity, 0.005);
        EXPECT_NEAR(look.labelColor.alphaF(), c.labelOpacity, 0.005);
    }
    EXPECT_EQ(popoverButtonLook(PopoverButtonKind::Quiet, true, false).font.pointSizeF(),
        DarkUI::font(11.5, QFont::Medium).pointSizeF());

    // The disabled "Create skill" as drawn: accent at 24 % over the glass, in the middle of its left edge.
    const QRect create = editor->commitButton()->geometry().translated(card);
    // Add mode starts with an empty name, so commit is disabled. The pixel 3 px inside its left
    // edge at mid-height must match the accent at 24 % laid over the sampled glass, within 4 on
    // red and blue.
    const QColor drawn = image.pixelColor(create.left() + 3, create.center().y());
    const QColor expected = test::over(withOpacity(DarkUI::accent(), 0.24), glass);
    EXPECT_NEAR(drawn.red(), expected.red(), 4);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 4);
}

TEST(SkillPopoverEditor, TheNameFieldIsTheQuietWellWithAnAccentRingWhenFocused)
{
    EditorUnderTest t(Mode::rename(design));
    auto* well = t.editor.findChild<DarkFieldWell*>();
    ASSERT_NE(well, nullptr);
    const struct {
        bool focused;
        qreal ringOpacity;
    } cases[] = { { false, 0.10 }, { true, 0.70 } };
    // The focus animation, when the well has one, is jumped to its end, so the settled look is
    // checked rather than a frame in between. Fill, ring width and the absent glow stay the same
    // in both states.
    for (const auto& c : cases) {
        well->setFocused(c.focused);
        if (well->focusAnimation())
            well->focusAnimation()->setCurrentTime(well->focusAnimation()->duration());
        const DarkFieldWellLook look = well->currentLook();
        EXPECT_NEAR(look.fill.alphaF(), 0.22, 0.005);
        EXPECT_NEAR(look.ring.alphaF(), c.ringOpacity, 0.005);
        EXPECT_EQ(look.ringWidth, 1);
        EXPECT_EQ(look.glow.alpha(), 0);
    }
    // Typed text is drawn at 0.92 opacity and the placeholder at 0.40.
    EXPECT_NEAR(t.editor.nameField()->palette().color(QPalette::Text).alphaF(), 0.92, 0.005);
    EXPECT_NEAR(t.editor.nameField()->palette().color(QPalette::PlaceholderText).alphaF(), 0.40, 0.005);
}
