#pragma once

#include <QColor>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace forvale {

class MotionClock;
class MotionTimer;

// What the retag toast says: the skill the time was saved to, in its colour, and the duration saved.
struct RetagToastContent {
    QString name;
    QColor color;
    QString timeText;
};

namespace RetagToastLook {
inline constexpr qreal outerMargin = 20; // room for the shadow, inside the window
inline constexpr qreal paddingX = 16;
inline constexpr qreal paddingY = 10;
inline constexpr qreal itemSpacing = 9;
inline constexpr qreal dotSize = 10;
inline constexpr qreal textSize = 14;
inline constexpr qreal checkmarkSize = 10;
QColor capsuleFill(); // sRGB (0.05, 0.05, 0.08) at 0.95
QColor checkmarkColor(); // sRGB (0.23, 0.86, 0.47)
} // namespace RetagToastLook

// The window's size for the content, the outer margin included.
QSizeF retagToastSize(const RetagToastContent& content);
// The toast in `bounds` (the whole window, margin included): the shadow (left out on an opaque surface, where
// nothing shows through), the dark capsule with its faint outline, and the row of the glowing dot, the name, a
// middle dot, the duration followed by " saved" and a green checkmark. Texts are drawn as plain text.
void paintRetagToast(
    QPainter& painter, const QRectF& bounds, const RetagToastContent& content, bool translucent = true);

// The toast's window: never activated, never focused, left to no window manager, and transparent for input (on X11
// its input shape is empty), so every click reaches the window beneath. Its fades and glides run on the injected
// clock; a translucent toast needs a compositing manager, and without one the window is cut to the capsule instead.
class RetagToastView final : public QWidget {
    Q_OBJECT
public:
    RetagToastView(RetagToastContent content, MotionClock& clock, bool translucent, QWidget* parent = nullptr);

    const RetagToastContent& content() const { return m_content; }
    bool isTranslucent() const { return m_translucent; }

    // The window's opacity as last set (the window system may ignore it without a compositing manager).
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Animates the opacity to `to` over `duration` seconds, then runs `completion`; at once under Reduce Motion or
    // for a duration of 0. A newer fade replaces an older one, whose completion never runs.
    void fade(qreal to, double duration, std::function<void()> completion = {});
    // Moves the window to `to` over `duration` seconds (at once under Reduce Motion).
    void glide(const QPoint& to, double duration);
    // Ends every motion where it stands; no completion runs.
    void stopMotion();
    bool isFading() const { return m_fade.has_value(); }
    bool isGliding() const { return m_glide.has_value(); }
    // Where the window is going: the end of its glide, else where it is.
    QPoint targetPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Fade {
        qreal from = 0;
        qreal to = 1;
        double start = 0;
        double duration = 0;
        std::function<void()> completion;
    };
    struct Glide {
        QPoint from;
        QPoint to;
        double start = 0;
        double duration = 0;
    };
    void step();
    void runFrames();

    RetagToastContent m_content;
    MotionClock& m_clock;
    bool m_translucent;
    qreal m_opacity = 1;
    std::optional<Fade> m_fade;
    std::optional<Glide> m_glide;
    MotionTimer* m_frameTimer = nullptr;
};

} // namespace forvale
