/*
 * Tests TagPromptView and CorrectionPromptView on their own, each built on card options that point
 * at a local slot and a fixed available area. They check the wording chosen by the counting and
 * browser flags, where the controls are laid out, and which signals each control sends and in what
 * order. They also check how long names wrap and elide as plain text, and how hovering changes the
 * correction buttons.
 */
#include "automode/TagPromptView.h"

#include "automode/TagPromptParts.h"
#include "kit/LineLimitedLabel.h"
#include "kit/CircleSymbolButton.h"
#include "kit/TopRightCardSlot.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace {

using Outcome = TagPromptView::Outcome;

// Three skills, so the tests can check chip order by index.
QList<Skill> promptSkills()
{
    return { Skill(u"build"_s, u"Build"_s, 0x7A78FF), Skill(u"write"_s, u"Write"_s, 0x34C759),
        Skill(u"learn"_s, u"Learn"_s, 0xFF9F0A) };
}

// Each view gets the test's slot and an available area that is always the same 1440 × 876 rect at
// y 24.
TopRightCard::Options card(TopRightCardSlot& slot)
{
    TopRightCard::Options options;
    options.slot = &slot;
    options.availableArea = [] { return std::optional<QRect>(QRect(0, 24, 1440, 876)); };
    return options;
}

// What a card told its owner, in order.
struct Calls {
    QStringList log;
    void follow(TagPromptView& view)
    {
        QObject::connect(&view, &TagPromptView::interacted, [this] { log.append(u"interact"_s); });
        QObject::connect(&view, &TagPromptView::resolved, [this](const Outcome& outcome) {
            switch (outcome.kind()) {
            case Outcome::Kind::tagged:
                log.append(u"tagged "_s + outcome.skillId());
                break;
            case Outcome::Kind::ignore:
                log.append(u"ignore"_s);
                break;
            case Outcome::Kind::dismiss:
                log.append(u"dismiss"_s);
                break;
            }
        });
    }
};

// Sends enter and leave events straight to the widget instead of moving the mouse; (2, 2) is a
// point inside it.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

// The browser flag decides over the counting flag, so both browser rows expect the same texts.
TEST(TagPromptView, WordingPutsBrowserBeforeCountingBeforeIdle)
{
    struct Row {
        bool isCounting;
        bool isBrowser;
        TagPromptView::Texts expected;
    };
    const TagPromptView::Texts browser { u"What is Firefox usually?"_s,
        u"A browser can be anything; pick its usual job or keep it flexible."_s, u"Keep it flexible"_s,
        u"Auto mode never guesses for this browser; switch categories from the capsule any time"_s };
    const Row rows[] = {
        { true, true, browser },
        { false, true, browser },
        { true, false,
            { u"Counting time in Firefox"_s, u"Which skill is this?"_s, u"Ignore this app"_s,
                u"Auto mode never reacts to this app"_s } },
        { false, false,
            { u"Count Firefox toward a skill?"_s, u"Auto mode remembers your choice."_s, u"Ignore this app"_s,
                u"Auto mode never reacts to this app"_s } },
    };
    for (const Row& row : rows) {
        const TagPromptView::Texts texts = TagPromptView::texts(u"Firefox"_s, row.isCounting, row.isBrowser);
        // Names the row in failures, for example "counting 1, browser 0".
        const std::string what
            = "counting " + std::to_string(row.isCounting) + ", browser " + std::to_string(row.isBrowser);
        EXPECT_EQ(texts.title, row.expected.title) << what;
        EXPECT_EQ(texts.subtitle, row.expected.subtitle) << what;
        EXPECT_EQ(texts.ignoreLabel, row.expected.ignoreLabel) << what;
        EXPECT_EQ(texts.ignoreToolTip, row.expected.ignoreToolTip) << what;
    }
}

