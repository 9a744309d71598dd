#pragma once

#include <QAbstractButton>
#include <QPainterPath>

class QPainter;

namespace forvale {

// The keyboard focus ring of the panel's buttons, inside the edge of `shape`: an accent line for the dark card
// around it and a light one within, so it shows on a button filled with any skill's colour.
void paintPanelFocusRing(QPainter& painter, const QPainterPath& shape);

// The base of the Command Center's plain buttons: no system chrome, a hover flag that follows the pointer at once,
// and clicks that count anywhere on the drawn shape. Tab reaches them (a click does not take the focus, so Return
// stays the panel's start/stop key after a click); the focused one shows the focus ring and Space or Return
// presses it.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    // Sets the hover look as the pointer would.
    void setHovering(bool hovering);

    // The drawn shape in widget coordinates; the whole rectangle unless a subclass says otherwise.
    virtual QPainterPath hitShape() const;

protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace forvale
