/*
 * Draws the hour wall, a grid of dots with one per logged hour and a wedge for the hour under way,
 * and the card that shows it under a count. HourWallState::fromDots trims the history to the
 * newest dots the grid holds, and hourWallPartialFraction gives the share of the current hour.
 * paintHourWall fills the cells row by row with those dots, leaves the rest empty and sweeps the
 * wedge in the first free cell. The card's canvas reads the card's state by reference at every
 * paint, so setState replaces that state in place and refresh redraws it.
 */
#include "dashboard/HourWallCard.h"

#include "dashboard/SectionHeader.h"
#include "kit/Color.h"
#include "kit/DarkUI.h"
#include "kit/Surfaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace forvale {

namespace {

constexpr qreal partialHighlight = 0.3;
constexpr qreal partialClipInset = 0.6;

// The canvas the wall is drawn on; it reads the card's state at every paint.
class HourWallCanvas : public QWidget {
public:
    explicit HourWallCanvas(const HourWallState& state, QWidget* parent)
        : QWidget(parent)
        , m_state(state)
    {
        setFixedHeight(HourWallCard::wallHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintHourWall(painter, QRectF(rect()), m_state);
    }

private:
    // A reference, not a copy: the next paint sees whatever the card's setState stored, without
    // the canvas being told.
    const HourWallState& m_state;
};

} // namespace

HourWallState HourWallState::fromDots(
    const QList<Totals::HourDot>& dots, double partialFraction, const QColor& partialColor)
{
    HourWallState state;
    state.dotCount = dots.size();
    // With capacity C and C + 5 dots, the oldest 5 are dropped, while dotCount keeps the full C +
    // 5 for the count and the label.
    state.newestDots = dots.size() > capacity ? dots.sliced(dots.size() - capacity) : dots;
    state.partialFraction = partialFraction;
    state.partialColor = partialColor;
    return state;
}

double hourWallPartialFraction(qint64 loggedSeconds, qint64 liveSeconds)
{
    // The truncating remainder: a negative logged total (a damaged history) stays below zero and is floored.
    const qint64 seconds = std::max<qint64>(0, loggedSeconds % 3600 + liveSeconds);
    return std::min(0.999, static_cast<double>(seconds) / 3600.0);
}

QString hourWallCountText(qsizetype dotCount)
{
    if (dotCount == 0)
        return QStringLiteral("Your first hour lights the first dot");
    if (dotCount == 1)
        return QStringLiteral("1 hour");
    return QString::number(dotCount) + QStringLiteral(" hours");
}

QString hourWallAccessibleLabel(const HourWallState& state)
{
    // Truncates, so 0.999 reads as 99 percent.
    const auto percent = static_cast<qint64>(state.partialFraction * 100);
    return QStringLiteral("Hour wall, ") + QString::number(state.dotCount)
        + QStringLiteral(" completed hours, current hour ") + QString::number(percent)
        + QStringLiteral(" percent complete");
}

qreal hourWallDotRadius(const QSizeF& size)
{
    const qreal cellWidth = size.width() / HourWallState::columns;
    const qreal cellHeight = size.height() / HourWallState::rows;
    // The diameter is 0.72 of the smaller cell side, which leaves a gap between neighbouring dots.
    return 0.36 * std::min(cellWidth, cellHeight);
}

QPointF hourWallCellCenter(int index, const QSizeF& size)
{
    const qreal cellWidth = size.width() / HourWallState::columns;
    const qreal cellHeight = size.height() / HourWallState::rows;
    // Row-major: index = row × columns + column, each centre in the middle of its cell.
    return { cellWidth * (index % HourWallState::columns + 0.5), cellHeight * (index / HourWallState::columns + 0.5) };
}

void paintHourWall(QPainter& painter, const QRectF& rect, const HourWallState& state)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    const QSizeF size = rect.size();
    const qreal radius = hourWallDotRadius(size);
    // `first` skips the oldest entries when a state holds more dots than cells, so the newest
    // always show.
    const auto filled = static_cast<int>(std::min<qsizetype>(state.newestDots.size(), HourWallState::capacity));
    const qsizetype first = state.newestDots.size() - filled;

