#pragma once

#include <QAbstractButton>
#include <QPainterPath>

namespace forvale {

// The base of the Command Center's plain buttons: no system chrome, no keyboard focus (the panel's keys belong to
// the panel), a hover flag that follows the pointer at once, and clicks that count anywhere on the drawn shape.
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
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace forvale
