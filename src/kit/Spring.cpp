/*
 * Solves a damped spring in closed form and turns it into Qt animation settings. value and
 * velocity cover the underdamped, critical and overdamped cases. settlingDuration scans them for
 * rest and remembers the result per spring. easingCurve binds a spring to one slot of a fixed
 * table, because QEasingCurve accepts only a plain function.
 */
#include "kit/Spring.h"

#include "kit/Logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVariantAnimation>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

namespace forvale {

namespace {

// Rest means within a thousandth of the distance and slower than a hundredth of it per second.
// Damping ratios this close to 1 use the critical formula, since the other forms divide by a
// near-zero root.
constexpr double positionTolerance = 1e-3;
constexpr double velocityTolerance = 1e-2;
constexpr double criticalBand = 1e-9;

// QEasingCurve takes a plain function, so each distinct spring gets one slot of a small table and a function bound
// to that slot. The interface names a handful of springs; the table is far larger than that.
constexpr size_t slotCount = 32;
std::array<std::optional<Spring>, slotCount> g_slots;
std::array<double, slotCount> g_durations {};
QMutex g_slotMutex;

// Turns animation progress into spring time using the slot's duration. Progress at or past 1
// returns exactly 1, so the motion ends on target even though value only tends to 1.
template <size_t Slot> qreal easeSlot(qreal progress)
{
    if (progress >= 1.0)
        return 1.0;
    return g_slots[Slot]->value(std::max(0.0, progress) * g_durations[Slot]);
}

template <size_t... Slots>
constexpr std::array<QEasingCurve::EasingFunction, slotCount> makeSlotFunctions(std::index_sequence<Slots...>)
{
    return { &easeSlot<Slots>... };
}

constexpr auto slotFunctions = makeSlotFunctions(std::make_index_sequence<slotCount>());

} // namespace

Spring::Spring(double mass, double stiffness, double damping, double initialVelocity)
    : m_mass(mass)
    , m_stiffness(stiffness)
    , m_damping(damping)
    , m_initialVelocity(initialVelocity)
{
}

Spring Spring::fromResponse(double response, double dampingFraction, double initialVelocity)
{
    // Mass 1, stiffness omega² and damping 2·fraction·omega make the damping ratio equal the
    // fraction. For example, response 0.5 gives omega ≈ 12.57 and stiffness ≈ 157.9.
    const double r = std::max(response, 1e-3);
    const double omega = 2.0 * std::numbers::pi / r;
    return Spring(1.0, omega * omega, 2.0 * std::max(dampingFraction, 0.0) * omega, initialVelocity);
}

Spring Spring::fromPhysics(double mass, double stiffness, double damping, double initialVelocity)
{
    // Floors keep naturalFrequency and dampingRatio from dividing by zero.
    return Spring(std::max(mass, 1e-6), std::max(stiffness, 1e-6), std::max(damping, 0.0), initialVelocity);
}

double Spring::dampingRatio() const
{
    return m_damping / (2.0 * std::sqrt(m_stiffness * m_mass));
}

double Spring::naturalFrequency() const
{
    return std::sqrt(m_stiffness / m_mass);
}

// The displacement from the target y = value − 1 starts at −1 with speed v0 and obeys m y'' + c y' + k y = 0.
double Spring::value(double t) const
{
    if (t <= 0)
        return 0.0;
    const double w = naturalFrequency();
    const double z = dampingRatio();
    const double v0 = m_initialVelocity;
    double y;
    // y = e^(−wt)(−1 + (v0 − w)t) meets y(0) = −1 and y'(0) = v0.
    if (std::abs(z - 1.0) < criticalBand) {
        y = std::exp(-w * t) * (-1.0 + (v0 - w) * t);
    } else if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        const double b = (v0 - z * w) / wd;
        y = std::exp(-z * w * t) * (-std::cos(wd * t) + b * std::sin(wd * t));
    } else {
        const double root = w * std::sqrt(z * z - 1.0);
        const double r1 = -z * w + root;
        const double r2 = -z * w - root;
        // Solved from c1 + c2 = −1 and c1·r1 + c2·r2 = v0.
        const double c1 = (v0 + r2) / (r1 - r2);
        const double c2 = -1.0 - c1;
        y = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return 1.0 + y;
}

double Spring::velocity(double t) const
{
    // Unlike value, t = 0 still gives the initial velocity.
    if (t < 0)
        return 0.0;
    const double w = naturalFrequency();
    const double z = dampingRatio();
    const double v0 = m_initialVelocity;
    if (std::abs(z - 1.0) < criticalBand) {
        const double b = v0 - w;
        return std::exp(-w * t) * (b + w - w * b * t);
    }
    if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        const double b = (v0 - z * w) / wd;
        const double e = std::exp(-z * w * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        return e * (-z * w * (-c + b * s) + wd * (s + b * c));
    }
    const double root = w * std::sqrt(z * z - 1.0);
    const double r1 = -z * w + root;
    const double r2 = -z * w - root;
    const double c1 = (v0 + r2) / (r1 - r2);
    const double c2 = -1.0 - c1;
    return c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
}

double Spring::settlingDuration() const
{
    // Asked on every frame of every motion and the same for the same spring: the scan below runs once per spring.
    static QMutex mutex;
    static std::map<std::array<double, 4>, double> known;
    const std::array<double, 4> key { m_mass, m_stiffness, m_damping, m_initialVelocity };
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = known.find(key); it != known.end())
            return it->second;
    }
    // The scan runs unlocked, and if two threads scan one spring, emplace keeps the first result.
    const double duration = scanSettlingDuration();
    const QMutexLocker lock(&mutex);
    known.emplace(key, duration);
    return duration;
}

