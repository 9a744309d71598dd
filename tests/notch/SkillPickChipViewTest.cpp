/*
 * Tests the skill-pick chip and the "New skill" row as widgets. Clicks and context-menu events are
 * sent to them directly, and RecordingChipRequests turns their signals into an ordered list of
 * text entries to compare. The chip tests cover picking, the edit menu with the push and pop hold
 * around it, what a destroyed recorder receives, the look under highlight and hover, and sizing.
 * They also check that the chip's kept drawing matches a direct paintSkillPickChip call after
 * every state change. The row tests cover its layout and its add request anchored at the square.
 */
#include "notch/AddSkillRowView.h"
#include "notch/SkillPickChipView.h"

#include "kit/DarkMenu.h"

#include "RecordingChipRequests.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

using namespace forvale;

namespace {

// The ampersand in the name checks that menu text escapes it as a double ampersand, so it is not
// taken as a shortcut marker.
const Skill writing(QStringLiteral("writing"), QStringLiteral("Writing & Co"), 0xFF375F);

// The context-menu event goes straight to the widget at local point (5,5), so no real pointer is
// needed to open a chip's menu.
void rightClick(QWidget* widget)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(widget, &event);
}

// Compares the raw action text, escaped ampersands included, and returns null when no item matches
// exactly.
QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

TEST(SkillPickChipView, LeftClickPicksTheSkill)
{
    SkillPickChipView chip(writing, false);
    QSignalSpy picked(&chip, &SkillPickChipView::picked);
    QTest::mouseClick(&chip, Qt::LeftButton);
    // The right click must not pick, so exactly one picked signal is expected.
    QTest::mouseClick(&chip, Qt::RightButton);
    ASSERT_EQ(picked.size(), 1);
    // The picked signal carries the skill's id, not its name.
    EXPECT_EQ(picked.front().at(0).toString(), QStringLiteral("writing"));
}

TEST(SkillPickChipView, ContextMenuOffersEditsAndHoldsTheCapsuleOpen)
{
    const struct {
        QString item;
        QString request;
        bool anchored;
    } cases[] = {
        { QStringLiteral("Rename…"), QStringLiteral("rename writing"), true },
        { QStringLiteral("Change color…"), QStringLiteral("recolor writing"), true },
        { QStringLiteral("Delete Writing && Co"), QStringLiteral("delete writing"), false },
    };
    // Each case gets a fresh recorder and chip, so the calls list starts empty.
    for (const auto& c : cases) {
        RecordingChipRequests requests;
        SkillPickChipView chip(writing, false);
        chip.setEditable(true);
        requests.follow(chip);
        rightClick(&chip);
        QMenu* menu = chip.openMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // Rename, recolor, a separator, then delete: four actions in all.
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Rename…"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Change color…"));
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text(), QStringLiteral("Delete Writing && Co")); // shown as "Delete Writing & Co"
        // Red, as the panel's delete is; the other items are plain.
        EXPECT_TRUE(isDestructiveAction(menu, actions[3]));
        EXPECT_FALSE(isDestructiveAction(menu, actions[0]));
        EXPECT_FALSE(isDestructiveAction(menu, actions[1]));
        // Opening the menu has recorded one hold and nothing else.
        EXPECT_EQ(requests.calls, QStringList { QStringLiteral("push") });

        // As a menu does: it hides, then the chosen item runs; the hold is released a turn later.
        QAction* chosen = menuItem(menu, c.item);
        ASSERT_NE(chosen, nullptr) << c.item.toStdString();
        // The menu is hidden before the action runs. The request is recorded at once, but the pop
        // only arrives after the event loop turns.
        menu->hide();
        chosen->trigger();
        EXPECT_EQ(requests.calls, (QStringList { QStringLiteral("push"), c.request })) << c.item.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(requests.calls, (QStringList { QStringLiteral("push"), c.request, QStringLiteral("pop") }))
            << c.item.toStdString();
        // Rename and recolor anchor at the chip. Delete carries no anchor, so lastAnchor stays
        // null in that case.
        EXPECT_EQ(requests.lastAnchor, c.anchored ? &chip : nullptr);
    }
}

