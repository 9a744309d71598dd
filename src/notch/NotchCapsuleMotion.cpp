/*
 * Computes the capsule's animated state from an injected MotionClock without touching any window.
 * `expand` and `collapse` set the target frame and start a Morph and a row Fade, `retarget`
 * redirects a running morph, `fadeOut` starts a view Fade and `startPulse` records a start time.
 * One frame timer drives `step`, which advances each active animation and emits a signal for each
 * value it changes. Once only the pulse is left it drops to a slower rate, and it stops when
 * nothing moves. Under Reduce Motion, end states are applied at once instead of animated.
 */
#include "notch/NotchCapsuleMotion.h"

#include "kit/MotionClock.h"
#include "kit/Spring.h"

#include <cmath>

namespace forvale {

namespace {

// Built once on first use; `step` takes both the curve and its settling duration from it, so every
// expansion follows the same spring.
const Spring& expandSpring()
{
    static const Spring spring = Spring::fromPhysics(1, 195, 22.3);
    return spring;
}

// Cubic ease-in for the collapse: t = 0.5 gives 0.125, a slow start and a fast end.
double easeIn(double t)
{
    return t * t * t;
}

// Cubic ease-out: t = 0.5 gives 1 - 0.125 = 0.875.
double easeOut(double t)
{
    const double inverse = 1 - t;
    return 1 - inverse * inverse * inverse;
}

// Symmetric cubic: t = 0.25 gives 0.0625, t = 0.5 gives 0.5, and t = 0.75 gives 0.9375.
double easeInOut(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// Mixes each edge separately: p = 0.5 from width 100 to width 300 gives 200.
QRectF lerp(const QRectF& from, const QRectF& to, double p)
{
    const auto mix = [p](qreal a, qreal b) { return a + (b - a) * p; };
    return QRectF(
        mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()), mix(from.height(), to.height()));
}

} // namespace

NotchCapsuleMotion::NotchCapsuleMotion(MotionClock& clock, const QRectF& collapsedFrame, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_collapsedFrame(collapsedFrame)
    , m_capsuleFrame(collapsedFrame)
    , m_displayedFrame(collapsedFrame)
{
    m_frameTimer = m_clock.createTimer(this, [this] { step(); });
    // The dot's pulse follows the desktop's setting while it is wanted: it stops at rest, or starts again.
    connect(&m_clock.reduceMotionChanges(), &ReduceMotionChanges::changed, this, [this] {
        if (!m_isPulseWanted)
            return;
        // When Reduce Motion turns on during a pulse, the start is cleared and one frame is sent,
        // so the dot is redrawn at rest because `pulseDepth` is now 0. Otherwise `startPulse`
        // itself skips a pulse that is already running or not allowed.
        if (m_clock.reduceMotion() && m_pulseStart) {
            m_pulseStart.reset();
            emit pulseFrame();
        } else {
            startPulse();
        }
    });
}

void NotchCapsuleMotion::expand(const QRectF& target)
{
    if (m_isExpanded)
        return;
    m_isExpanded = true;
    // The grow starts from the frame shown now, so expanding during a collapse continues from
    // where the shrink had reached.
    const QRectF displayed = m_displayedFrame;
    m_capsuleFrame = target;
    m_rowFade.reset();
    // The row is fully visible for the Reduce Motion path; the animated path sets it straight back
    // to 0 and fades it in after a 0.1 s delay.
    setRowOpacity(1);
    m_shadowOpacity = expandedShadowOpacity;
    const double now = m_clock.now();
    if (!m_clock.reduceMotion()) {
        m_morph = Morph { displayed, target, now, true };
        setDisplayedFrame(displayed);
        m_rowFade = Fade { 0, 1, now, rowFadeInDelay, rowFadeInDuration, true };
        setRowOpacity(0);
        ensureFrames();
    } else {
        m_morph.reset();
        setDisplayedFrame(target);
    }
}

void NotchCapsuleMotion::collapse()
{
    if (!m_isExpanded)
        return;
    m_isExpanded = false;
    stopPulse();
    const QRectF displayed = m_displayedFrame;
    m_capsuleFrame = m_collapsedFrame;
    if (!m_clock.reduceMotion()) {
        const double now = m_clock.now();
        m_morph = Morph { displayed, m_capsuleFrame, now, false };
        // The fade-out starts from the row's current opacity, so collapsing during a fade-in does
        // not jump to 1. It is linear and has no delay.
        m_rowFade = Fade { m_rowOpacity, 0, now, 0, rowFadeOutDuration, false };
        ensureFrames();
    } else {
        m_morph.reset();
        setDisplayedFrame(m_capsuleFrame);
        // With nothing to animate, the collapse ends at once and `collapseEnded` is emitted within
        // this call.
        finishCollapse();
    }
}

bool NotchCapsuleMotion::retarget(const QRectF& target)
{
    // A collapsing capsule cannot be retargeted. During a morph only its end moves, while its
    // start and from-frame stay, so it reaches the new target on the same schedule.
    if (!m_isExpanded || target == m_capsuleFrame)
        return false;
    m_capsuleFrame = target;
    if (!m_morph)
        setDisplayedFrame(target);
    else
        m_morph->to = target;
    return true;
}

bool NotchCapsuleMotion::fadeOut()
{
    if (m_clock.reduceMotion())
        return false;
    // The view fades linearly from 1 to 0 over 0.28 s; `step` emits `fadedOut` when it ends.
    m_viewFade = Fade { 1, 0, m_clock.now(), 0, fadeOutDuration, false };
    ensureFrames();
    return true;
}

void NotchCapsuleMotion::startPulse()
{
    m_isPulseWanted = true;
    // The wish is kept even when Reduce Motion blocks the pulse, so the Reduce Motion handler can
    // start it once motion is allowed again.
    if (m_clock.reduceMotion() || m_pulseStart)
        return;
    m_pulseStart = m_clock.now();
    ensureFrames();
}

void NotchCapsuleMotion::stopPulse()
{
    m_isPulseWanted = false;
    m_pulseStart.reset();
}

qreal NotchCapsuleMotion::pulseDepth() const
{
    if (!m_pulseStart)
        return 0;
    // Example: 1.5 s after the start, t = 1.1, and the phase reaches the half period, giving
    // (2.2-1.1)/1.1 = 1, the deepest point. At 0.95 s, t = 0.55, giving easeInOut(0.5) = 0.5. One
    // full pulse lasts 2.2 s.
    const double t = m_clock.now() - *m_pulseStart - pulseDelay;
    if (t <= 0)
        return 0;
    const double phase = std::fmod(t, 2 * pulseHalfPeriod);
    return easeInOut(
        phase < pulseHalfPeriod ? phase / pulseHalfPeriod : (2 * pulseHalfPeriod - phase) / pulseHalfPeriod);
}

qreal NotchCapsuleMotion::dotOpacity(bool paused) const
{
    const qreal base = paused ? 0.4 : 1.0;
    // At full depth the dot's opacity is 0.45, or 0.4 × 0.45 = 0.18 while paused.
    return base * (1 - 0.55 * pulseDepth());
}

qreal NotchCapsuleMotion::dotScale() const
{
    // The dot's scale runs from 1 at rest down to 0.7 at full depth.
    return 1 - 0.3 * pulseDepth();
}

std::optional<double> NotchCapsuleMotion::frameInterval() const
{
    // Absent while the timer is stopped, even though the last interval is kept.
    if (!m_frameTimer->isActive())
        return std::nullopt;
    return m_frameInterval;
}

void NotchCapsuleMotion::setDisplayedFrame(const QRectF& frame)
{
    m_displayedFrame = frame;
    emit displayedFrameChanged();
}

void NotchCapsuleMotion::setRowOpacity(qreal opacity)
{
    m_rowOpacity = opacity;
    emit rowOpacityChanged();
}

void NotchCapsuleMotion::finishCollapse()
{
    // An expansion in between wins.
    if (m_isExpanded)
        return;
    // Drops the row fade that was holding 0, and removes the shadow along with it.
    m_rowFade.reset();
    m_shadowOpacity = 0;
    emit collapseEnded();
}

void NotchCapsuleMotion::ensureFrames()
{
    // A motion that starts while only the pulse runs gets every display frame again.
    if (!m_frameTimer->isActive() || m_frameInterval != MotionClock::frameInterval) {
        m_frameInterval = MotionClock::frameInterval;
        m_frameTimer->start(m_frameInterval, true);
    }
}

void NotchCapsuleMotion::step()
{
    const double now = m_clock.now();
    if (m_morph) {
        const double t = now - m_morph->start;
        double progress = 1;
        bool done = false;
        if (m_morph->spring) {
            // The spring drives the morph until its settling duration and then snaps to exactly 1.
            // For a collapse, halfway through (t = 0.11 s) easeIn gives 0.125.
            done = t >= expandSpring().settlingDuration();
            progress = done ? 1 : expandSpring().value(t);
        } else {
            done = t >= collapseDuration;
            progress = done ? 1 : easeIn(t / collapseDuration);
        }
        setDisplayedFrame(lerp(m_morph->from, m_morph->to, progress));
        if (done) {
            // This is read before the morph is reset; `finishCollapse` comes after `morphEnded`
            // and emits nothing if an expansion has started since.
            const bool collapsing = !m_morph->spring;
            m_morph.reset();
            emit morphEnded();
            if (collapsing)
                finishCollapse();
        }
    }
    // During the delay the start value is returned and `done` stays false. For the row fade-in,
    // 0.25 s after the start t = 0.15, p = 0.5, and easeOut gives 0.875.
    const auto fadeValue = [now](const Fade& fade, bool& done) {
        const double t = now - fade.start - fade.delay;
        if (t < 0)
            return fade.from;
        done = t >= fade.duration;
        const double p = done ? 1 : t / fade.duration;
        return fade.from + (fade.to - fade.from) * (fade.easeOut ? easeOut(p) : p);
    };
    if (m_rowFade) {
        bool done = false;
        setRowOpacity(fadeValue(*m_rowFade, done));
        // A fade-out holds its end value until the collapse's finish removes it.
        if (done && m_rowFade->to > 0)
            m_rowFade.reset();
    }
    if (m_viewFade) {
        bool done = false;
        m_viewOpacity = fadeValue(*m_viewFade, done);
        emit viewOpacityChanged();
        if (done) {
            m_viewFade.reset();
            emit fadedOut();
            return; // whoever heard it may have taken this down
        }
    }
    // Only the dot pulses: the rest of the window (its shadow, the texts, the chips) stays as drawn.
    if (m_pulseStart)
        emit pulseFrame();
    // With only the pulse left, frames drop to 30 per second; with nothing left, the timer stops.
    if (!m_morph && !m_rowFade && !m_viewFade) {
        if (!m_pulseStart) {
            m_frameTimer->stop();
        } else if (m_frameInterval != pulseFrameInterval) {
            m_frameInterval = pulseFrameInterval;
            m_frameTimer->start(m_frameInterval, true);
        }
    }
}

} // namespace forvale
