/*
 * Builds the start-rhythm chart: twelve two-hour buckets, each a glass bar or a flat stub over a
 * short hour label. The constructor scales every bar against the largest count through scaleOf and
 * barHeight, lays bars and labels in two rows of equal stretch, and lets only real bars grow in on
 * the shared motion clock. The static helpers are pure, so the sizing and the labels can be
 * checked without building the widget.
 */
#include "wrapped/StartRhythmChart.h"

#include "kit/DarkUI.h"
#include "kit/GlassBarFill.h"
#include "kit/ElidedLabel.h"
#include "kit/Overhang.h"
#include "kit/Shapes.h"
#include "kit/Surfaces.h"
#include "kit/Entrance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace forvale {

namespace {

// The grey rounded slab that stands in for an empty bucket's bar; it has no shadow, so it sits in
// its column as a plain widget.
class Stub final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 4.5), DarkUI::white(0.07));
    }
};

} // namespace

// The largest count, never below 1, so an empty list or one of all zeros still divides safely in
// barHeight. Counts past the twelfth still raise the scale even though no bar shows them.
int StartRhythmChart::scaleOf(const QList<int>& counts)
{
    const int largest = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
    return std::max(largest, 1);
}

qreal StartRhythmChart::barHeight(int count, int scale)
{
    if (count <= 0)
        return 0;
    // Share of chartHeight, floored at minimumBar: a count of 3 against a scale of 12 gives 42,
    // while 1 against 100 gives 1.68 and is lifted to 16.
    return std::max(qreal(count) / std::max(scale, 1) * chartHeight, minimumBar);
}

QString StartRhythmChart::bucketLabel(int bucket)
{
    // Each bucket covers two hours, so bucket 7 is hour 14 and reads "2p"; bucket 0 is midnight,
    // "12a", and bucket 6 is noon, "12p".
    const int hour = 2 * bucket;
    if (hour == 0)
        return QStringLiteral("12a");
    if (hour == 12)
        return QStringLiteral("12p");
    if (hour < 12)
        return QString::number(hour) + QLatin1Char('a');
    return QString::number(hour - 12) + QLatin1Char('p');
}

StartRhythmChart::StartRhythmChart(QList<int> counts, QColor accent, MotionClock& clock, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startRhythmChart"));
    setAccessibleName(QStringLiteral("Session starts by hour of day"));
    // The bars' shadows take no room: each bar reaches past its place, and the chart past its sides and top.
    const QMargins shadow = glassBarFillShadowReach();
    setOverhang(this, QMargins(shadow.left(), shadow.top(), shadow.right(), 0));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    auto* barsRow = new QHBoxLayout;
    barsRow->setSpacing(8);
    // Keeps the bars row at least chartHeight tall, so short bars share one baseline height
    // whatever the counts are.
    barsRow->addStrut(int(chartHeight));
    auto* labelsRow = new QHBoxLayout;
    labelsRow->setSpacing(8);
    const int scale = scaleOf(counts);
    // Always twelve columns: a list shorter than twelve counts leaves the rest as empty buckets,
    // and extra entries are never drawn.
    for (int i = 0; i < 12; ++i) {
        const int count = i < counts.size() ? counts.at(i) : 0;
        // A column of layouts that stands its bar on the baseline; a widget there would cut the bar's shadow.
        auto* barColumn = new QVBoxLayout;
        barColumn->setSpacing(0);
        barColumn->addStretch(1);
        QWidget* bar = nullptr;
        if (count > 0) {
            bar = new GlassBarFill(accent, 8);
            setOverhang(bar, shadow);
            // The fixed height is the rounded bar height plus the shadow's top and bottom reach,
            // matching the overhang just set on the bar.
            bar->setFixedHeight(int(std::round(barHeight(count, scale))) + shadow.top() + shadow.bottom());
            addOverhanging(barColumn, bar);
        } else {
            bar = new Stub;
            bar->setFixedHeight(int(std::round(stubHeight)));
            barColumn->addWidget(bar);
        }
        bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->setObjectName(count > 0 ? QStringLiteral("bar") : QStringLiteral("stub"));
        m_bars.append(bar);
        barsRow->addLayout(barColumn, 1);
        if (count > 0)
            growIn(bar, i, GrowAxis::vertical, 0.3, clock);
        auto* label = new ElidedLabel(bucketLabel(i));
        label->setObjectName(QStringLiteral("hourLabel"));
        label->setFont(DarkUI::font(9, QFont::Medium));
        // Labels under real bars are brighter than those under stubs, so the empty hours recede.
        label->setColor(DarkUI::white(count >= 1 ? 0.60 : 0.40));
        label->setTabularDigits(true);
        label->setAlignment(Qt::AlignHCenter);
        labelsRow->addWidget(label, 1);
    }
    column->addLayout(barsRow);
    column->addLayout(labelsRow);
}

} // namespace forvale
