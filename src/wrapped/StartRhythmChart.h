#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace forvale {

class MotionClock;

// When sessions start: twelve bars, one per two hours from midnight, as tall as their share of the busiest bucket
// (168 at most, never under 16; a 9-high stub for an empty bucket), over the labels "12a" … "10p".
class StartRhythmChart : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal chartHeight = 168;
    static constexpr qreal minimumBar = 16;
    static constexpr qreal stubHeight = 9;

    StartRhythmChart(QList<int> counts, QColor accent, MotionClock& clock, QWidget* parent = nullptr);

    // The bar's height for a count against the largest count (at least 1); 0 for the stub.
    static qreal barHeight(int count, int scale);
    static int scaleOf(const QList<int>& counts);
    // "12a", "2a", …, "12p", …, "10p".
    static QString bucketLabel(int bucket);
    QList<QWidget*> bars() const { return m_bars; }

private:
    QList<QWidget*> m_bars;
};

} // namespace forvale
