/*
 * Draws the recap's period picker as a capsule holding one pill button per offered period, and
 * rebuilds every pill whenever the selection changes. A segment only runs its action on a click;
 * the picker hands that period to `onSelect`, and the highlight moves only when the owner calls
 * `setSelection`, because a click alone never changes `m_selection`. `rebuild` adds the new
 * segments first, moves keyboard focus to the new selected one, and then removes the old ones and
 * deletes them later.
 */
#include "wrapped/WrappedPeriodPicker.h"

#include "kit/ButtonKeys.h"
#include "kit/DarkUI.h"
#include "kit/Shapes.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace forvale {

namespace {

// Padding around a segment's title, used only by `sizeHint`; the painted capsule fills the whole
// widget, so these set the pill's size.
constexpr qreal segmentPaddingX = 13;
constexpr qreal segmentPaddingY = 5;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

PeriodSegment::PeriodSegment(const QString& title, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_action(std::move(action))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The selected state is fixed at construction: a new selection builds new segments rather than
    // changing this one.
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may rebuild the picker, and this segment with it.
        const std::function<void()> run = m_action;
        if (run)
            run();
    });
}

QFont PeriodSegment::titleFont() const
{
    // `sizeHint` measures in this same font, so a selected pill is sized for its heavier title.
    return DarkUI::font(11.5, m_selected ? QFont::DemiBold : QFont::Medium);
}

QColor PeriodSegment::titleColor() const
{
    // Selection is checked before hover, so a selected pill under the pointer keeps 0.98.
    if (m_selected)
        return DarkUI::white(0.98);
    return DarkUI::white(m_hovering ? 0.85 : 0.62);
}

QSize PeriodSegment::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Example: a title 60 wide in a font 14 high gives 86 × 24 (ceil of 60 + 26 and 14 + 10).
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * segmentPaddingX)),
        int(std::ceil(metrics.height() + 2 * segmentPaddingY)));
}

void PeriodSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect());
    // Selected pills get a vertical accent gradient, hovered unselected ones a faint white fill,
    // and the rest no background; the title is drawn over it in every case.
    if (m_selected) {
        QLinearGradient fill(pill.topLeft(), pill.bottomLeft());
        fill.setColorAt(0, withAlpha(DarkUI::accent(), 0.92));
        fill.setColorAt(1, withAlpha(DarkUI::accent(), 0.68));
        painter.fillPath(capsule(pill), fill);
    } else if (m_hovering) {
        painter.fillPath(capsule(pill), DarkUI::white(0.07));
    }
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(pill, Qt::AlignCenter, text());
}

void PeriodSegment::enterEvent(QEnterEvent* event)
{
    // The flag feeds both the background and `titleColor`, so it repaints before the base handler
    // runs.
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PeriodSegment::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool PeriodSegment::hitButton(const QPoint& pos) const
{
    // Presses in the rect's corners outside the capsule do not count as clicks.
    return capsule(QRectF(rect())).contains(QPointF(pos));
}

WrappedPeriodPicker::WrappedPeriodPicker(std::function<void(WrappedPeriod)> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
    , m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("periodPicker"));
    // The margins of 3 inset the segments inside the picker's own capsule; the fixed size policy
    // keeps the picker at the size `rebuild` gives it through `adjustSize`.
    m_row->setContentsMargins(3, 3, 3, 3);
    m_row->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The first build shows the default selection, week, until the owner calls `setSelection`.
    rebuild();
}

QList<WrappedPeriod> WrappedPeriodPicker::offeredPeriods(WrappedPeriod selection)
{
    QList<WrappedPeriod> periods = WrappedPeriod::pickerCases();
    // Last week gets a pill only while it is selected, so it disappears on the next rebuild after
    // another period is chosen.
    if (selection == WrappedPeriod::lastWeek)
        periods.prepend(WrappedPeriod::lastWeek);
    return periods;
}

void WrappedPeriodPicker::setSelection(WrappedPeriod period)
{
    // An unchanged period returns early, so the pills and the focus are left alone.
    if (period == m_selection)
        return;
    m_selection = period;
    rebuild();
}

void WrappedPeriodPicker::rebuild()
{
    // The keyboard on a segment stays on the picker: on the new segment of the period chosen.
    const QWidget* focused = window()->focusWidget();
    // Read before any old segment is hidden, since hiding a focused segment would move the focus
    // away first.
    const bool hadKeyboard = focused && isAncestorOf(focused);
    const QList<PeriodSegment*> old = m_segments;
    m_segments.clear();
    // The segments' actions hold a guarded pointer, so a click delivered after the picker is gone
    // does nothing.
    const QPointer<WrappedPeriodPicker> self(this);
    for (const WrappedPeriod period : offeredPeriods(m_selection)) {
        auto* segment = new PeriodSegment(period.pickerLabel(), period == m_selection, [self, period] {
            if (self && self->m_onSelect)
                self->m_onSelect(period);
        });
        // Names are "segment-" plus the period's id, one per offered period.
        segment->setObjectName(QStringLiteral("segment-") + period.id());
        m_row->addWidget(segment);
        m_segments.append(segment);
        if (hadKeyboard && period == m_selection) {
            // Shown now, not with the layout's next pass: a hidden widget cannot take the keyboard.
            segment->show();
            segment->setFocus(Qt::OtherFocusReason);
        }
    }
    for (PeriodSegment* segment : old) {
        m_row->removeWidget(segment);
        // Later: the click that asked for this rebuild is still being delivered to the segment.
        segment->hide();
        segment->deleteLater();
    }
    // Resizes the fixed-size picker to the new number of segments, and makes the parent layout
    // read the new hint.
    adjustSize();
    updateGeometry();
}

void WrappedPeriodPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    // The picker's own capsule: a faint fill with a 1-wide hairline stroked inside it.
    painter.fillPath(capsule(area), DarkUI::white(0.06));
    strokePath(painter, innerStrokeCapsule(area, 1), DarkUI::hairline(), 1);
}

void PeriodSegment::keyPressEvent(QKeyEvent* event)
{
    // Keys that `clickOnReturn` leaves unhandled go to the base button.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace forvale