TEST(SkillPickChipView, NoMenuUntilEditingIsAllowed)
{
    RecordingChipRequests running;
    SkillPickChipView chip(writing, false);
    running.follow(chip);
    // A newly built chip is not editable.
    EXPECT_FALSE(chip.isEditable());
    rightClick(&chip);
    EXPECT_EQ(chip.openMenu(), nullptr);
    // Turning editing on and off again leaves the chip unable to open its menu.
    chip.setEditable(true);
    chip.setEditable(false);
    rightClick(&chip);
    EXPECT_EQ(chip.openMenu(), nullptr);
    // Since no menu opened, not even a push was recorded.
    EXPECT_TRUE(running.calls.isEmpty());
}

TEST(SkillPickChipView, MenuClosedAfterTheCapsuleWentAwayReleasesNothing)
{
    auto requests = std::make_unique<RecordingChipRequests>();
    SkillPickChipView chip(writing, false);
    chip.setEditable(true);
    requests->follow(chip);
    rightClick(&chip);
    QMenu* menu = chip.openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* rename = menuItem(menu, QStringLiteral("Rename…"));
    // The recorder is destroyed while the menu is still up. Its connections used it as their
    // context, so Qt has removed them by the time hide and trigger run.
    requests.reset();
    menu->hide();
    rename->trigger();
    // The test passes by not crashing.
    QCoreApplication::processEvents(); // neither the request nor the release reaches a deleted capsule
}

TEST(SkillPickChipView, HighlightTintsTheChipAndBoldensTheName)
{
    SkillPickChipView chip(writing, false);
    const SkillPickChipLook off = chip.currentLook();
    EXPECT_EQ(off.background, DarkUI::white(0.06));
    // These values are compared exactly, not within a tolerance.
    EXPECT_EQ(off.sheenTop, 0.12);
    EXPECT_EQ(off.nameFont.weight(), QFont::Medium);
    EXPECT_EQ(off.nameColor, DarkUI::white(0.90));

    chip.setHighlighted(true);
    const SkillPickChipLook on = chip.currentLook();
    // The highlight tint is the skill's own colour, 0xFF375F, at 18 percent opacity.
    EXPECT_EQ(on.background, withOpacity(colorFromHexRGB(0xFF375F), 0.18));
    EXPECT_EQ(on.sheenTop, 0.16);
    EXPECT_EQ(on.nameFont.weight(), QFont::DemiBold);
    EXPECT_EQ(on.nameColor, DarkUI::white(0.95));

    // Drawn: the tinted fill shows at the chip's right end, away from the dot and the name.
    const QSize size = chip.sizeHint();
    const auto pixelAt = [&](bool highlighted) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintSkillPickChip(painter, QRectF(QPointF(0, 0), QSizeF(size)), writing, highlighted, false);
        painter.end();
        return image.pixelColor(size.width() - 6, size.height() - 4);
    };
    const QColor plain = pixelAt(false);
    const QColor tinted = pixelAt(true);
    // The untinted fill is grey over black, so its red and blue nearly match. The red skill colour
    // pushes red more than 20 above blue.
    EXPECT_NEAR(plain.red(), plain.blue(), 2);
    EXPECT_GT(tinted.red(), tinted.blue() + 20);
}

TEST(SkillPickChipView, HoverSwapsTheDotForPlayOnlyOnIdlePromptChips)
{
    // Both chips are highlighted. Hovering shows play only on the chip built with showsPlay true,
    // and leaving always takes play away.
    for (const bool showsPlay : { true, false }) {
        SkillPickChipView chip(writing, showsPlay);
        chip.setHighlighted(true);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&chip, &enter);
        EXPECT_EQ(chip.isShowingPlay(), showsPlay);
        // Hovering does not clear the highlight.
        EXPECT_TRUE(chip.isHighlighted());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&chip, &leave);
        EXPECT_FALSE(chip.isShowingPlay());
    }
}

