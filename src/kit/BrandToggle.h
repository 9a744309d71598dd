#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace forvale {

// An on/off row in the brand style: the label, a flexible gap and the switch. The whole row is one button, so a
// click anywhere on it, the gap included, flips the value once; `toggled` tells the owner, who keeps the value.
// Every change of the value, by click or by `setChecked`, slides the knob over 0.16 s (whatever Reduce Motion says:
// the slide is the switch's feedback, not decoration).
class BrandToggle : public QAbstractButton {
    Q_OBJECT
public:
    // The label as plain text.
    explicit BrandToggle(const QString& label, bool on = false, QWidget* parent = nullptr);
    // Any widget as the label (a title over a caption, say); it takes no clicks of its own.
    explicit BrandToggle(QWidget* label, bool on = false, QWidget* parent = nullptr);

    QWidget* labelWidget() const { return m_label; }
    // 0 off … 1 on, as drawn now.
    qreal progress() const { return m_progress; }
    QVariantAnimation* animation() const { return m_animation; }
    // The switch's rectangle in the row's coordinates.
    QRectF switchRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void animateTo(bool on);
    void updateAccessibility();

    QWidget* m_label;
    QVariantAnimation* m_animation;
    qreal m_progress = 0;
};

} // namespace forvale
