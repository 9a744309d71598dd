#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace forvale {

class MotionClock;
class MotionTimer;

// The persona's name typed out one user-perceived character every 0.05 s behind a block cursor, `startDelay`
// seconds after it comes on screen; when the name is complete the cursor goes and a burst of dots flies out around
// it for 0.9 s (the layer leaves after 1.0 s). Reduce Motion shows the whole name at once with no cursor and no
// burst. Leaving the screen stops the typing and shows the finished name, so a window hidden and shown again never
// holds a half-typed name; showing it again starts from that clean final state. Assistive technology reads the
// whole name from the start.
class PersonaRevealName : public QWidget {
    Q_OBJECT
public:
    static constexpr double typingInterval = 0.05;
    static constexpr double burstDuration = 0.9;
    static constexpr double burstTime = 1.0;
    static constexpr int burstWidth = 390;
    static constexpr int burstHeight = 120;
    // The name shrinks to this share of its size before it is cut.
    static constexpr qreal minimumScale = 0.7;

    PersonaRevealName(QString name, QList<QColor> colors, qreal size, double startDelay, QList<QColor> nameGradient,
        MotionClock& clock, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    qsizetype shownCharacters() const { return m_shownCharacters; }
    QString typedName() const;
    bool isTypingDone() const { return m_typingDone; }
    std::optional<double> burstStart() const { return m_burstStart; }
    bool isBurstDone() const { return m_burstDone; }
    bool isTyping() const { return m_typeTimer != nullptr; }
    bool isTorn() const { return m_torn; }
    bool showsCursor() const { return !m_typingDone; }
    bool showsBurst() const { return m_burstStart && !m_burstDone; }
    QColor cursorColor() const;

    // The name and the cursor: all the room the view takes in a layout. The burst's 390 × 120 frame, centred on
    // it, reaches past that room (the view's overhang), so the view is placed with an `OverhangItem`.
    QSize textSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void begin();
    void startTyping();
    void tick();
    void stopTyping();
    void finishAtOnce();

    QString m_name;
    QList<QColor> m_colors;
    qreal m_size;
    double m_startDelay;
    QList<QColor> m_nameGradient;
    MotionClock& m_clock;
    qsizetype m_characterCount;

    qsizetype m_shownCharacters = 0;
    bool m_typingDone = false;
    std::optional<double> m_burstStart;
    bool m_burstDone = false;
    MotionTimer* m_typeTimer = nullptr;
    bool m_torn = false;
    MotionTimer* m_burstFrames;
};

} // namespace forvale
