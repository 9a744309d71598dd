#pragma once

#include "tracking/Skill.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace forvale {

class Entrance;
class MotionClock;
class MotionTimer;

// The sample cards of the welcome: pictures with fixed texts and figures, drawn at most from the user's own modes.
// Nothing in them can be clicked. Each is painted by a free function, so a test can draw it into an image.

// ---- Auto mode: three sample applications filed under the first three modes.
struct AutoMapRow {
    QString app;
    Skill skill;
};
QList<AutoMapRow> autoMapRows(const QList<Skill>& skills);

class WelcomeAutoMap : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeAutoMap(QList<Skill> skills, QWidget* parent = nullptr);
    QList<AutoMapRow> rows() const { return autoMapRows(m_skills); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Skill> m_skills;
};

// ---- The notch: the current mode, a sample running time and chips for up to six modes; the highlight steps to
// the next mode every 1.8 seconds while the card is on screen (never under Reduce Motion, followed as it changes, or
// with fewer than two).
class WelcomeNotchCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 320;
    static constexpr double stepSeconds = 1.8;
    static constexpr qsizetype maxChips = 6;

    WelcomeNotchCard(QList<Skill> skills, MotionClock& clock, QWidget* parent = nullptr);

    int highlight() const { return m_highlight; }
    // The highlighted mode; the first when the highlight is out of range; none without modes.
    std::optional<Skill> currentSkill() const;
    QList<Skill> chipSkills() const { return m_skills.first(std::min(m_skills.size(), maxChips)); }
    bool isStepping() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startStepping();
    void step();

    QList<Skill> m_skills;
    MotionClock& m_clock;
    int m_highlight = 0;
    int m_chipCount = 0;
    QPointer<MotionTimer> m_timer;
};

// ---- The menu bar's right end with the brick, glowing while the dashboard step shows.
struct BrickGlowLook {
    qreal fill;
    qreal border;
    qreal shadow;
    qreal shadowRadius;
    friend bool operator==(const BrickGlowLook&, const BrickGlowLook&) = default;
};
// Between the resting look (0) and the glowing one (1).
BrickGlowLook brickGlowLook(qreal glow);

class WelcomeMenuBarMock : public QWidget {
    Q_OBJECT
public:
    static constexpr double pulseSeconds = 1.1;

    WelcomeMenuBarMock(MotionClock& clock, QWidget* parent = nullptr);

    // Glowing swings between the two looks, or holds the glowing one under Reduce Motion (asked as it starts, and again
    // when the setting changes).
    void setGlowing(bool glowing);
    bool isGlowing() const { return m_glowing; }
    bool isPulsing() const;
    // 0 resting to 1 glowing, as drawn now.
    qreal glow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MotionClock& m_clock;
    bool m_glowing = false;
    double m_pulseStart = 0;
    QPointer<MotionTimer> m_frames;
};

// ---- The dashboard: three totals tiles and a one-row hour wall with fixed figures; springs in when shown.
class WelcomeDashboard : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 268;

    WelcomeDashboard(MotionClock& clock, QWidget* parent = nullptr);
    Entrance* entrance() const { return m_entrance; }
    QSize sizeHint() const override;
    static qreal height();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Entrance* m_entrance;
};

// ---- The panel behind the brick, with numbered badges and a legend.
class WelcomeBrickMap : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        int id;
        QString title;
        QString detail;
    };
    static QList<Entry> entries();
    static constexpr int panelWidth = 186;

    explicit WelcomeBrickMap(QList<Skill> skills, QWidget* parent = nullptr);
    QList<Skill> chipSkills() const { return m_skills.first(std::min<qsizetype>(m_skills.size(), 4)); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Skill> m_skills;
};

// ---- A weekly recap poster with fixed figures; springs in, tilted slightly, when shown.
class WelcomePoster : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    static constexpr qreal restingTilt = -1.5;

    WelcomePoster(MotionClock& clock, QWidget* parent = nullptr);
    Entrance* entrance() const { return m_entrance; }
    // The tilt as drawn now: none hidden, −1.5° once shown.
    qreal tilt() const;
    QSize sizeHint() const override;
    static qreal height();
    // Where a day tile of the week (0 to 6) lies in the card.
    static QRectF weekTile(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Entrance* m_entrance;
};

// The painters behind the cards, drawing into the rectangle's top-left corner at the cards' own sizes.
void paintWelcomeAutoMap(QPainter& painter, const QRectF& rect, const QList<Skill>& skills);
void paintWelcomeNotchCard(QPainter& painter, const QRectF& rect, const QList<Skill>& skills, int highlight);
void paintWelcomeMenuBarMock(QPainter& painter, const QRectF& rect, qreal glow);
void paintWelcomeDashboard(QPainter& painter, const QRectF& rect);
void paintWelcomeBrickMap(QPainter& painter, const QRectF& rect, const QList<Skill>& skills);
void paintWelcomePoster(QPainter& painter, const QRectF& rect, qreal tilt);

} // namespace forvale