    for (int i = 0; i < HourWallState::capacity; ++i) {
        const QPointF center = hourWallCellCenter(i, size);
        if (i < filled)
            GlassDotPainter::drawFilled(
                painter, center, radius, colorFromHexRGB(static_cast<quint32>(state.newestDots.at(first + i).hexRGB)));
        else
            GlassDotPainter::drawEmpty(painter, center, radius);
    }

    // No wedge below 2 % of the hour, nor when every cell is filled.
    if (state.partialFraction > 0.02 && filled < HourWallState::capacity) {
        const QPointF center = hourWallCellCenter(filled, size);
        const QRectF square(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
        // From twelve o'clock, clockwise on screen: Qt's angles turn counter-clockwise, so the sweep is negative.
        QPainterPath wedge;
        wedge.moveTo(center);
        // A fraction of 0.25 sweeps −90 degrees from 90, ending at three o'clock.
        wedge.arcTo(square, 90, -state.partialFraction * 360);
        wedge.closeSubpath();
        QPainterPath clip;
        // The wedge is cut to the dot's circle shrunk by 0.6 on each side, so its straight edges
        // stop inside the round shape.
        clip.addEllipse(square.adjusted(partialClipInset, partialClipInset, -partialClipInset, -partialClipInset));

        // Lighter at the top of the dot, the plain colour at the bottom.
        QLinearGradient gradient(QPointF(center.x(), center.y() - radius), QPointF(center.x(), center.y() + radius));
        gradient.setColorAt(0, glassLightened(state.partialColor, partialHighlight));
        gradient.setColorAt(1, state.partialColor);
        painter.save();
        painter.setClipPath(clip);
        painter.fillPath(wedge, gradient);
        painter.restore();
    }
    painter.restore();
}

HourWallCard::HourWallCard(HourWallState state, QWidget* parent)
    : DashboardCard(parent)
    , m_state(std::move(state))
    , m_count(new QLabel(this))
    , m_wall(new HourWallCanvas(m_state, this))
{
    contentLayout()->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new SectionHeader(QStringLiteral("Hour wall"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(DarkUI::font(12, QFont::Medium));
    QPalette pal = m_count->palette();
    pal.setColor(QPalette::WindowText, DarkUI::white(0.72));
    m_count->setPalette(pal);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);
    contentLayout()->addWidget(m_wall);
    refresh();
}

void HourWallCard::setState(HourWallState state)
{
    // An equal state changes nothing.
    if (state == m_state)
        return;
    // A running session moves the hour's wedge every second, by a tenth of a degree: the card is drawn again when
    // the hour has come another percent (as its label reads; about half a pixel at the dot's rim), not each second.
    const auto percent = [](const HourWallState& shown) { return static_cast<qint64>(shown.partialFraction * 100); };
    HourWallState before = std::exchange(m_state, std::move(state));
    // Copying the new fraction into the old state leaves only the other fields to compare: 0.4512
    // to 0.4515 stays at 45 percent, so with nothing else changed no redraw happens, though the
    // new fraction is kept for the next paint.
    const bool anotherPercent = percent(before) != percent(m_state);
    before.partialFraction = m_state.partialFraction;
    if (anotherPercent || before != m_state)
        refresh();
}

QString HourWallCard::countText() const
{
    return m_count->text();
}

void HourWallCard::refresh()
{
    // The count reads the full dotCount, not just the dots that fit the wall.
    m_count->setText(hourWallCountText(m_state.dotCount));
    // The card is read out as one element: the label carries what the dots and the count show.
    setAccessibleName(hourWallAccessibleLabel(m_state));
    m_wall->update();
}

} // namespace forvale
