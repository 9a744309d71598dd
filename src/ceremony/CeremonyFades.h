#pragma once

#include <QColor>
#include <QPointF>
#include <QRegion>
#include <QSizeF>

#include <optional>

class QPainter;

namespace forvale {

// The two small full-screen drawings of the overlay, as functions of the time t (seconds since the play began) and
// the screen's size in points: the ring that closes in on the centre when a session ends, and the veil and glow
// that stand in for every ceremony under Reduce Motion. Both draw nothing outside their duration.

namespace CollapseRipple {

inline constexpr double duration = 0.6;
inline constexpr double penWidth = 2.5; // points

struct Ring {
    QPointF centre;
    double radius = 0; // points
    double opacity = 0; // of the accent colour
};

// The ring at t: from 1.05 times the half diagonal at the start to nothing, fastest at the end; its opacity rises
// from 0.15 to 0.5. None before the start, from 0.6 s on, and once the radius is 1 point or less.
std::optional<Ring> ringAt(double t, QSizeF size);
// Strokes the ring at t, 2.5 points wide, in `accent`: on an image at its own pixels, straight into them on the
// calling thread; elsewhere through the painter.
void paint(QPainter& painter, QSizeF size, double t, const QColor& accent);
// The pixels the ring at t touches, its smoothing included, at `ratio` pixels a point: a few bands of rows, each
// cut around the clear disc inside the ring. Empty when none is drawn. A frame repaints only this where the last
// one was and where this one is, a thin band where the whole screen would be.
QRegion area(QSizeF size, double t, double ratio);

} // namespace CollapseRipple

namespace ReducedMotionFade {

inline constexpr double duration = 0.9;
inline constexpr double glowRadius = 220; // points

struct Veil {
    double veilOpacity = 0; // black over the whole screen, at most 0.22
    double glowOpacity = 0; // the accent at the centre of the glow, fading to nothing at its radius
};

// The veil at t: rising for 0.3 s, falling to nothing at 0.9 s. None outside that.
std::optional<Veil> veilAt(double t);
// Fills the veil and the glow at t, on the calling thread.
void paint(QPainter& painter, QSizeF size, double t, const QColor& accent);

} // namespace ReducedMotionFade

} // namespace forvale
