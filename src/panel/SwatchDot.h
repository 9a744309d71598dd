#pragma once

#include "panel/PanelButton.h"

#include <QRectF>

class QPainter;

namespace forvale {

// One colour of the skill editor: an 18-point dot, enlarged with a white centre while selected and a little while
// hovered, in a fixed 22-point cell so the enlarged dot never pushes its neighbours.
void paintSwatchDot(QPainter& painter, const QRectF& cell, quint32 hexRGB, bool selected, bool hovering);

class SwatchDot : public PanelButton {
    Q_OBJECT
public:
    static constexpr int cellSize = 22;

    explicit SwatchDot(quint32 hexRGB, QWidget* parent = nullptr);

    quint32 hex() const { return m_hex; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // "Color FF375F": the colour as six upper-case hexadecimal digits.
    static QString accessibleLabel(quint32 hexRGB);

    QSize sizeHint() const override { return { cellSize, cellSize }; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 m_hex;
    bool m_selected = false;
};

} // namespace forvale
