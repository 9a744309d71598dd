#pragma once

#include <QEasingCurve>

namespace forvale {

// The standard ease-out of the interface: a cubic Bezier through (0.58, 1).
QEasingCurve standardEaseOut();

// 1 − (1 − p)³ for p clamped to 0…1: fast at first, settling gently.
double easeOutCubic(double progress);

} // namespace forvale
