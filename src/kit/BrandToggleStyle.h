#pragma once

#include <QEasingCurve>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// The application's own on/off switch, drawn with the dashboard's violet; `BrandToggle` is the row that carries it.
namespace forvale::BrandToggleStyle {

inline constexpr QSizeF switchSize { 36, 22 };
inline constexpr qreal knobInset = 2;
inline constexpr qreal labelSpacing = 10; // between the label, the spacer and the switch
inline constexpr qreal minimumSpacer = 8;
// Room above and below the switch for its glow, which a widget would otherwise clip.
inline constexpr qreal glowRoom = 4;
inline constexpr int animationMs = 160;

// The kit's standard ease-out.
QEasingCurve easing();

// The switch at `progress` between off (0) and on (1): the track cross-fades from white 0.14 with a white 0.16
// border to violet with a violet glow, and the knob slides from the leading to the trailing end.
void paintSwitch(QPainter& painter, const QRectF& rect, qreal progress);
// The knob's circle at `progress`: inset by 2 in the switch's height.
QRectF knobRect(const QRectF& rect, qreal progress);

// "On" or "Off".
QString accessibleValue(bool on);

} // namespace forvale::BrandToggleStyle
