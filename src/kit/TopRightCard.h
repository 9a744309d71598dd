#pragma once

#include "kit/TopRightCardSlot.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVBoxLayout;

namespace forvale {

class Workspace;

// How a card's backdrop reaches the screen. X11 has no behind-window blur: over a compositing manager the card is a
// translucent window whose dark fill lets the desktop show faintly through; without one a translucent window shows
// black where it is clear, so the card is opaque and its rounded shape is cut out of the window.
enum class CardSurface { translucent, opaque };

// The look every card of the top-right corner shares.
namespace TopRightCardLook {
inline constexpr int clearMargin = 6; // around the card, inside its window
inline constexpr qreal cornerRadius = 15;
inline constexpr qreal fillOpacity = 0.85; // of the base colour, over the desktop
} // namespace TopRightCardLook

// The card's backdrop and its 1-wide border (white 0.32 at the top to 0.07 at the bottom) in `card`, the card's own
// rectangle without the clear margin.
void paintTopRightCard(QPainter& painter, const QRectF& card, CardSurface surface);

// A coloured ring inside the card's edge with a soft halo around it (the spotlighted stop card).
struct CardGlow {
    QColor color;
    qreal strokeOpacity = 0;
    qreal shadowOpacity = 0;
    qreal shadowRadius = 0;
};
void paintCardGlow(QPainter& painter, const QRectF& card, const CardGlow& glow);

// The floating window every top-right card is built on: frameless, above other windows, shown without taking the
// focus from the application in front (a click into one of its fields gives it the keyboard), as wide as its card
// plus the clear margin and as high as its content. While shown it stands at the top right of the available area
// and steps aside from the obstacle the slot reports (the open Command Center), following it as it comes and goes.
// Only Return belongs to a card; a close asked by the window manager is refused, so a card ends only through its
// owner.
class TopRightCard : public QWidget {
    Q_OBJECT
public:
    // The area a card goes into, in screen coordinates; none when there is no screen.
    using AvailableArea = std::function<std::optional<QRect>()>;

    struct Options {
        int cardWidth = 300;
        int innerMargin = 14;
        CardSurface surface = CardSurface::translucent; // when no workspace is given
        // The desktop: asked whether a compositing manager runs (the surface follows) and to keep the card on every
        // virtual desktop. Null: `surface`, and the desktop's own choice.
        const Workspace* workspace = nullptr;
        TopRightCardSlot* slot = nullptr; // the obstacle's source; null: `TopRightCardSlot::shared()`
        AvailableArea availableArea = {}; // empty: `primaryAvailableArea`
    };

    explicit TopRightCard(Options options, QWidget* parent = nullptr);
    ~TopRightCard() override;

    // The main screen's available area (below panels and docks), else the first screen's; none without a screen.
    static std::optional<QRect> primaryAvailableArea();

    // The column the card's content goes into, inside both margins.
    QVBoxLayout* contentLayout() const { return m_content; }
    CardSurface surface() const { return m_surface; }
    int cardWidth() const { return m_cardWidth; }
    // The card's own rectangle in the window, without the clear margin.
    QRectF cardRect() const;

    // Sizes the window to its content, puts it in its place and shows it without activating it. False, showing
    // nothing, when there is no screen.
    bool present();
    // Makes the native window now, unmapped, so that `present` only maps it: on X the window's making (with the
    // application's icon converted and sent) held the UI thread 8-17 ms at a stop. The window is asked to be on
    // every desktop already, which also learns the desktop's atoms before the first card.
    void makeWindowAhead();
    // Moves the window to its place for its present size; nothing without a screen.
    void place();
    // Takes the height of its content at the card's width and stands at its place for that height, both in one
    // request (without a screen it only takes the height).
    void fitToContent();

protected:
    // Drawn over the card's backdrop and border, before the children.
    virtual void paintOverCard(QPainter& painter, const QRectF& card);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<QRect> availableArea() const;
    QRect frameFor(const QRect& area, const QSize& size) const;
    // Every move and resize of the card goes here.
    void setFrame(const QRect& frame);

    int m_cardWidth;
    CardSurface m_surface;
    const Workspace* m_workspace;
    // Guarded: a card deleted later (`deleteLater`) may outlive the slot it was placed by.
    QPointer<TopRightCardSlot> m_slot;
    AvailableArea m_availableArea;
    QVBoxLayout* m_content;
};

} // namespace forvale
