#include "settings/SettingsKeyboard.h"

#include "kit/DarkMenuPicker.h"
#include "kit/DarkUI.h"
#include "settings/AccentSlider.h"
#include "settings/PlainButton.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

namespace forvale {

namespace {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Keys that open a menu picker's menu, besides Space: Return and Enter as for every button here, and the arrows
// and Alt+Down (F4) of a pop-up menu button.
bool opensMenu(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_F4:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Down:
        return modifiers == Qt::NoModifier || modifiers == Qt::AltModifier;
    default:
        return false;
    }
}

} // namespace

SettingsFocusRing::SettingsFocusRing(QWidget* content)
    : FocusRing(content, [](const QWidget& control, qreal grow) { return shapeOf(control, grow); })
{
}

QPainterPath SettingsFocusRing::shapeOf(const QWidget& control, qreal grow)
{
    const QRectF bounds(control.rect());
    if (const auto* slider = qobject_cast<const AccentSlider*>(&control)) {
        const QRectF knob = accentSliderKnob(bounds, slider->position()).adjusted(-grow, -grow, grow, grow);
        QPainterPath path;
        path.addEllipse(knob);
        return path;
    }
    if (const auto* plain = qobject_cast<const PlainButton*>(&control)) {
        if (!plain->symbolName().isEmpty())
            return roundedRect(bounds.adjusted(-grow, -grow, grow, grow), 6 + grow);
    }
    return FocusRing::kitShape(control, grow);
}

SettingsKeyboard::SettingsKeyboard(QWidget& view, QScrollArea& scrollArea, QWidget& content)
    : QObject(&view)
    , m_view(view)
    , m_scrollArea(scrollArea)
    , m_content(content)
    , m_ring(new SettingsFocusRing(&content))
{
    // The window holds the keyboard while no control does: the first Tab reaches the first control, and a click
    // on anything that does not take the keyboard gives it back to the window.
    m_view.setFocusPolicy(Qt::ClickFocus);
    m_scrollArea.setFocusPolicy(Qt::NoFocus);
    m_scrollArea.viewport()->setFocusPolicy(Qt::NoFocus);
    for (QWidget* control : m_content.findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(control))
            control->setFocusPolicy(Qt::TabFocus);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

bool SettingsKeyboard::isInColumn(const QWidget* widget) const
{
    return widget && m_content.isAncestorOf(widget);
}

void SettingsKeyboard::focusChanged(QWidget* now)
{
    if (!isInColumn(now)) {
        follow(nullptr);
        return;
    }
    // Buttons added later (the applications' rows) take the keyboard by Tab only, as the first ones do.
    if (qobject_cast<QAbstractButton*>(now) && now->focusPolicy() != Qt::TabFocus)
        now->setFocusPolicy(Qt::TabFocus);
    follow(now);
    bringIntoView(now);
    // A control that has just come out (the erase confirmation) is placed by its layout a turn later.
    const QPointer<QWidget> target(now);
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (target && target == m_ring->target())
                bringIntoView(target);
        },
        Qt::QueuedConnection);
}

void SettingsKeyboard::follow(QWidget* target)
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    if (auto* slider = qobject_cast<QAbstractSlider*>(m_ring->target()))
        disconnect(slider, nullptr, m_ring, nullptr);
    m_ring->setTarget(target);
    if (!target)
        return;
    target->installEventFilter(this);
    m_watched.append(target);
    if (auto* slider = qobject_cast<QAbstractSlider*>(target))
        connect(slider, &QAbstractSlider::valueChanged, m_ring, &SettingsFocusRing::refresh);
}

void SettingsKeyboard::bringIntoView(QWidget* control)
{
    const int margin = scrollMargin;
    m_scrollArea.ensureWidgetVisible(control, margin, margin);
    m_ring->refresh();
}

bool SettingsKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Only the control with the keyboard hears keys here.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* control = qobject_cast<QWidget*>(watched);
        if (control != m_ring->target())
            break;
        // A key reaches a control scrolled out of sight: it comes into view before it acts.
        bringIntoView(control);
        if (auto* picker = qobject_cast<DarkMenuPicker*>(control); picker && opensMenu(*key)) {
            if (!key->isAutoRepeat())
                picker->showMenu();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace forvale
