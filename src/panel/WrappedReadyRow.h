#pragma once

#include "panel/PanelButton.h"

namespace forvale {

// "Your Wrapped is ready" with "View it  ›" at the trailing edge: shown while last week's recap waits.
class WrappedReadyRow : public PanelButton {
    Q_OBJECT
public:
    explicit WrappedReadyRow(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
