#pragma once

#include <QList>
#include <QObject>
#include <QPainterPath>

class QWidget;

namespace forvale {

class FocusRing;

// The welcome by keyboard, the way Settings takes it. The control with the keyboard shows a ring once the keyboard is
// in use (a key pressed in the window; a click hides it again). Tab walks the current step's own controls as they
// read, row by row from the top and left to right in a row (a mode is one stop: its remove button is the pointer's),
// and only then "skip the welcome": nothing that ends the welcome comes before the step's own controls. Buttons take
// the keyboard by Tab only; a click elsewhere gives it back to the window, which holds it while no control does.
class WelcomeKeyboard final : public QObject {
    Q_OBJECT
public:
    explicit WelcomeKeyboard(QWidget& view);

    FocusRing* ring() const { return m_ring; }
    // The controls of a step's column in the order Tab walks them.
    static QList<QWidget*> tabOrder(QWidget& column);
    // Tab (next) or Shift+Tab from the control with the keyboard; from none of the column's, the first or the last.
    void moveFocus(QWidget& column, bool next);
    // A control's outline in its coordinates, as the ring follows it.
    static QPainterPath shapeOf(const QWidget& control, qreal grow);

private:
    void focusChanged(QWidget* now);

    QWidget& m_view;
    FocusRing* m_ring;
};

} // namespace forvale
