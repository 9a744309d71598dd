#pragma once

#include "tracking/DurationStyle.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace forvale {

// What one tile of the dashboard's top row shows. The dashboard computes every field; `style` is the duration
// style read when the tile is built, so a changed style shows at the next refresh.
struct StatBlockState {
    QString title; // shown in capitals, spoken as given
    double hours = 0; // above 0: the figures; otherwise the invitation
    QString context; // the line under the bar
    double fraction = 0; // progress toward the target, unclamped: 1 or more is complete
    QColor accent; // the bar's fill
    QString invitation; // shown in place of the figures while there are no hours
    DurationStyle style;

    bool showsFigures() const { return hours > 0; }
    friend bool operator==(const StatBlockState&, const StatBlockState&) = default;
};

// Where the parts of a tile go inside its content rectangle (the tile less the card's padding).
struct StatBlockLayout {
    QRectF title;
    QRectF value; // the value and its unit, on the value's baseline
    qreal baseline = 0;
    // The value and the unit as drawn: at full size where they fit the width, else both shrunk by `figureScale` until
    // they do (the row keeps its height), so that a long figure stays whole with its unit.
    QRectF valueText;
    QRectF unitText;
    qreal figureScale = 1;
    QRectF bar;
    QRectF context;
    QRectF invitation;
    qreal height = 0; // of the content
};

inline constexpr qreal statBlockSpacing = 6;
inline constexpr qreal statBarHeight = 4;
inline constexpr qreal statBarMinimumFill = 4;
inline constexpr qreal statInvitationMinimumHeight = 56;

StatBlockLayout statBlockLayout(const StatBlockState& state, qreal contentWidth);
// The tile's whole height (the card's padding included) at a width.
qreal statBlockHeight(const StatBlockState& state, qreal width);
// The fill's width on a track `trackWidth` wide: none at a fraction of 0 or below, the whole track from 1 on,
// otherwise the fraction of it but never under 4.
qreal statBarFillWidth(double fraction, qreal trackWidth);
// The context line as drawn `width` wide: whole where it fits, else its words before the figure give way first
// ("n… 100 h"), so a narrow tile still reads the number.
QString statContextShown(const QString& context, qreal width);
// "Today, 1.5 h, of 2 h goal" with figures, "Today, 2 h goal · a session starts the bar" without: the title as
// given, never in capitals.
QString statBlockAccessibleLabel(const StatBlockState& state);
// The tile: the card background and its content, drawn into `rect`.
void paintStatBlock(QPainter& painter, const QRectF& rect, const StatBlockState& state);

// One tile of the dashboard's top row; it shows only what it is given and has no timer.
class StatBlock : public QWidget {
    Q_OBJECT
public:
    explicit StatBlock(StatBlockState state, QWidget* parent = nullptr);

    const StatBlockState& state() const { return m_state; }
    void setState(StatBlockState state);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatBlockState m_state;
};

} // namespace forvale
