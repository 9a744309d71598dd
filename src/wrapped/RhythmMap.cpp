/*
 * Builds and paints the rhythm page's day-by-day picture. RhythmMap fills its vertical column in
 * rebuild, on construction and on each showYear. The column holds a caption label and then one of
 * three views: a week strip of RhythmTile widgets, a month calendar of tiles and blank squares, or
 * a RhythmYearMap with a row of YearChip buttons when two or more years are active. Every tile,
 * whether a widget or a cell on the year canvas, is drawn by paintRhythmTile, so the views share
 * one look. The year map keeps its own pixmap, which drawPartAhead fills a run of week columns at
 * a time and paintEvent completes before copying it to screen; chip clicks reach showYear through
 * a queued call.
 */
#include "wrapped/RhythmMap.h"

#include "kit/ButtonKeys.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Overhang.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "tracking/DashFormat.h"
#include "tracking/LocaleCalendar.h"
#include "kit/Entrance.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace forvale {

// Draws one of three states: a faint future tile, a slightly brighter empty past tile, or a lit
// tile whose fill opacity is the day's brightness. save/restore undoes the antialiasing hint set
// here, so the caller's painter comes back unchanged.
void paintRhythmTile(QPainter& painter, const QRectF& rect, qreal radius, const GridDay& day, const QColor& accent,
    qreal lineWidth, qreal todayLineWidth, qreal glowRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    // Zero for future days and for days under 1/120 hour (30 seconds); otherwise one of the steps
    // 0.35, 0.55, 0.78 or 1.0.
    const double lit = RhythmShape::brightness(day);
    if (day.isFuture) {
        painter.fillPath(shape, DarkUI::white(0.02));
        strokePath(painter, innerStrokeRoundedRect(rect, radius, lineWidth), DarkUI::white(0.05), lineWidth);
    } else if (lit <= 0) {
        painter.fillPath(shape, DarkUI::white(0.05));
        strokePath(painter, innerStrokeRoundedRect(rect, radius, lineWidth), DarkUI::white(0.09), lineWidth);
    } else {
        const QColor tint = day.color ? colorFromHexRGB(*day.color) : accent;
        // Only the top brightness step of 1.0, reached at two hours or more, passes this test, so
        // only those days glow.
        if (lit >= 0.95)
            paintShadow(painter, shape, withOpacity(tint, 0.5), glowRadius, QPointF(0, 0.5));
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        // Both stops carry the brightness as opacity; at 0.55 the top is the lightened tint at 55%
        // and the bottom is the plain tint at 55%.
        fill.setColorAt(0, withOpacity(glassLightened(tint, 0.25), lit));
        fill.setColorAt(1, withOpacity(tint, lit));
        painter.fillPath(shape, fill);
        // A white sheen fading out by 55% of the height, laid over the fill on every lit tile.
        QLinearGradient highlight(rect.topLeft(), rect.bottomLeft());
        highlight.setColorAt(0, DarkUI::white(0.30));
        highlight.setColorAt(0.55, DarkUI::clear());
        painter.fillPath(shape, highlight);
        // The outline grows with brightness: 0.12 + 0.16 × 0.35 ≈ 0.18 at the lowest step, 0.28 at
        // full.
        strokePath(
            painter, innerStrokeRoundedRect(rect, radius, lineWidth), DarkUI::white(0.12 + 0.16 * lit), lineWidth);
    }
    // Drawn after whichever state was painted above, so today's ring sits on top of the fill and
    // outline.
    if (day.isToday)
        strokePath(painter, innerStrokeRoundedRect(rect, radius, todayLineWidth), DarkUI::white(0.38), todayLineWidth);
    painter.restore();
}

// The widget is the tile size grown by glowReach on every side, so the glow has room; the tooltip
// is worked out once from the day.
RhythmTile::RhythmTile(GridDay day, QColor accent, qreal size, qreal radius, DurationStyle style, QWidget* parent)
    : QWidget(parent)
    , m_day(day)
    , m_accent(accent)
    , m_radius(radius)
{
    setOverhang(this, glowReach());
    setFixedSize(QSize(int(std::ceil(size)), int(std::ceil(size))).grownBy(glowReach()));
    setToolTip(toolTipFor(m_day, style));
}

