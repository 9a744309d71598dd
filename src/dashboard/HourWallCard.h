#pragma once

#include "dashboard/DashboardCard.h"
#include "tracking/Totals.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QLabel;
class QPainter;

namespace forvale {

// What the hour wall shows. Only the newest dots that fit are kept, so a history of any length costs the same to
// hold and to draw; `dotCount` still counts every completed hour.
struct HourWallState {
    static constexpr int columns = 32;
    static constexpr int rows = 2;
    static constexpr int capacity = columns * rows;

    qsizetype dotCount = 0;
    QList<Totals::HourDot> newestDots; // at most `capacity`, oldest first
    double partialFraction = 0; // of the hour in progress, 0 to below 1
    QColor partialColor;

    // Keeps the last `capacity` of `dots`.
    static HourWallState fromDots(
        const QList<Totals::HourDot>& dots, double partialFraction, const QColor& partialColor);

    // The wedge shows from just past 2 % and only while a cell is free for it.
    bool showsPartial() const { return partialFraction > 0.02 && newestDots.size() < capacity; }

    friend bool operator==(const HourWallState&, const HourWallState&) = default;
};

// How far the hour in progress has come: the logged seconds past the last whole hour plus the running session's
// live seconds (0 while idle), as a fraction of an hour, kept to 0...0.999.
double hourWallPartialFraction(qint64 loggedSeconds, qint64 liveSeconds);

// "Your first hour lights the first dot", "1 hour", "N hours".
QString hourWallCountText(qsizetype dotCount);
// "Hour wall, N completed hours, current hour P percent complete", P truncated.
QString hourWallAccessibleLabel(const HourWallState& state);

// The wall's geometry on a canvas of `size`: cells fill row by row from the top left; the dot radius follows the
// shorter side of a cell so dots never touch.
qreal hourWallDotRadius(const QSizeF& size);
QPointF hourWallCellCenter(int index, const QSizeF& size);

// The wall alone: every cell (filled or empty), then the partial wedge in the first free cell.
void paintHourWall(QPainter& painter, const QRectF& rect, const HourWallState& state);

// The dashboard card: the "Hour wall" heading with the count, over the wall. It shows only what it is given.
class HourWallCard : public DashboardCard {
    Q_OBJECT
public:
    static constexpr int wallHeight = 30;

    explicit HourWallCard(HourWallState state = {}, QWidget* parent = nullptr);

    const HourWallState& state() const { return m_state; }
    void setState(HourWallState state);
    QString countText() const;

private:
    void refresh();

    HourWallState m_state;
    QLabel* m_count;
    QWidget* m_wall;
};

} // namespace forvale
