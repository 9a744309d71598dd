#pragma once

#include "panel/PanelButton.h"

#include <functional>

namespace forvale {

// A small text button that only shows its capsule while the pointer is over it ("Cancel" in the skill editor).
class QuietTextButton : public PanelButton {
    Q_OBJECT
public:
    QuietTextButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::function<void()> m_action;
};

} // namespace forvale