QMargins RhythmTile::glowReach()
{
    // Uses the same radius and half-point downward offset that paintEvent hands to the glow, so
    // the margins cover exactly what the shadow can reach.
    return shadowOverhang(glowRadius, QPointF(0, 0.5));
}

bool RhythmTile::event(QEvent* event)
{
    // The tip belongs to the tile, not to the glow around it.
    if (event->type() == QEvent::ToolTip && !contentsRect().contains(static_cast<QHelpEvent*>(event)->pos())) {
        // Returning true skips QWidget::event, which would otherwise show the tile's tip for a
        // point in the glow margin.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// Hours are added only for a day that is not in the future and has more than zero hours; otherwise
// the text is the date with its year alone.
QString RhythmTile::toolTipFor(const GridDay& day, DurationStyle style, const QLocale& locale)
{
    QString text = LocaleCalendar::dateWithYear(locale, day.date);
    if (day.hours > 0 && !day.isFuture)
        text += LocaleCalendar::datePartSeparator(locale) + DashFormat::inlineHours(day.hours, style);
    return text;
}

// The tile is painted into the contents rect, and the glow spills into the margins around it.
// SurfaceCache gets the size, the dirty region and the pixel ratio, and calls the lambda to draw.
// The outline is 1 wide, and today's ring is 1.5.
void RhythmTile::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF tile(contentsRect());
    m_surface.draw(
        painter, size(), event->region(), devicePixelRatioF(), [this, tile](QPainter& surface, const QRectF&) {
            paintRhythmTile(surface, tile, m_radius, m_day, m_accent, 1, 1.5, glowRadius);
        });
}

// 324 is the width that is left once the 26 of label room is taken from mapWidth. Example: 53
// columns with July 1 in column 26 gives bands of 26 and 27, so pitch 324/27 = 12, tile 10.08 and
// band height 12 × 7 + 14 = 98.
RhythmYearMap::Layout RhythmYearMap::layoutFor(const RhythmShape::YearWeeks& weeks)
{
    Layout layout;
    const int count = int(weeks.weeks.size());
    // The second band begins at the week column holding July 1; when no July start is recorded,
    // the count is halved.
    layout.split = weeks.monthStarts.contains(7) ? weeks.monthStarts.value(7) : count / 2;
    const int larger = std::max(layout.split, count - layout.split);
    // max(larger, 1) prevents a division by zero when the year has no columns.
    layout.pitch = 324.0 / std::max(larger, 1);
    layout.tile = layout.pitch * 0.84;
    // Seven rows of tiles plus 14 on top for the row of month labels, which paintColumns draws at
    // the band's top.
    layout.bandHeight = layout.pitch * 7 + 14;
    return layout;
}

RhythmYearMap::RhythmYearMap(RhythmShape::YearWeeks weeks, QColor accent, LocaleCalendar calendar, QWidget* parent)
    : QWidget(parent)
    , m_weeks(std::move(weeks))
    , m_accent(accent)
    , m_calendar(std::move(calendar))
    , m_layout(layoutFor(m_weeks))
{
    setFixedSize(sizeHint());
}

QSize RhythmYearMap::sizeHint() const
{
    // Two bands plus the 14 gap between them; with a band height of 98, that is 2 × 98 + 14 = 210.
    return QSize(int(mapWidth), int(std::ceil(2 * m_layout.bandHeight + 14)));
}

// One column costs pitch × band height × ratio² device pixels. Example: pitch 12, band height 98
// and ratio 2 make 4704 per column, so a budget of 20000 adds 4 columns. At least one column is
// added on each call.
bool RhythmYearMap::drawPartAhead(int pixels, qreal devicePixelRatio)
{
    if (isDrawnAhead(devicePixelRatio))
        return true;
    // A null surface or one at another ratio is reset by paintUpTo, so the run then counts from
    // column 0 rather than from the old progress.
    const bool begun = !m_surface.isNull() && m_surface.devicePixelRatio() == devicePixelRatio;
    const qreal column = m_layout.pitch * m_layout.bandHeight * devicePixelRatio * devicePixelRatio;
    const int columns = std::max(1, int(pixels / std::max(column, qreal(1))));
    paintUpTo(std::min(columnCount(), (begun ? m_columnsPainted : 0) + columns), devicePixelRatio);
    return m_whole;
}

// Returns a pixmap only when it is whole and matches both the ratio and the widget's current
// device size. After a resize or a ratio change, this returns null and isDrawnAhead becomes false.
QPixmap RhythmYearMap::readyDrawing(qreal devicePixelRatio) const
{
    if (!m_whole || m_surface.devicePixelRatio() != devicePixelRatio
        || m_surface.size() != (QSizeF(size()) * devicePixelRatio).toSize())
        return {};
    return m_surface;
}

void RhythmYearMap::paintUpTo(int end, qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    // A new size or ratio throws the old surface away and starts over from an empty, transparent
    // surface at column 0.
    if (m_surface.isNull() || m_surface.size() != pixels || m_surface.devicePixelRatio() != devicePixelRatio) {
        m_surface = QPixmap(pixels);
        m_surface.setDevicePixelRatio(devicePixelRatio);
        m_surface.fill(Qt::transparent);
        m_columnsPainted = 0;
        m_whole = false;
    }
    // Columns are never painted twice. With zero columns, end 0 still passes, so the labels are
    // painted and the surface is marked whole.
    if (m_whole || end < m_columnsPainted || (end == m_columnsPainted && end < columnCount()))
        return;
    QPainter surface(&m_surface);
    paintColumns(surface, m_columnsPainted, end);
    m_columnsPainted = end;
    m_whole = end == columnCount();
    // Counts each pass that actually painted, so the count stays the same across calls that return
    // early.
    ++m_paintCount;
}

void RhythmYearMap::paintEvent(QPaintEvent* event)
{
    // What was not drawn ahead is drawn now, whole.
    const qreal ratio = devicePixelRatioF();
    // When the surface is already whole at this ratio and size, paintUpTo returns at once and only
    // the copy below runs.
    paintUpTo(columnCount(), ratio);
    QPainter painter(this);
    for (const QRect& area : event->region().intersected(rect())) {
        // The pixmap is in device pixels; at ratio 2, the dirty area (10, 20, 30×40) reads the
        // source (20, 40, 60×80).
        const QRectF source(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
        painter.drawPixmap(QRectF(area), m_surface, source);
    }
}

// Band 0 holds columns [0, split) and band 1 holds [split, count), offset down by one band plus a
// 14 gap.
void RhythmYearMap::paintColumns(QPainter& painter, int first, int end) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QLocale& locale = m_calendar.locale();
    const qreal pitch = m_layout.pitch;
    const int count = columnCount();
    for (int band = 0; band < 2; ++band) {
        const qreal y0 = band * (m_layout.bandHeight + 14);
        const int bandFirst = band == 0 ? 0 : m_layout.split;
        const int bandEnd = band == 0 ? m_layout.split : count;
        // The band's labels come before its first column (a band without any, at the end).
        if (first <= bandFirst && (bandFirst < end || end == count)) {
            painter.setFont(DarkUI::font(9, QFont::Medium));
            painter.setPen(DarkUI::white(0.45));
            for (auto it = m_weeks.monthStarts.constBegin(); it != m_weeks.monthStarts.constEnd(); ++it) {
                // Months 1 to 6 are labelled in the top band and 7 to 12 in the bottom one.
                if ((band == 0) != (it.key() <= 6))
                    continue;
                // A label starts above its month's first column, counted within the band. Example:
                // with pitch 12, a month starting in the band's column 9 sits at x = 26 + 108 =
                // 134.
                const QPointF at(26 + pitch * (it.value() - bandFirst), y0);
                painter.drawText(QRectF(at, QSizeF(60, 12)), Qt::AlignLeft | Qt::AlignTop,
                    locale.monthName(it.key(), QLocale::ShortFormat));
            }
            // Labels only rows 1, 3 and 5, which are every other row starting at the second. With
            // Monday first (2 when Sunday is 1), they read Tuesday, Thursday and Saturday, each
            // centred at row 1.5 + 2k.
            for (int k = 0; k < 3; ++k) {
                const int weekday = (m_calendar.firstWeekday() + 2 * k) % 7 + 1;
                const qreal centreY = y0 + 14 + pitch * (1.5 + 2 * k);
                // The name is shrunk, or cut short, to fit weekdayLabelWidth, so it stays clear of
                // the tiles at 26.
                const RhythmShape::EdgeLabel label = RhythmShape::edgeLabel(DarkUI::font(8, QFont::Medium),
                    RhythmShape::weekdayName(locale, LocaleCalendar::qtFromWeekday(weekday), QLocale::ShortFormat),
                    weekdayLabelWidth);
                painter.setFont(label.font);
                painter.drawText(QRectF(0, centreY - 6, 26, 12), Qt::AlignLeft | Qt::AlignVCenter, label.text);
            }
        }
        // The requested run is clipped to this band's own column range.
        for (int w = std::max(first, bandFirst); w < std::min(end, bandEnd); ++w) {
            const GridWeek& week = m_weeks.weeks.at(w);
            for (int d = 0; d < week.size(); ++d) {
                // Slots outside the year hold no day and are left empty.
                if (!week.at(d))
                    continue;
                const QRectF tile(26 + pitch * (w - bandFirst), y0 + 14 + pitch * d, m_layout.tile, m_layout.tile);
                // Smaller lines than the widget tiles. With a 10.08 tile, the radius is about 3.0
                // and the glow about 4.5.
                paintRhythmTile(
                    painter, tile, m_layout.tile * 0.3, *week.at(d), m_accent, 0.6, 1, m_layout.tile * 0.45);
            }
        }
    }
}

namespace {

// A capsule button showing a year; the selected chip gets a stronger fill, outline and text.
// yearSwitch names each chip "year-N", and rebuild searches for that name when it gives focus
// back.
class YearChip final : public QAbstractButton {
public:
    YearChip(int year, bool selected, QColor accent, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_selected(selected)
        , m_accent(accent)
    {
        setText(QString::number(year));
        setAccessibleName(QStringLiteral("Show ") + text());
        setCursor(Qt::PointingHandCursor);
        // Takes focus only by Tab, so clicking a chip leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(DarkUI::font(10.5, QFont::DemiBold));
        // The text's advance plus 20 of horizontal padding, and the font height plus 8.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 20)), int(std::ceil(metrics.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect());
        painter.fillPath(capsule(area), withOpacity(m_accent, m_selected ? 0.22 : 0.05));
        strokePath(painter, innerStrokeCapsule(area, 1), withOpacity(m_accent, m_selected ? 0.42 : 0.14), 1);
        painter.setFont(DarkUI::font(10.5, QFont::DemiBold));
        painter.setPen(DarkUI::white(m_selected ? 0.95 : 0.60));
        painter.drawText(area, Qt::AlignCenter, text());
    }
    // Clicks in the corners of the rectangle, outside the rounded capsule, do not count as hits.
    bool hitButton(const QPoint& pos) const override { return capsule(QRectF(rect())).contains(QPointF(pos)); }
    void keyPressEvent(QKeyEvent* event) override
    {
        // When clickOnReturn does not take the key, the usual button key handling runs.
        if (!clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_selected;
    QColor m_accent;
};

} // namespace

// rebuild runs here, so the column is filled before the first show; with no year picked yet,
// year() falls back to the active years.
RhythmMap::RhythmMap(Values values, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_values(std::move(values))
    , m_clock(clock)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("rhythmMap"));
    setOverhang(this, RhythmTile::glowReach());
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    rebuild();
}

int RhythmMap::year() const
{
    return m_shownYear ? *m_shownYear : RhythmShape::shownYear(m_values.activeYears, m_values.today);
}

void RhythmMap::showYear(int shown)
{
    // Any year is accepted, and the whole column is rebuilt even if that year is already shown.
    m_shownYear = shown;
    rebuild();
}

QString RhythmMap::caption(WrappedPeriod period, int year, QDate today, const QLocale& locale)
{
    QString tail = QStringLiteral(", day by day. Brighter is more time.");
    // today shares the week's caption.
    switch (period) {
    case WrappedPeriod::today:
    case WrappedPeriod::week:
        return QStringLiteral("This week") + tail;
    case WrappedPeriod::lastWeek:
        return QStringLiteral("Last week") + tail;
    case WrappedPeriod::month:
        // The standalone month name, isolated by embeddedName, so a right-to-left name keeps its
        // own direction inside the English sentence.
        return RhythmShape::embeddedName(locale.standaloneMonthName(today.month(), QLocale::LongFormat)) + tail;
    case WrappedPeriod::allTime:
        return QString::number(year) + tail;
    }
    // Reached only when the period holds a value outside the listed cases, which leaves the tail
    // alone.
    return tail;
}

QString RhythmMap::caption() const
{
    return caption(m_values.period, year(), m_values.today, m_values.calendar.locale());
}

void RhythmMap::rebuild()
{
    // A year chosen by keyboard: the map holds the keyboard while its chips are made again.
    const QWidget* focused = window()->focusWidget();
    // True when the focused widget is any descendant of the map, such as a chip.
    const bool hadKeyboard = focused && isAncestorOf(focused);
    if (hadKeyboard)
        setFocus(Qt::OtherFocusReason);
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hiding takes the widget out of view at once; deleteLater destroys it only on a later
            // event-loop turn, not within this call.
            widget->hide();
            widget->deleteLater();
        }
        // This deletes the layout item only; its widget goes through deleteLater above.
        delete item;
    }
    QLabel* label = plainLabel(caption(), DarkUI::font(12, QFont::Medium), DarkUI::white(0.65));
    label->setObjectName(QStringLiteral("rhythmCaption"));
    m_column->addWidget(label);
    switch (m_values.period) {
    case WrappedPeriod::today:
    case WrappedPeriod::week:
    case WrappedPeriod::lastWeek:
        addOverhanging(m_column, weekStrip());
        break;
    case WrappedPeriod::month:
        addOverhanging(m_column, monthGrid());
        break;
    case WrappedPeriod::allTime:
        m_column->addWidget(yearMap());
        // The chips appear only when there are at least two active years to switch between.
        if (m_values.activeYears.size() >= 2)
            m_column->addWidget(yearSwitch());
        break;
    }
    if (!hadKeyboard)
        return;
    // Then the chip of the year shown takes it, once the new chips show (the layout shows them on a later turn).
    const QPointer<RhythmMap> self(this);
    // Queued, and guarded by QPointer, in case the map is destroyed before the call runs.
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Nothing happens if the focus has since moved away from the map itself.
            if (!self || self->window()->focusWidget() != self.data())
                return;
            // The new chip, not the one going with the old row.
            const QString name = QStringLiteral("year-") + QString::number(self->year());
            // The old chips with the same name still exist until their deferred deletion, but
            // rebuild hid them, so isVisible leaves only the new one.
            for (QWidget* chip : self->findChildren<QWidget*>(name)) {
                if (chip->isVisible())
                    chip->setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

// One column per day that weekDays returns. Each column gets a stretch of 1, so the days share the
// strip's width.
QWidget* RhythmMap::weekStrip()
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("weekStrip"));
    setOverhang(strip, RhythmTile::glowReach());
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    const QList<GridDay> days = RhythmShape::weekDays(
        m_values.period, m_values.dayHours, m_values.dayColors, m_values.calendar, m_values.today);
    for (int i = 0; i < days.size(); ++i) {
        const GridDay& day = days.at(i);
        // A column of layouts, not a widget, so the tile's glow reaches over its neighbours' gaps uncut.
        auto* cells = new QVBoxLayout;
        cells->setSpacing(6);
        auto* tile = new RhythmTile(day, m_values.accent, 38, 8.5, m_values.style);
        addOverhanging(cells, tile, Qt::AlignHCenter);
        // The tiles come in one after another: the first at 0.2 and each next one 0.05 later, so
        // the seventh comes at 0.5.
        popIn(tile, 0, 0.2 + 0.05 * i, 0.6, m_clock);
        const QString letter = RhythmShape::weekdayName(
            m_values.calendar.locale(), Qt::DayOfWeek(day.date.dayOfWeek()), QLocale::NarrowFormat);
        cells->addWidget(
            plainLabel(letter, DarkUI::font(9.5, QFont::Medium), DarkUI::white(day.isFuture ? 0.30 : 0.55)), 0,
            Qt::AlignHCenter);
        row->addLayout(cells, 1);
    }
    return strip;
}

// Header letters are 28 wide with a spacing of 6, the same as the tiles and blank squares, so each
// letter sits over its column.
QWidget* RhythmMap::monthGrid()
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("monthGrid"));
    grid->setAccessibleName(QStringLiteral("Daily activity this month"));
    setOverhang(grid, RhythmTile::glowReach());
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    for (const QString& letter : RhythmShape::headerLetters(m_values.calendar)) {
        QLabel* label = plainLabel(letter, DarkUI::font(9, QFont::Medium), DarkUI::white(0.45));
        label->setFixedWidth(28);
        label->setAlignment(Qt::AlignHCenter);
        header->addWidget(label);
    }
    rows->addLayout(header);
    const QList<GridWeek> weeks
        = RhythmShape::monthWeeks(m_values.dayHours, m_values.dayColors, m_values.calendar, m_values.today);
    for (int w = 0; w < weeks.size(); ++w) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        for (int d = 0; d < weeks.at(w).size(); ++d) {
            const auto& slot = weeks.at(w).at(d);
            if (!slot) {
                // A square of its own, so the layout's gap follows it as it follows a tile.
                auto* blank = new QWidget;
                blank->setObjectName(QStringLiteral("emptySlot"));
                blank->setFixedSize(28, 28);
                line->addWidget(blank);
                continue;
            }
            auto* tile = new RhythmTile(*slot, m_values.accent, 28, 6.5, m_values.style);
            addOverhanging(line, tile);
            // The delay grows by row and, more slightly, by column; row 2, column 3 starts at 0.18
            // + 0.10 + 0.036 = 0.316.
            popIn(tile, 0, 0.18 + 0.05 * w + 0.012 * d, 0.6, m_clock);
        }
        rows->addLayout(line);
    }
    // The grid is centred between two equal stretches, and this wrapper, not the grid, is what
    // goes into the column.
    auto* centred = new QWidget;
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(grid);
    centring->addStretch(1);
    return centred;
}

