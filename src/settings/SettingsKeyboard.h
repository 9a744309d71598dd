#pragma once

#include "kit/FocusRing.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace forvale {

// The drawn ring around the control that has the keyboard, in the overlay over the Settings column.
class SettingsFocusRing final : public FocusRing {
    Q_OBJECT
public:
    explicit SettingsFocusRing(QWidget* content);

    // The control's own outline (a switch's track, a slider's knob, a button's rounded body) in its coordinates.
    static QPainterPath shapeOf(const QWidget& control, qreal grow = 0);
};

// Settings by keyboard. The control with the keyboard shows a ring once the keyboard is in use (a key pressed in
// the window; a click hides it again, as desktops do), the column scrolls to the control that takes the keyboard and
// to a control out of sight that a key reaches, and the controls answer the keys of their kind: buttons and switches
// Space and Return, menu pickers also the arrows that open a menu, the slider the arrows, Page Up and Down, Home and
// End. Buttons, switches and pickers take the keyboard by Tab only; a click elsewhere takes it back to the window,
// so a key never acts on a control the user last touched with the pointer and has scrolled away from.
class SettingsKeyboard final : public QObject {
    Q_OBJECT
public:
    // `view` holds the keyboard while no control does; `content` is the scrolled column.
    SettingsKeyboard(QWidget& view, QScrollArea& scrollArea, QWidget& content);

    SettingsFocusRing* ring() const { return m_ring; }
    // Room kept around a control scrolled into view, so its ring shows whole.
    static constexpr int scrollMargin = 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* now);
    void follow(QWidget* target);
    void bringIntoView(QWidget* control);
    bool isInColumn(const QWidget* widget) const;

    QWidget& m_view;
    QScrollArea& m_scrollArea;
    QWidget& m_content;
    SettingsFocusRing* m_ring;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace forvale
