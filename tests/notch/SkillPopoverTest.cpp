#include "notch/SkillPopover.h"

#include "notch/SkillPopoverEditor.h"
#include "tracking/Skill.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

#include <optional>

using namespace forvale;
using Mode = SkillPopoverEditor::Mode;

namespace {

const Skill recoloured(QStringLiteral("design"), QStringLiteral("Design"), 0x30D158);

QRect onScreen(const SkillPopover::Layout& layout, const QRect& inWindow)
{
    return inWindow.translated(layout.window.topLeft());
}

} // namespace

// The beak's tip rests on the middle of the anchor's lower edge and the card hangs under it at its content size,
// centred on the anchor; at a screen's edge the card stays on the screen and the beak, held by the card's corners,
// points as near the anchor as they let it.
TEST(SkillPopover, HangsFromTheMiddleOfTheAnchorsLowerEdge)
{
    const QRect screen(0, 0, 1440, 900);
    const QSize content(284, 204);
    struct Row {
        const char* name;
        QRect anchor;
        bool composited;
        int cardLeft; // on the screen
        int tipX; // on the screen
    };
    const Row rows[] = {
        { "a chip in the middle", QRect(600, 60, 80, 24), true, 640 - 142, 640 },
        { "without a compositor", QRect(600, 60, 80, 24), false, 640 - 142, 640 },
        { "a chip at the screen's left edge", QRect(2, 60, 26, 24), true, 8, 8 + 12 + 10 },
        { "a chip at the screen's right edge", QRect(1420, 60, 20, 24), true, 1440 - 8 - 284, 1440 - 8 - 12 - 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SkillPopover::Layout placed = SkillPopover::layout(row.anchor, content, screen, row.composited);
        const QRect card = onScreen(placed, placed.card);
        const QPoint tip = placed.window.topLeft() + placed.beakTip;
        EXPECT_EQ(card.size(), content);
        EXPECT_EQ(card.left(), row.cardLeft);
        EXPECT_EQ(tip, QPoint(row.tipX, row.anchor.bottom() + 1));
        EXPECT_EQ(card.top(), tip.y() + SkillPopover::beakHeight);
        // The shadow's margin only where a compositor shows it.
        const int margin = row.composited ? SkillPopover::shadowMargin : 0;
        EXPECT_EQ(placed.window, card.adjusted(-margin, -margin - SkillPopover::beakHeight, margin, margin));
    }
}

// Drawn over a white window: a dark card with rounded corners and a beak, the cards' light edge along both; over a
// compositor a shadow falls in the clear margin, without one the window is cut to the card and its beak.
TEST(SkillPopover, IsADarkRoundedCardWithItsBeakOverAnyBackground)
{
    for (const bool composited : { true, false }) {
        SCOPED_TRACE(composited ? "over a compositor" : "without one");
        auto* editor = new SkillPopoverEditor(Mode::recolor(recoloured), {});
        SkillPopover popover(nullptr, editor, composited, {});
        popover.present(QRect(600, 60, 80, 24), QRect(0, 0, 1440, 900));
        const SkillPopover::Layout& placed = popover.currentLayout();
        ASSERT_EQ(editor->geometry(), placed.card);
        QImage image(popover.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        popover.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        const auto lightness = [&](const QPoint& point) { return image.pixelColor(point).lightness(); };

        const QRect card = placed.card;
        const QPoint tip = placed.beakTip;
        EXPECT_LT(lightness(QPoint(card.left() + 40, card.bottom() - 6)), 24) << "the card is dark";
        EXPECT_LT(lightness(tip + QPoint(0, SkillPopover::beakHeight - 2)), 40) << "the beak is the card's";
        EXPECT_GT(lightness(tip + QPoint(SkillPopover::beakHalfWidth + 4, 2)), 150) << "nothing beside the beak";
        EXPECT_GT(lightness(card.topLeft() + QPoint(1, 1)), 150) << "the corner is rounded";
        // The edge, lighter than the card inside it.
        EXPECT_GT(lightness(QPoint(card.left() + 40, card.top())), lightness(QPoint(card.left() + 40, card.top() + 4)));

        const QRegion mask = popover.mask();
        if (composited) {
            EXPECT_TRUE(mask.isEmpty());
            EXPECT_LT(lightness(QPoint(card.center().x(), card.bottom() + 6)), 245) << "no shadow under the card";
        } else {
            EXPECT_TRUE(mask.contains(card.center()));
            EXPECT_TRUE(mask.contains(tip + QPoint(0, 3)));
            EXPECT_FALSE(mask.contains(card.topLeft()));
            EXPECT_FALSE(mask.contains(tip + QPoint(SkillPopover::beakHalfWidth + 2, 1)));
        }
    }
}
