#pragma once

#include <QObject>
#include <QRectF>

#include <optional>

namespace forvale {

class MotionClock;
class MotionTimer;

// How the capsule moves, apart from any window: whether it is expanded, the frame it is set to and the one shown at
// this moment (a spring out, an ease-in back), the row's fade in and out, the shadow, the whole view's fade-out and
// the dot's pulse, all on the injected clock's frames. The view applies what changes; tests step a clock by hand.
// Main thread only.
class NotchCapsuleMotion final : public QObject {
    Q_OBJECT
public:
    static constexpr double collapseDuration = 0.22;
    static constexpr double rowFadeInDelay = 0.1;
    static constexpr double rowFadeInDuration = 0.3;
    static constexpr double rowFadeOutDuration = 0.14;
    static constexpr double pulseDelay = 0.4;
    static constexpr double pulseHalfPeriod = 1.1;
    // While the pulse is all that moves: a slow fade of a small dot needs no display's rate, and each frame wakes the
    // process.
    static constexpr double pulseFrameInterval = 1.0 / 30;
    static constexpr double fadeOutDuration = 0.28;
    static constexpr qreal expandedShadowOpacity = 0.45;

    NotchCapsuleMotion(MotionClock& clock, const QRectF& collapsedFrame, QObject* parent = nullptr);

    // Grows from the frame shown now to `target` on a spring, the row fading in after a moment; at once under
    // Reduce Motion. Does nothing while expanded.
    void expand(const QRectF& target);
    // Shrinks back to the collapsed frame, easing in, the row fading out; `collapseEnded` follows once it is down
    // (at once under Reduce Motion). Does nothing while collapsed.
    void collapse();
    // The expanded frame for content of another width: the running motion heads there, else the capsule jumps.
    // Whether anything changed.
    bool retarget(const QRectF& target);
    // Fades the whole view out (collapse it first); `fadedOut` follows at its end. Under Reduce Motion nothing
    // fades, and it returns false.
    bool fadeOut();
    // The dot's pulse runs from now (not under Reduce Motion, followed as it changes) until stopped.
    void startPulse();
    void stopPulse();

    MotionClock& clock() const { return m_clock; }
    bool isExpanded() const { return m_isExpanded; }
    // The frame as set (the end of any motion) and as shown at this moment.
    QRectF capsuleFrame() const { return m_capsuleFrame; }
    QRectF displayedFrame() const { return m_displayedFrame; }
    bool isMorphing() const { return m_morph.has_value(); }
    qreal rowOpacity() const { return m_rowOpacity; }
    qreal shadowOpacity() const { return m_shadowOpacity; }
    qreal viewOpacity() const { return m_viewOpacity; }
    bool isPulsing() const { return m_pulseStart.has_value(); }
    // How far into the pulse the dot is at this moment: 0 at rest, 1 at its smallest and faintest.
    qreal pulseDepth() const;
    qreal dotOpacity(bool paused) const;
    qreal dotScale() const;
    // How often frames come: the display's rate while anything but the pulse moves, slower for the pulse alone,
    // none at rest.
    std::optional<double> frameInterval() const;

signals:
    void displayedFrameChanged();
    void rowOpacityChanged();
    void viewOpacityChanged();
    // A grow or shrink reached its frame: the hover area no longer needs the moving one.
    void morphEnded();
    // The capsule is down: the row and the clock may go.
    void collapseEnded();
    // A frame of the pulse: the dot is to be drawn again.
    void pulseFrame();
    // The view's fade-out has ended. Whoever hears it may take the view, and this with it, down.
    void fadedOut();

private:
    struct Morph {
        QRectF from;
        QRectF to;
        double start = 0;
        bool spring = true;
    };
    struct Fade {
        qreal from = 0;
        qreal to = 1;
        double start = 0;
        double delay = 0;
        double duration = 0;
        bool easeOut = true;
    };

    void setDisplayedFrame(const QRectF& frame);
    void setRowOpacity(qreal opacity);
    void finishCollapse();
    void ensureFrames();
    void step();

    MotionClock& m_clock;
    QRectF m_collapsedFrame;
    bool m_isExpanded = false;
    QRectF m_capsuleFrame;
    QRectF m_displayedFrame;
    qreal m_rowOpacity = 1;
    qreal m_shadowOpacity = 0;
    qreal m_viewOpacity = 1;
    std::optional<Morph> m_morph;
    std::optional<Fade> m_rowFade;
    std::optional<Fade> m_viewFade;
    std::optional<double> m_pulseStart;
    bool m_isPulseWanted = false; // started and not stopped, whether Reduce Motion lets it move or not
    MotionTimer* m_frameTimer = nullptr;
    double m_frameInterval = 0; // of the running frame timer
};

} // namespace forvale
