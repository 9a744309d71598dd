#include "wrapped/CountUpHeroNumber.h"

#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Easing.h"
#include "kit/MotionClock.h"
#include "kit/WrappedFonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

constexpr qreal unitSpacing = 7;

QFont unitFont(qreal size)
{
    return DarkUI::font(size * 0.3, QFont::DemiBold);
}

} // namespace

QSizeF heroNumberSize(const StatValue& figure, qreal size)
{
    const QFontMetricsF value(WrappedFonts::hero(size));
    const QFontMetricsF unit(unitFont(size));
    qreal width = value.horizontalAdvance(figure.value);
    if (!figure.unit.isEmpty())
        width += unitSpacing + unit.horizontalAdvance(figure.unit);
    const qreal ascent = std::max(value.ascent(), unit.ascent());
    const qreal descent = std::max(value.descent(), unit.descent());
    return QSizeF(std::ceil(width), std::ceil(ascent + descent));
}

HeroNumberDrawing layOutHeroNumber(
    const QRectF& rect, const StatValue& figure, qreal size, const std::optional<QColor>& tint)
{
    const QFont valueFont = WrappedFonts::hero(size);
    const QFontMetricsF value(valueFont);
    const QFontMetricsF unit(unitFont(size));
    const qreal ascent = std::max(value.ascent(), unit.ascent());
    const qreal height = ascent + std::max(value.descent(), unit.descent());
    const qreal baseline = rect.top() + (rect.height() - height) / 2 + ascent;

    HeroNumberDrawing drawing;
    drawing.value.addText(QPointF(rect.left(), baseline), valueFont, figure.value);
    if (tint) {
        const QRectF bounds = drawing.value.boundingRect();
        QLinearGradient fill(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
        fill.setColorAt(0, QColor(Qt::white));
        fill.setColorAt(1, glassLightened(*tint, 0.4));
        drawing.fill = QBrush(fill);
    } else {
        drawing.fill = QBrush(Qt::white);
    }
    if (!figure.unit.isEmpty()) {
        drawing.unitFont = unitFont(size);
        drawing.unit.setTextFormat(Qt::PlainText);
        drawing.unit.setText(figure.unit);
        drawing.unit.prepare(QTransform(), drawing.unitFont);
        drawing.unitAt
            = QPointF(rect.left() + value.horizontalAdvance(figure.value) + unitSpacing, baseline - unit.ascent());
    }
    return drawing;
}

void drawHeroNumber(QPainter& painter, const HeroNumberDrawing& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(drawing.value, drawing.fill);
    if (!drawing.unit.text().isEmpty()) {
        painter.setFont(drawing.unitFont);
        painter.setPen(DarkUI::white(0.6));
        painter.drawStaticText(drawing.unitAt, drawing.unit);
    }
    painter.restore();
}

void paintHeroNumber(
    QPainter& painter, const QRectF& rect, const StatValue& figure, qreal size, const std::optional<QColor>& tint)
{
    drawHeroNumber(painter, layOutHeroNumber(rect, figure, size, tint));
}

CountUpHeroNumber::CountUpHeroNumber(
    double hours, qreal size, std::optional<QColor> tint, DurationStyle style, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_hours(hours)
    , m_size(size)
    , m_tint(tint)
    , m_style(style)
    , m_clock(clock)
    , m_frames(clock.createTimer(this, [this] { frame(); }))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(DashFormat::inlineHours(m_hours, m_style));
}

double CountUpHeroNumber::shownHours() const
{
    if (m_done)
        return m_hours;
    if (!m_start)
        return 0;
    const double progress = std::clamp((m_clock.now() - *m_start) / countDuration, 0.0, 1.0);
    return m_hours * easeOutCubic(progress);
}

StatValue CountUpHeroNumber::shownFigure() const
{
    return DashFormat::statValue(shownHours(), m_style);
}

bool CountUpHeroNumber::isCounting() const
{
    return m_frames->isActive();
}

QSize CountUpHeroNumber::sizeHint() const
{
    if (!m_sizeHint)
        m_sizeHint = largestFigureSize();
    return *m_sizeHint;
}

QSize CountUpHeroNumber::largestFigureSize() const
{
    // As large as the widest figure of the count ("93.3 h" on the way to "123 h"), so the layout holds still and
    // nothing is cut while it counts.
    QSizeF largest = heroNumberSize(DashFormat::statValue(m_hours, m_style), m_size);
    if (m_hours > 0) {
        constexpr int samples = 64;
        for (int i = 1; i < samples; ++i) {
            const double shown = m_hours * easeOutCubic(double(i) / samples);
            largest = largest.expandedTo(heroNumberSize(DashFormat::statValue(shown, m_style), m_size));
        }
    }
    return largest.toSize() + QSize(1, 1);
}

void CountUpHeroNumber::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_done)
        return;
    if (m_clock.reduceMotion() || !(m_hours > 0)) {
        m_done = true;
        update();
        return;
    }
    if (!m_start)
        m_start = m_clock.now();
    m_frames->start(MotionClock::frameInterval, true);
}

void CountUpHeroNumber::frame()
{
    if (m_start && m_clock.now() - *m_start >= countDuration) {
        m_done = true;
        m_frames->stop();
    }
    update();
}

void CountUpHeroNumber::paintEvent(QPaintEvent*)
{
    // The widget keeps the room of the widest figure of the count; the figure drawn sits in its middle. Once the
    // count is done the figure no longer changes: the recap's drifting dots repaint boxes of it many times a second,
    // and laying its text out again each time would cost more than all the rest of such a frame.
    const auto layOut = [this] {
        ++m_layoutCount;
        const StatValue figure = shownFigure();
        const qreal width = heroNumberSize(figure, m_size).width();
        return layOutHeroNumber(QRectF((this->width() - width) / 2, 0, width, height()), figure, m_size, m_tint);
    };
    QPainter painter(this);
    if (!m_done) {
        drawHeroNumber(painter, layOut());
        return;
    }
    if (!m_finalDrawing || m_finalDrawing->first != size())
        m_finalDrawing.emplace(size(), layOut());
    drawHeroNumber(painter, m_finalDrawing->second);
}

} // namespace forvale