QWidget* RhythmMap::yearMap()
{
    // Unlike the strip and the calendar, the year map is added to the column with plain addWidget.
    auto* map = new RhythmYearMap(
        RhythmShape::yearWeeks(year(), m_values.dayHours, m_values.dayColors, m_values.calendar, m_values.today),
        m_values.accent, m_values.calendar);
    map->setObjectName(QStringLiteral("yearMap"));
    map->setAccessibleName(
        QStringLiteral("Daily activity across ") + QString::number(year()) + QStringLiteral(", week by week"));
    // Drawn ahead with its page, its entrance only composes its surface.
    popIn(map, 0, 0.2, 0.9, m_clock)->setReadyDrawing([map](qreal ratio) { return map->readyDrawing(ratio); });
    return map;
}

QWidget* RhythmMap::yearSwitch()
{
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("yearSwitch"));
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    QList<int> years = m_values.activeYears;
    // activeYears lists the newest first; this sorted copy places the chips from oldest to newest,
    // left to right.
    std::sort(years.begin(), years.end());
    const QPointer<RhythmMap> self(this);
    for (const int chipYear : years) {
        // The chip for year() is drawn as selected.
        auto* chip = new YearChip(chipYear, chipYear == year(), m_values.accent);
        // rebuild looks up this name to move focus to the new chip for the year shown.
        chip->setObjectName(QStringLiteral("year-") + QString::number(chipYear));
        // Later: the click is still being delivered to the chip that the rebuild takes away.
        QObject::connect(chip, &QAbstractButton::clicked, this, [self, chipYear] {
            // The map may be gone by the time the click arrives. The queued call then runs
            // showYear on a later turn, after the click has been delivered.
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, chipYear] { self->showYear(chipYear); }, Qt::QueuedConnection);
        });
        row->addWidget(chip);
    }
    // The trailing stretch keeps the chips packed to the left.
    row->addStretch(1);
    return chips;
}

} // namespace forvale
