#include "kit/Easing.h"

#include <QPointF>

#include <algorithm>

namespace forvale {

QEasingCurve standardEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

double easeOutCubic(double progress)
{
    const double rest = 1 - std::clamp(progress, 0.0, 1.0);
    return 1 - rest * rest * rest;
}

} // namespace forvale
