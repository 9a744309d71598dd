#pragma once

#include <QEasingCurve>

class QVariantAnimation;

namespace forvale {

// The one spring every animation of the interface uses: a damped harmonic oscillator that carries a value from 0
// to 1, starting with the given velocity. Built from a response and a damping fraction (mass 1), or from mass,
// stiffness and damping.
class Spring {
public:
    // `response`: the period in seconds of the undamped spring; `dampingFraction`: 1 is critical, below it bounces.
    static Spring fromResponse(double response, double dampingFraction, double initialVelocity = 0);
    static Spring fromPhysics(double mass, double stiffness, double damping, double initialVelocity = 0);

    double mass() const { return m_mass; }
    double stiffness() const { return m_stiffness; }
    double damping() const { return m_damping; }
    double initialVelocity() const { return m_initialVelocity; }
    double dampingRatio() const; // damping / (2 √(stiffness · mass))
    double naturalFrequency() const; // √(stiffness / mass), radians per second

    // The progress at `seconds` after the start (0 at the start, tending to 1), and its rate per second.
    double value(double seconds) const;
    double velocity(double seconds) const;

    // When the spring has come to rest: from then on it stays within a thousandth of the distance from the target
    // and moves slower than a hundredth of the distance per second.
    double settlingDuration() const;
    int durationMs() const;

    // The spring as an easing curve over `durationMs()`: progress p maps to value(p × settlingDuration), and the end
    // lands exactly on 1.
    QEasingCurve easingCurve() const;
    // Sets the animation's duration and easing to this spring.
    void apply(QVariantAnimation& animation) const;

    bool operator==(const Spring& other) const = default;

private:
    Spring(double mass, double stiffness, double damping, double initialVelocity);
    double scanSettlingDuration() const;

    double m_mass;
    double m_stiffness;
    double m_damping;
    double m_initialVelocity;
};

} // namespace forvale