TEST(SkillPickChipView, DrawnAsItsStateIsOnEveryRepaint)
{
    // The chip keeps its last drawing; each state must still show as it is, however often the capsule repaints.
    SkillPickChipView chip(writing, true);
    // The chip already has its hint size at construction, as a later test checks.
    const QSize size = chip.size();
    const auto direct = [&](bool highlighted, bool showsPlay) {
        // The image is twice the chip's size at device pixel ratio 2, so both drawings are made at
        // double density.
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintSkillPickChip(painter, QRectF(QPointF(0, 0), QSizeF(size)), writing, highlighted, showsPlay);
        return image;
    };
    const auto rendered = [&] {
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        // Only the chip itself is drawn onto the black fill, with no parent background.
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                // Takes the largest single-channel difference over red, green and blue; alpha is
                // ignored.
                largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)) });
            }
        }
        return largest;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool highlighted;
        bool showsPlay;
    };
    const Step steps[] = {
        { "plain", [] {}, false, false },
        { "repainted unchanged", [] {}, false, false },
        { "highlighted", [&] { chip.setHighlighted(true); }, true, false },
        { "hovered",
            [&] {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QCoreApplication::sendEvent(&chip, &enter);
            },
            true, true },
        { "left and plain again",
            [&] {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(&chip, &leave);
                chip.setHighlighted(false);
            },
            false, false },
    };
    QImage previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const QImage image = rendered();
        // A drawing kept and copied differs from one made in place by rounding alone.
        EXPECT_LE(largestDifference(image, direct(step.highlighted, step.showsPlay)), 2);
        // Every real state change must move some channel by more than 20, so a drawing left over
        // from the previous state fails. The unchanged repaint is the only step exempt.
        if (!previous.isNull() && std::string_view(step.name) != "repainted unchanged") {
            EXPECT_GT(largestDifference(image, previous), 20);
        }
        previous = image;
    }
}

TEST(SkillPickChipView, SizedByTheLayoutsChipWidth)
{
    SkillPickChipView chip(writing, false);
    // 24, the same chip height that SkillChipLayout uses.
    EXPECT_EQ(chip.sizeHint().height(), 24);
    // Already sized to its hint without any layout placing it.
    EXPECT_EQ(chip.size(), chip.sizeHint());
}

TEST(AddSkillRowView, LaysOutSquareAndLabelForItsHeight)
{
    AddSkillRowView row;
    row.setGeometry(0, 0, 200, 26);
    row.layoutContents();
    // The square is as wide as the row is high and sits at the left.
    EXPECT_EQ(row.squareView()->geometry(), QRect(0, 0, 26, 26));
    EXPECT_EQ(row.label()->text(), QStringLiteral("New skill"));
    // The 26 square plus an 8 gap gives 34.
    EXPECT_EQ(row.label()->x(), 34);
    // The label is centred vertically and its offset is rounded to whole pixels.
    EXPECT_EQ(row.label()->y(), qRound((26 - row.label()->height()) / 2.0));
    EXPECT_EQ(row.toolTip(), QStringLiteral("Add a skill"));

    row.setGeometry(0, 0, 200, 40);
    row.layoutContents();
    // At height 40 the square stays 26 and is centred: (40 - 26) / 2 = 7.
    EXPECT_EQ(row.squareView()->y(), 7);
}

TEST(AddSkillRowView, ClickAnywhereAsksToAddAnchoredAtTheSquare)
{
    AddSkillRowView row;
    row.setGeometry(0, 0, 200, 26);
    row.layoutContents();
    RecordingChipRequests requests;
    requests.follow(row);
    // The click lands at x 150, far from the square, yet it still asks to add. The right click
    // asks nothing.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 13));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(150, 13));
    EXPECT_EQ(requests.calls, QStringList { QStringLiteral("add") });
    // The anchor is the square even though the click landed elsewhere on the row.
    EXPECT_EQ(requests.lastAnchor, row.squareView());
}
