/*
 * Drives keyboard focus for the welcome view. A focus ring follows whichever control inside the
 * view holds the keyboard, and each step column's Tab order is worked out on demand from where its
 * controls sit on screen. The constructor subscribes to the application-wide focus signal, so
 * every focus change inside the view retargets the ring and scrolls the control into its nearest
 * scroll area. tabOrder filters and orders the controls, moveFocus walks that list with
 * wrap-around, and shapeOf gives the ring an outline for each kind of control.
 */
#include "onboarding/WelcomeKeyboard.h"

#include "kit/FocusRing.h"
#include "kit/Shapes.h"
#include "onboarding/WelcomeChrome.h"
#include "onboarding/WelcomeModes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace forvale {

namespace {

// How far apart, from the middle of a row's first control, the controls of one row may sit.
constexpr qreal rowTolerance = 8;
// Room kept around a control scrolled into view, so its ring shows whole.
constexpr int scrollMargin = 8;

// Only buttons, line edits and mode chips count, and only while they take Tab focus, are enabled
// and would be visible within the column, so a hidden or disabled control is never a stop.
bool isControl(const QWidget& widget, const QWidget& column)
{
    const bool kind = qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget)
        || qobject_cast<const WelcomeModeChip*>(&widget);
    return kind && (widget.focusPolicy() & Qt::TabFocus) && widget.isEnabled() && widget.isVisibleTo(&column);
}

// The skip control is found by its object name alone; under any other name it would be ordered
// with the ordinary row controls.
bool isSkip(const QWidget& widget)
{
    return widget.objectName() == QLatin1String("skipButton");
}

} // namespace

WelcomeKeyboard::WelcomeKeyboard(QWidget& view)
    : QObject(&view)
    , m_view(view)
    , m_ring(new FocusRing(&view, [](const QWidget& control, qreal grow) { return shapeOf(control, grow); }))
{
    // The window holds the keyboard while no control does; a click on what takes no keyboard gives it back there.
    m_view.setFocusPolicy(Qt::ClickFocus);
    // Focus changes anywhere in the application arrive here; focusChanged drops those outside the
    // view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

// Each outline is the control's rectangle grown by `grow` on every side, and the radii grow by the
// same amount, so the ring runs parallel to the control's own corners.
QPainterPath WelcomeKeyboard::shapeOf(const QWidget& control, qreal grow)
{
    const QRectF bounds = QRectF(control.rect()).adjusted(-grow, -grow, grow, grow);
    QPainterPath path;
    if (qobject_cast<const WelcomePrimaryButton*>(&control)) {
        path.addRoundedRect(
            bounds, WelcomePrimaryButton::cornerRadius + grow, WelcomePrimaryButton::cornerRadius + grow);
        return path;
    }
    if (qobject_cast<const WelcomeSwatch*>(&control)) {
        path.addEllipse(bounds);
        return path;
    }
    if (qobject_cast<const WelcomeModeChip*>(&control) || qobject_cast<const WelcomeAddModeChip*>(&control)
        || qobject_cast<const WelcomeAddButton*>(&control) || qobject_cast<const WelcomeQuietButton*>(&control))
        return capsule(bounds);
    // Any other control gets a rectangle 2 larger on each side with radius 5 plus grow; a grow of
    // 3 gives a radius of 8.
    path.addRoundedRect(bounds.adjusted(-2, -2, 2, 2), 5 + grow, 5 + grow);
    return path;
}

QList<QWidget*> WelcomeKeyboard::tabOrder(QWidget& column)
{
    struct Placed {
        QWidget* control;
        QRectF frame;
    };
    QList<Placed> placed;
    QWidget* skip = nullptr;
    // findChildren reaches nested descendants too, and each frame is mapped into the column, so
    // controls with different parents compare on one plane.
    for (QWidget* widget : column.findChildren<QWidget*>()) {
        if (!isControl(*widget, column))
            continue;
        if (isSkip(*widget)) {
            skip = widget;
            continue;
        }
        placed.append({ widget, QRectF(widget->mapTo(&column, QPoint(0, 0)), QSizeF(widget->size())) });
    }
    // Row by row from the top, left to right in a row.
    std::stable_sort(placed.begin(), placed.end(),
        [](const Placed& a, const Placed& b) { return a.frame.center().y() < b.frame.center().y(); });
    QList<QWidget*> order;
    // Rows are measured from the first control of each run, not from the previous one. With
    // centres at 10, 15 and 20, the 10 and the 15 share a row (15 - 10 is within 8), and the 20
    // starts a new row because 20 - 10 = 10.
    for (qsizetype first = 0; first < placed.size();) {
        qsizetype end = first + 1;
        while (end < placed.size() && placed[end].frame.center().y() - placed[first].frame.center().y() <= rowTolerance)
            ++end;
        std::stable_sort(placed.begin() + first, placed.begin() + end,
            [](const Placed& a, const Placed& b) { return a.frame.left() < b.frame.left(); });
        for (qsizetype i = first; i < end; ++i)
            order.append(placed[i].control);
        first = end;
    }
    if (skip)
        order.append(skip);
    return order;
}

void WelcomeKeyboard::moveFocus(QWidget& column, bool next)
{
    const QList<QWidget*> order = tabOrder(column);
    if (order.isEmpty()) {
        m_view.setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    // A focus widget outside the list gives -1, so Tab starts at the first control and Shift+Tab
    // at the last. Otherwise the index wraps: with four controls and the first focused, Shift+Tab
    // gives (0 + 3) % 4 = 3, the last.
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : order.size() - 1;
    else
        to = (at + (next ? 1 : order.size() - 1)) % order.size();
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void WelcomeKeyboard::focusChanged(QWidget* now)
{
    if (!now || !m_view.isAncestorOf(now)) {
        m_ring->setTarget(nullptr);
        return;
    }
    // The window itself is no control, and a field shows that it has the keyboard in its own well.
    m_ring->setTarget(now == &m_view || qobject_cast<QLineEdit*>(now) ? nullptr : now);
    // Only the nearest enclosing scroll area scrolls. The 8 of margin keeps the ring drawn around
    // the control inside the visible part.
    for (QWidget* widget = now->parentWidget(); widget && widget != &m_view; widget = widget->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            scroll->ensureWidgetVisible(now, scrollMargin, scrollMargin);
            break;
        }
    }
    // Refreshed after the scroll, so the ring is placed where the control ended up.
    m_ring->refresh();
}

} // namespace forvale