double Spring::scanSettlingDuration() const
{
    const double w = naturalFrequency();
    const double z = dampingRatio();
    // The slowest decay rate bounds how long the motion can last; scan well past it for the last moment outside the
    // tolerances.
    const double decay = z < 1.0 ? z * w : w * (z - std::sqrt(std::max(0.0, z * z - 1.0)));
    // With no damping the decay rate is zero and the motion never settles, so the one-minute cap
    // is used.
    if (decay <= 0)
        return 60.0;
    // Gives the envelope time to fall to the tolerance, plus six time constants and room for a
    // large initial velocity. For example, z = 1 and w ≈ 12.57 give about 1.03 s.
    const double horizon
        = std::min(60.0, (std::log(1.0 / positionTolerance) + 6.0 + std::log1p(std::abs(m_initialVelocity))) / decay);
    constexpr int samples = 20000;
    const double step = horizon / samples;
    double lastOutside = 0;
    for (int i = 0; i <= samples; ++i) {
        const double t = i * step;
        if (std::abs(1.0 - value(t)) > positionTolerance || std::abs(velocity(t)) > velocityTolerance)
            lastOutside = t;
    }
    // One step past the last sample outside the tolerances covers a crossing that falls between
    // samples.
    return std::min(horizon, lastOutside + step);
}

int Spring::durationMs() const
{
    return std::max(1, int(std::ceil(settlingDuration() * 1000.0)));
}

QEasingCurve Spring::easingCurve() const
{
    QMutexLocker lock(&g_slotMutex);
    // Reuses the slot holding an equal spring, or else claims the first empty one. Slots are never
    // emptied.
    size_t slot = slotCount;
    for (size_t i = 0; i < slotCount; ++i) {
        if (g_slots[i] == *this) {
            slot = i;
            break;
        }
        if (!g_slots[i]) {
            g_slots[i] = *this;
            g_durations[i] = durationMs() / 1000.0;
            slot = i;
            break;
        }
    }
    // Every slot already holds another spring.
    if (slot == slotCount) {
        qCWarning(lcKit, "Spring: more than %zu distinct springs; using an ease-out curve", slotCount);
        return QEasingCurve(QEasingCurve::OutCubic);
    }
    QEasingCurve curve;
    curve.setCustomType(slotFunctions[slot]);
    return curve;
}

void Spring::apply(QVariantAnimation& animation) const
{
    animation.setDuration(durationMs());
    animation.setEasingCurve(easingCurve());
}

} // namespace forvale
