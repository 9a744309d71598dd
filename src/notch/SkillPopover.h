#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

namespace forvale {

class SkillPopoverEditor;

// The popover the capsule's skill editor opens in: a dark card holding the editor at its content size, with a beak on
// its top edge whose tip rests on the lower edge of the chip or "New skill" square that asked for it, so the card
// says which skill it edits. Over a compositing manager it casts a soft shadow in a clear margin of its window;
// without one the window is cut to the card and its beak. It closes when the user clicks elsewhere and tells its host
// once it has closed.
class SkillPopover final : public QWidget {
public:
    static constexpr qreal cornerRadius = 12;
    static constexpr int beakHeight = 9;
    static constexpr int beakHalfWidth = 10;
    // Around the card, inside the window, for the shadow; none without a compositing manager.
    static constexpr int shadowMargin = 16;
    // The least room between the card and the screen's edge.
    static constexpr int screenMargin = 8;

    // Where everything goes, for a card of `content`'s size under `anchor` (both in screen coordinates): the window
    // in screen coordinates, the card (the editor's place) and the beak's tip in the window's.
    struct Layout {
        QRect window;
        QRect card;
        QPoint beakTip;
    };
    static Layout layout(const QRect& anchor, const QSize& content, const QRect& screen, bool composited);
    // The card and its beak as one shape, in the window's coordinates.
    static QPainterPath outline(const Layout& layout);

    // Takes `editor`; `didClose` runs once, when the popover hides.
    SkillPopover(QWidget* parent, SkillPopoverEditor* editor, bool composited, std::function<void(QWidget*)> didClose);

    // Shows the popover under `anchor` (screen coordinates) on `screen`.
    void present(const QRect& anchor, const QRect& screen);
    // The host no longer hears of the close.
    void forgetHost() { m_didClose = {}; }

    SkillPopoverEditor* editor() const { return m_editor; }
    bool isComposited() const { return m_composited; }
    const Layout& currentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SkillPopoverEditor* m_editor;
    bool m_composited;
    std::function<void(QWidget*)> m_didClose;
    Layout m_layout;
};

} // namespace forvale
