#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

class QVariantAnimation;

namespace forvale {

// The pieces every welcome step is built from: the step dots, the filled primary button and the quiet text button.
// The title, subtitle and title font are `WelcomeView::title`, `subtitle` and `heroFont`.

// One step dot: the current step's is wide and in the accent, passed ones are narrow in the accent at 42 %, the
// ones to come narrow in white at 16 %.
struct StepDotLook {
    qreal width;
    QColor fill;
    friend bool operator==(const StepDotLook&, const StepDotLook&) = default;
};
StepDotLook stepDotLook(int index, int step);

// Ten dots in a row at the leading edge, 5 apart and 5 high; a change of step springs the wide dot to its new place.
class WelcomeStepDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int count = 10;
    static constexpr qreal dotHeight = 5;
    static constexpr qreal spacing = 5;

    explicit WelcomeStepDots(int step, QWidget* parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);
    // The look of a dot as drawn now, between the two steps while the change animates.
    StepDotLook shownLook(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step;
    int m_fromStep;
    qreal m_progress = 1;
    QVariantAnimation* m_animation;
};

// The filled primary action: 13.5 semibold on a rounded rectangle of radius 12 filled with the accent from 92 % at
// the top to 68 % at the bottom; disabled, its text at half opacity on white at 6 %, and it takes no clicks. Return
// reaches it through the welcome window, which presses the current step's primary button.
struct WelcomePrimaryLook {
    QColor text;
    QColor fillTop;
    QColor fillBottom;
};
WelcomePrimaryLook welcomePrimaryLook(bool enabled);

class WelcomePrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal horizontalPadding = 22;
    static constexpr int minHeight = 40;

    explicit WelcomePrimaryButton(const QString& text, QWidget* parent = nullptr);

    static QFont labelFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// The quiet text button: 11 regular in white at 60 %, padded 8 by 4, no background; never disabled. It reads as a
// link and answers the keys as links do: Return presses it, Space does not (Space passing through the window never
// ends the welcome).
class WelcomeQuietButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WelcomeQuietButton(const QString& text, QWidget* parent = nullptr);

    static QFont labelFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace forvale

namespace forvale {

// One key of the hot key, 54 × 54: the glyph in 25 semibold on a rounded key of radius 12 (white 7 % with a sheen
// down to its middle and a border of white 16 %). Announced as its glyph.
class WelcomeKeycap : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeKeycap(const QString& glyph, QWidget* parent = nullptr);

    QString glyph() const { return m_glyph; }
    QSize sizeHint() const override { return QSize(54, 54); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
};

} // namespace forvale

namespace forvale {

// The success step's badge: a check mark in green on a faint green circle of 34.
class WelcomeCheckBadge : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeCheckBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace forvale
