#pragma once

#include "tracking/DashFormat.h"
#include "tracking/DurationStyle.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <utility>

class QPainter;

namespace forvale {

class MotionClock;
class MotionTimer;

// A large hours figure: the value in the hero font, filled white or with a white-to-tint gradient, and the unit
// beside it at 0.3 of the size, both on one baseline, 7 apart.
QSizeF heroNumberSize(const StatValue& figure, qreal size);
void paintHeroNumber(
    QPainter& painter, const QRectF& rect, const StatValue& figure, qreal size, const std::optional<QColor>& tint);

// A hours figure laid out for drawing: its value as glyph outlines with their fill, and its unit laid out at its
// place (the top left of its line).
struct HeroNumberDrawing {
    QPainterPath value;
    QBrush fill;
    QStaticText unit;
    QFont unitFont;
    QPointF unitAt;
};
HeroNumberDrawing layOutHeroNumber(
    const QRectF& rect, const StatValue& figure, qreal size, const std::optional<QColor>& tint);
void drawHeroNumber(QPainter& painter, const HeroNumberDrawing& drawing);

// The hours figure that counts up from zero to its value over 0.8 s on an ease-out when it first comes on screen.
// Reduce Motion, or no hours, shows the final figure at once; showing it again does not restart the count. The
// widget is as wide as the widest figure of the count and draws each figure centred in it.
// Assistive technology reads the final value from the start.
class CountUpHeroNumber : public QWidget {
    Q_OBJECT
public:
    static constexpr double countDuration = 0.8;

    CountUpHeroNumber(double hours, qreal size, std::optional<QColor> tint, DurationStyle style, MotionClock& clock,
        QWidget* parent = nullptr);

    // The value drawn now.
    double shownHours() const;
    StatValue shownFigure() const;
    bool isDone() const { return m_done; }
    bool isCounting() const;
    // How many times a figure was laid out for drawing: the final one is laid out once for its size, however often
    // the dots beneath it repaint it.
    int layoutCount() const { return m_layoutCount; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void frame();
    QSize largestFigureSize() const;

    double m_hours;
    qreal m_size;
    std::optional<QColor> m_tint;
    DurationStyle m_style;
    MotionClock& m_clock;
    MotionTimer* m_frames;
    std::optional<double> m_start;
    bool m_done = false;
    mutable std::optional<QSize> m_sizeHint;
    std::optional<std::pair<QSize, HeroNumberDrawing>> m_finalDrawing; // for the widget's size
    int m_layoutCount = 0;
};

} // namespace forvale
