#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace forvale {

// The drawn ring around the control that has the keyboard: a see-through overlay as large as the block of controls
// it is made over, drawing one ring in the accent around its target's outline, `gap` outside it, while shown: from
// the first key pressed in its window until a click moves the keyboard. The window that owns it decides which
// control it follows.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal gap = 2.5; // between the control's shape and the ring's middle
    static constexpr qreal width = 2;
    // A control's own outline in its coordinates, grown by `grow` on every side.
    using Shape = std::function<QPainterPath(const QWidget& control, qreal grow)>;

    FocusRing(QWidget* content, Shape shape);
    // The outline of the kit's own controls (a button's or a picker's rounded body, a step chip's capsule, a switch's
    // track), grown by `grow`; a little room around anything else. The shape a window's ring uses unless it has
    // controls of its own.
    static QPainterPath kitShape(const QWidget& control, qreal grow);

    QWidget* target() const { return m_target; }
    bool isShown() const { return m_shown; }
    // The ring in the block's coordinates; empty while none is shown.
    QPainterPath ringPath() const;

    void setTarget(QWidget* target);
    // Follows the keyboard from now on: the ring's target is the widget in its block that has the keyboard, when
    // `rings` says it shows it so (a text field shows it in its own well), else none.
    void followKeyboard(std::function<bool(const QWidget& control)> rings);
    void setShown(bool shown);
    // Redraws where the ring was and where it is now.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The block of controls it is made over, or a block around its target, moved, was resized, shown or hidden: it
    // stays over the whole block, on top, and follows its target. The ring watches those blocks itself.
    void blockChanged(const QObject* block);
    Shape m_shape;
    QPointer<QWidget> m_target;
    // The target and the blocks around it, below the one the ring is made over.
    QList<QPointer<QWidget>> m_blocks;
    bool m_shown = false;
    QRect m_lastRect;
};

} // namespace forvale