TEST(TagPromptView, ShowsItsWordingChipsAndCloseButton)
{
    TopRightCardSlot slot;
    Calls calls;
    // The flags come in the same order as in texts(): counting first, then browser. So true, false
    // gives the counting wording.
    TagPromptView view(u"Zed"_s, promptSkills(), true, false, card(slot));
    calls.follow(view);
    view.present();
    EXPECT_EQ(view.titleLabel()->text(), u"Counting time in Zed"_s);
    EXPECT_EQ(view.subtitleLabel()->text(), u"Which skill is this?"_s);
    EXPECT_EQ(view.ignoreButton()->text(), u"Ignore this app"_s);
    EXPECT_EQ(view.closeButton()->toolTip(), u"Not now"_s);
    EXPECT_EQ(view.closeButton()->accessibleName(), u"Not now"_s);
    ASSERT_EQ(view.chipFlow()->chips().size(), 3);
    EXPECT_EQ(view.chipFlow()->chips()[1]->skill().id(), u"write"_s);
    // 300 points of content plus a 6-point margin on each side gives 312, the card width the
    // controller test expects.
    EXPECT_EQ(view.width(), 300 + 2 * 6);
    EXPECT_TRUE(view.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The close button sits at the right end of the content, centred on the title's line.
    const QRect close = view.closeButton()->geometry();
    // The close button's right edge is 14 points short of the content's right end: 6 + 300 - 14 =
    // 292.
    EXPECT_EQ(close.right() + 1, 6 + 300 - 14);
    EXPECT_NEAR(close.center().y(), view.titleLabel()->geometry().center().y(), 1);
    EXPECT_TRUE(view.chipFlow()->geometry().top() > view.subtitleLabel()->geometry().bottom());
}

// A chip and the ignore button send interacted before resolved. The close button resolves as
// dismiss without sending interacted.
TEST(TagPromptView, ChipAndIgnoreInteractFirstAndTheCloseButtonOnlyDismisses)
{
    struct Row {
        QString control;
        QStringList expected;
    };
    const Row rows[] = {
        { u"chip:write"_s, { u"interact"_s, u"tagged write"_s } },
        { u"ignore"_s, { u"interact"_s, u"ignore"_s } },
        { u"close"_s, { u"dismiss"_s } },
    };
    // Each row has a fresh slot and view, so no earlier click carries over.
    for (const Row& row : rows) {
        TopRightCardSlot slot;
        Calls calls;
        TagPromptView view(u"Zed"_s, promptSkills(), false, false, card(slot));
        calls.follow(view);
        view.present();
        auto* button = view.findChild<QAbstractButton*>(row.control);
        ASSERT_NE(button, nullptr) << row.control.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(calls.log, row.expected) << row.control.toStdString();
    }
}

TEST(TagPromptView, LongNamesWrapTheTitleToTwoLinesAndTheCorrectionToThreeAsPlainText)
{
    TopRightCardSlot slot;
    // The markup must come out literally, which shows the title is plain text. The 20 repeats
    // force the tag title past two lines, so its second line ends in an ellipsis and its height is
    // two line heights rounded up.
    const QString name = u"<b>Very</b> "_s + QString(u"Longname "_s).repeated(20);
    TagPromptView tag(name, promptSkills(), false, false, card(slot));
    tag.present();
    const QStringList tagLines = tag.titleLabel()->linesAt(tag.titleLabel()->width());
    ASSERT_EQ(tagLines.size(), 2);
    EXPECT_TRUE(tagLines[0].startsWith(u"Count <b>Very</b>"_s)) << tagLines[0].toStdString();
    EXPECT_TRUE(tagLines[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(tag.titleLabel()->height(), qCeil(2 * tag.titleLabel()->lineHeight()));

    // A correction's title may take three lines before it is cut.
    CorrectionPromptView correction(name, Skill(u"build"_s, u"Build"_s, 0x7A78FF), card(slot));
    correction.present();
    EXPECT_EQ(correction.titleLabel()->linesAt(correction.titleLabel()->width()).size(), 3);

    // A short name is one line and ends as written.
    TagPromptView shortName(u"Zed"_s, promptSkills(), false, true, card(slot));
    // At a width of 240 the short browser title fits on one line, unelided.
    EXPECT_EQ(shortName.titleLabel()->linesAt(240), QStringList { u"What is Zed usually?"_s });
}

TEST(CorrectionPromptView, AsksWithTheSkillAndReportsEachButton)
{
    TopRightCardSlot slot;
    const Skill skill(u"build"_s, u"Build"_s, 0x7A78FF);
    int always = 0;
    int no = 0;
    CorrectionPromptView view(u"Zed"_s, skill, card(slot));
    QObject::connect(&view, &CorrectionPromptView::alwaysChosen, [&always] { ++always; });
    QObject::connect(&view, &CorrectionPromptView::noChosen, [&no] { ++no; });
    view.present();
    EXPECT_EQ(view.titleLabel()->text(), u"Always count Zed as Build?"_s);
    EXPECT_EQ(view.alwaysButton()->accessibleDescription(), u"Auto mode counts Zed as Build from now on"_s);
    EXPECT_EQ(view.noButton()->accessibleDescription(), u"Keeps Auto mode as it is"_s);
    // The no button lies wholly to the left of the always button.
    EXPECT_LT(view.noButton()->geometry().right(), view.alwaysButton()->geometry().left());

    QTest::mouseClick(view.alwaysButton(), Qt::LeftButton, {}, view.alwaysButton()->rect().center());
    EXPECT_EQ(always, 1);
    EXPECT_EQ(no, 0);
    QTest::mouseClick(view.noButton(), Qt::LeftButton, {}, view.noButton()->rect().center());
    EXPECT_EQ(no, 1);
}

// Hovering no raises its label alpha from 0.65 to 0.9 and its capsule fill from 0 to 0.1. Leaving
// restores the label. The always button is compared by the lightness of grabbed pixels instead.
TEST(CorrectionPromptView, HoverChangesTheButtonsLooksAndLeavingRestoresThem)
{
    TopRightCardSlot slot;
    CorrectionPromptView view(u"Zed"_s, Skill(u"build"_s, u"Build"_s, 0x7A78FF), card(slot));
    PromptButton* no = view.noButton();
    EXPECT_FALSE(view.hoveringNo());
    // The expected value is built from a float 0.65, so both sides round the same way.
    EXPECT_DOUBLE_EQ(no->labelColor().alphaF(), QColor::fromRgbF(1, 1, 1, 0.65f).alphaF());
    EXPECT_EQ(no->capsuleFill().alpha(), 0);

    hover(no, true);
    EXPECT_TRUE(view.hoveringNo());
    EXPECT_FALSE(view.hoveringAlways());
    EXPECT_NEAR(no->labelColor().alphaF(), 0.9, 0.01);
    EXPECT_NEAR(no->capsuleFill().alphaF(), 0.1, 0.01);

    hover(no, false);
    EXPECT_FALSE(view.hoveringNo());
    EXPECT_NEAR(no->labelColor().alphaF(), 0.65, 0.01);

    hover(view.alwaysButton(), true);
    EXPECT_TRUE(view.hoveringAlways());
    // Brighter while hovered: the label's middle is lighter than before.
    const QImage hovered = view.alwaysButton()->grab().toImage();
    hover(view.alwaysButton(), false);
    const QImage plain = view.alwaysButton()->grab().toImage();
    // Samples 4 pixels in from the left edge, at half the button's height.
    const QPoint corner(4, view.alwaysButton()->height() / 2);
    EXPECT_GT(QColor(hovered.pixel(corner)).lightness(), QColor(plain.pixel(corner)).lightness());
}
