#include "kit/Spring.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace forvale;

namespace {

// The same motion found by integrating m x'' = -k (x - 1) - c x' with small fourth-order Runge-Kutta steps.
std::vector<double> integrate(const Spring& spring, double until, double step)
{
    std::vector<double> values;
    double x = 0, v = spring.initialVelocity();
    const auto accel = [&](double px, double pv) {
        return (-spring.stiffness() * (px - 1) - spring.damping() * pv) / spring.mass();
    };
    for (double t = 0; t <= until + 1e-12; t += step) {
        values.push_back(x);
        const double k1x = v, k1v = accel(x, v);
        const double k2x = v + step / 2 * k1v, k2v = accel(x + step / 2 * k1x, v + step / 2 * k1v);
        const double k3x = v + step / 2 * k2v, k3v = accel(x + step / 2 * k2x, v + step / 2 * k2v);
        const double k4x = v + step * k3v, k4v = accel(x + step * k3x, v + step * k3v);
        x += step / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += step / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return values;
}

std::vector<Spring> springsOfTheInterface()
{
    return {
        Spring::fromResponse(0.38, 0.82),
        Spring::fromResponse(0.32, 0.72),
        Spring::fromResponse(0.42, 0.8),
        Spring::fromResponse(0.5, 0.8),
        Spring::fromResponse(0.35, 0.85),
        Spring::fromResponse(0.3, 0.8),
        Spring::fromResponse(0.42, 0.72),
        Spring::fromPhysics(1, 380, 16),
        Spring::fromPhysics(1, 195, 22.3),
    };
}

} // namespace

TEST(Spring, ResponseAndDampingFractionMakeMassStiffnessAndDamping)
{
    const Spring spring = Spring::fromResponse(0.5, 0.8);
    const double omega = 2 * std::numbers::pi / 0.5;
    EXPECT_DOUBLE_EQ(spring.mass(), 1);
    EXPECT_NEAR(spring.stiffness(), omega * omega, 1e-9);
    EXPECT_NEAR(spring.damping(), 2 * 0.8 * omega, 1e-9);
    EXPECT_NEAR(spring.dampingRatio(), 0.8, 1e-12);
    EXPECT_NEAR(Spring::fromPhysics(1, 195, 22.3).dampingRatio(), 22.3 / (2 * std::sqrt(195.0)), 1e-12);
}

TEST(Spring, ValueMatchesTheIntegratedMotionInEveryDampingRegime)
{
    std::vector<Spring> springs = springsOfTheInterface();
    springs.push_back(Spring::fromPhysics(1, 100, 20)); // critical
    springs.push_back(Spring::fromPhysics(2, 50, 40)); // overdamped
    springs.push_back(Spring::fromPhysics(1, 200, 4, 3)); // bouncy, moving at the start
    springs.push_back(Spring::fromPhysics(1, 100, 20, -2)); // critical, moving away at the start
    springs.push_back(Spring::fromPhysics(0.5, 80, 30, 5)); // overdamped, moving at the start
    const double step = 1e-4;
    for (const Spring& spring : springs) {
        const std::vector<double> expected = integrate(spring, 1.5, step);
        for (size_t i = 0; i < expected.size(); i += 500)
            ASSERT_NEAR(spring.value(static_cast<double>(i) * step), expected[i], 1e-6)
                << "k " << spring.stiffness() << " c " << spring.damping() << " t " << static_cast<double>(i) * step;
        EXPECT_NEAR(spring.velocity(0), spring.initialVelocity(), 1e-9);
        EXPECT_NEAR(spring.velocity(0.2), (spring.value(0.2 + 1e-6) - spring.value(0.2 - 1e-6)) / 2e-6, 1e-4);
    }
}

TEST(Spring, OnlyAnUnderdampedSpringOvershoots)
{
    const auto peak = [](const Spring& spring) {
        double highest = 0;
        for (double t = 0; t < 3; t += 1e-3)
            highest = std::max(highest, spring.value(t));
        return highest;
    };
    EXPECT_GT(peak(Spring::fromResponse(0.32, 0.72)), 1.0);
    EXPECT_LE(peak(Spring::fromResponse(0.3, 1.0)), 1.0);
    EXPECT_LE(peak(Spring::fromPhysics(1, 50, 40)), 1.0);
}

TEST(Spring, SettlesWithinTheToleranceAndStaysThere)
{
    for (const Spring& spring : springsOfTheInterface()) {
        const double settle = spring.settlingDuration();
        EXPECT_GT(settle, 0.1);
        EXPECT_LT(settle, 3.0);
        for (double t = settle; t < settle * 4; t += 1e-3)
            ASSERT_LE(std::abs(1 - spring.value(t)), 1e-3) << t;
        bool movingBefore = false;
        for (double t = 0; t < settle - 0.01; t += 1e-3)
            movingBefore = movingBefore || std::abs(1 - spring.value(t)) > 1e-3 || std::abs(spring.velocity(t)) > 1e-2;
        EXPECT_TRUE(movingBefore);
        EXPECT_EQ(spring.durationMs(), int(std::ceil(settle * 1000)));
    }
}

TEST(Spring, EasingCurveFollowsTheSpringOverItsSettlingDuration)
{
    const std::vector<Spring> springs = springsOfTheInterface();
    for (const Spring& spring : springs) {
        const QEasingCurve curve = spring.easingCurve();
        EXPECT_EQ(curve.type(), QEasingCurve::Custom);
        EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
        EXPECT_DOUBLE_EQ(curve.valueForProgress(1), 1);
        const double seconds = spring.durationMs() / 1000.0;
        for (double p = 0.05; p < 1; p += 0.05)
            EXPECT_NEAR(curve.valueForProgress(p), spring.value(p * seconds), 1e-9);
        // The same spring comes back as the same curve.
        EXPECT_EQ(spring.easingCurve(), curve);
    }
    EXPECT_NE(springs[0].easingCurve(), springs[1].easingCurve());

    QVariantAnimation animation;
    springs[3].apply(animation);
    EXPECT_EQ(animation.duration(), springs[3].durationMs());
    EXPECT_EQ(animation.easingCurve(), springs[3].easingCurve());
}
