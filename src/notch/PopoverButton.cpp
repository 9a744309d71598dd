/*
 * Holds the popover's two button kinds in one table of looks: popoverButtonLook picks font, label
 * colour, fill and padding for a kind and state, popoverButtonSize measures a label with that
 * look, and paintPopoverButton hands the look to paintButtonLook. PopoverButton is a flat push
 * button that takes no focus and sizes and paints itself through these same functions, so a widget
 * and a button painted by hand look alike.
 */
#include "notch/PopoverButton.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace forvale {

DarkButtonLook popoverButtonLook(PopoverButtonKind kind, bool enabled, bool pressed)
{
    DarkButtonLook look;
    switch (kind) {
    case PopoverButtonKind::Violet:
        look.font = DarkUI::font(12, QFont::DemiBold);
        look.labelColor = DarkUI::white(enabled ? 1.0 : 0.42);
        // Disabled wins over pressed: a disabled button held down still gets the dimmest fill.
        look.fill = withOpacity(DarkUI::accent(), !enabled ? 0.24 : pressed ? 0.60 : 0.95);
        look.horizontalPadding = 12;
        break;
    case PopoverButtonKind::Quiet:
        look.font = DarkUI::font(11.5, QFont::Medium);
        look.labelColor = DarkUI::white(0.78);
        look.fill = DarkUI::white(0.07);
        look.horizontalPadding = 12;
        break;
    }
    return look;
}

QSizeF popoverButtonSize(PopoverButtonKind kind, const QString& label)
{
    // Measured in the enabled, unpressed look; only the fill and label colour vary with state, so
    // the width does not. Example: a label 40 wide plus 2 × 12 padding gives 64 by 30.
    const DarkButtonLook look = popoverButtonLook(kind, true, false);
    const QFontMetricsF metrics(look.font);
    return QSizeF(std::ceil(metrics.horizontalAdvance(label) + 2 * look.horizontalPadding), 30);
}

void paintPopoverButton(
    QPainter& painter, const QRectF& rect, PopoverButtonKind kind, const QString& label, bool enabled, bool pressed)
{
    const DarkButtonLook look = popoverButtonLook(kind, enabled, pressed);
    // The label may use half the padding: the popover's buttons are narrow.
    paintButtonLook(painter, rect, look, label, popoverButtonCornerRadius, look.horizontalPadding / 2);
}

PopoverButton::PopoverButton(PopoverButtonKind kind, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_kind(kind)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PopoverButton::sizeHint() const
{
    return popoverButtonSize(m_kind, text()).toSize();
}

void PopoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPopoverButton(painter, QRectF(rect()), m_kind, text(), isEnabled(), isDown());
}

// Without this the cursor set in the constructor would stay a pointing hand after the button is
// disabled.
void PopoverButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A disabled button offers no pointing hand.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace forvale
