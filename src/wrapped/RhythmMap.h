#pragma once

#include "kit/SurfaceCache.h"
#include "recap/WrappedPeriod.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"
#include "wrapped/RhythmShape.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMargins>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVBoxLayout;

namespace forvale {

class MotionClock;

// A day tile: empty, future or lit by the day's brightness in its colour (else the accent), with a brighter outline
// on today. Shared by the map's tiles, its year canvas and the poster.
// A full day glows in its tint with the given blur, half a point down.
void paintRhythmTile(QPainter& painter, const QRectF& rect, qreal radius, const GridDay& day, const QColor& accent,
    qreal lineWidth, qreal todayLineWidth, qreal glowRadius);

// A day tile of the strip and the calendar. Its glow takes no room: the widget reaches past the tile by
// `glowReach()` (its overhang), so it is placed with an `OverhangItem`.
class RhythmTile : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal glowRadius = 4;
    static QMargins glowReach();

    RhythmTile(GridDay day, QColor accent, qreal size, qreal radius, DurationStyle style, QWidget* parent = nullptr);
    const GridDay& day() const { return m_day; }
    // The date, and the hours when the day has some: "Mar 9, 2026 · 2 h", with the locale's separator of a date's
    // parts.
    static QString toolTipFor(const GridDay& day, DurationStyle style, const QLocale& locale = QLocale());

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GridDay m_day;
    QColor m_accent;
    qreal m_radius;
    // Drawn once: the dots drifting behind the page repaint parts of the tile, glow and all, many times a second.
    SurfaceCache m_surface;
};

// The all-time map's year: two half-year bands of week columns with month and weekday labels, drawn in one piece.
class RhythmYearMap : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal mapWidth = 350;
    // The weekday labels' room before the first column of tiles (at 26), a little apart from it.
    static constexpr qreal weekdayLabelWidth = 24;
    RhythmYearMap(RhythmShape::YearWeeks weeks, QColor accent, LocaleCalendar calendar, QWidget* parent = nullptr);

    struct Layout {
        int split = 0; // the first week of the second band
        qreal pitch = 0;
        qreal tile = 0;
        qreal bandHeight = 0;
    };
    static Layout layoutFor(const RhythmShape::YearWeeks& weeks);
    const Layout& layout() const { return m_layout; }
    QSize sizeHint() const override;

    // The year's surface is drawn ahead while its page is built unshown (its entrance hides it from the page's
    // drawing), a run of week columns at a time of at most `pixels` device pixels of their bands' area, in the order a
    // drawing at once paints them: each pixel takes the same strokes in the same order, so the surface comes out the
    // same. Its entrance then only composes it. True once it is whole.
    bool drawPartAhead(int pixels, qreal devicePixelRatio);
    // The surface at this resolution when it is whole (drawn ahead, or drawn once on screen); else a null pixmap.
    QPixmap readyDrawing(qreal devicePixelRatio) const;
    bool isDrawnAhead(qreal devicePixelRatio) const { return !readyDrawing(devicePixelRatio).isNull(); }
    // How many times some of the surface was painted, and how many of its week columns are, for tests.
    int paintCount() const { return m_paintCount; }
    int columnsPainted() const { return m_columnsPainted; }
    int columnCount() const { return int(m_weeks.weeks.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Paints the surface at this resolution up to the week column `end` (begun afresh at another one).
    void paintUpTo(int end, qreal devicePixelRatio);
    // Paints the week columns [first, end), each band's labels before its first column.
    void paintColumns(QPainter& painter, int first, int end) const;

    RhythmShape::YearWeeks m_weeks;
    QColor m_accent;
    LocaleCalendar m_calendar;
    Layout m_layout;
    // Drawn once: the dots drifting behind the page repaint small parts of the year many times a second.
    QPixmap m_surface;
    int m_columnsPainted = 0;
    bool m_whole = false;
    int m_paintCount = 0;
};

// The rhythm page's day-by-day picture: the week as a strip of seven tiles, the month as a calendar, all time as a
// year map with a chip per active year (when there are two or more) to switch years. The tiles' glow reaches past
// the map's edges into its overhang, so the map is placed with an `OverhangItem`.
class RhythmMap : public QWidget {
    Q_OBJECT
public:
    struct Values {
        WrappedPeriod period = WrappedPeriod::week;
        RhythmShape::DayHours dayHours;
        RhythmShape::DayColors dayColors;
        QList<int> activeYears; // newest first
        QColor accent;
        LocaleCalendar calendar;
        QDate today;
        DurationStyle style = DurationStyle::natural;
    };

    RhythmMap(Values values, MotionClock& clock, QWidget* parent = nullptr);

    // The year the all-time map shows: the one picked, else the newest active year, else this year.
    int year() const;
    std::optional<int> shownYear() const { return m_shownYear; }
    void showYear(int year);
    // "This week, day by day. Brighter is more time."
    static QString caption(WrappedPeriod period, int year, QDate today, const QLocale& locale);
    QString caption() const;

private:
    void rebuild();
    QWidget* weekStrip();
    QWidget* monthGrid();
    QWidget* yearMap();
    QWidget* yearSwitch();

    Values m_values;
    MotionClock& m_clock;
    std::optional<int> m_shownYear;
    QVBoxLayout* m_column;
};

} // namespace forvale
