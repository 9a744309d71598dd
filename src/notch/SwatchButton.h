#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace forvale {

// An 18-point colour dot with a 2-point white ring inside its edge while it is the chosen colour.
void paintSwatchButton(QPainter& painter, const QRectF& rect, quint32 hexRGB, bool ringed);

// One colour of the popover editor. A click reports the colour; the editor decides which swatch is ringed.
class SwatchButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int size = 18;

    SwatchButton(quint32 hexRGB, std::function<void(quint32)> onPick, QWidget* parent = nullptr);

    quint32 hex() const { return m_hex; }
    bool isRinged() const { return m_ringed; }
    void setRinged(bool ringed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    quint32 m_hex;
    std::function<void(quint32)> m_onPick;
    bool m_ringed = false;
};

} // namespace forvale
