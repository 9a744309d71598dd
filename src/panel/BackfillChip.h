#pragma once

#include "panel/PanelButton.h"

namespace forvale {

// One amount of the backfill row ("5m", "10m", ...) on a small capsule.
class BackfillChip : public PanelButton {
    Q_OBJECT
public:
    explicit BackfillChip(int minutes, QWidget* parent = nullptr);

    int minutes() const { return m_minutes; }
    QString title() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_minutes;
};

} // namespace forvale
