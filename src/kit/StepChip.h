#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace forvale {

struct StepChipLook {
    QColor text;
    QColor capsule;
};

// White 0.95 on white 0.14 when enabled and hovered, 0.75 on 0.07 when enabled, 0.30 on 0.07 when disabled.
StepChipLook stepChipLook(bool enabled, bool hovering);
QFont stepChipFont();
// At least 26 × 22; a longer label widens the chip.
QSizeF stepChipSize(const QString& label);
void paintStepChip(QPainter& painter, const QRectF& rect, const QString& label, bool enabled, bool hovering);

// The small capsule button of plus and minus steps ("−5", "+5"). Clicks count on the capsule; disabled, it ignores
// them and stays dim under the pointer.
class StepChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit StepChip(const QString& label, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    StepChipLook currentLook() const { return stepChipLook(isEnabled(), m_hovering); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace forvale
