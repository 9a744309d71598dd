#pragma once

#include "kit/DarkButton.h"

#include <QPushButton>

namespace forvale {

// The skill popover's two buttons: the violet primary ("Save", "Create skill") and the quiet secondary ("Cancel").
// Their looks are the popover's own, a little apart from the windows' buttons.
enum class PopoverButtonKind { Violet, Quiet };

inline constexpr qreal popoverButtonCornerRadius = 8;

// The look in a state; the quiet button looks the same in every state.
DarkButtonLook popoverButtonLook(PopoverButtonKind kind, bool enabled, bool pressed);
QSizeF popoverButtonSize(PopoverButtonKind kind, const QString& label);
void paintPopoverButton(
    QPainter& painter, const QRectF& rect, PopoverButtonKind kind, const QString& label, bool enabled, bool pressed);

class PopoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit PopoverButton(PopoverButtonKind kind, const QString& text = {}, QWidget* parent = nullptr);

    PopoverButtonKind kind() const { return m_kind; }
    DarkButtonLook currentLook() const { return popoverButtonLook(m_kind, isEnabled(), isDown()); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PopoverButtonKind m_kind;
};

} // namespace forvale
