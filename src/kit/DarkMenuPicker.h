#pragma once

#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QMenu;
class QPainter;

namespace forvale {

// The picker's label: the title on one line (cut at its end with an ellipsis when short of room), a gap of at least
// 16 and the up-and-down chevron at the trailing edge, all on the secondary button look.
QSizeF darkMenuPickerSize(const QString& title);
void paintDarkMenuPicker(QPainter& painter, const QRectF& rect, const QString& title, bool enabled, bool pressed);

// A menu button showing the current choice. It holds no selection: choosing an item runs the item's action and the
// caller sets the new title, and names the item of the current choice, which the menu opens on (highlighted, so the
// arrows move from it). Space, Return and the arrows open the menu from the keyboard, as a pop-up button's do.
class DarkMenuPicker : public QPushButton {
    Q_OBJECT
public:
    explicit DarkMenuPicker(const QString& title = {}, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // Adds an item showing `text` as plain text (an ampersand is shown, not taken as a shortcut mark).
    QAction* addItem(const QString& text, std::function<void()> action);
    QMenu* itemMenu() const { return m_menu; }
    // The item of the current choice; none (or an item removed since) highlights nothing.
    void setCurrentItem(QAction* item);
    QAction* currentItem() const { return m_current; }

    // The title as drawn at the current width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Kept apart from the button's text so an ampersand in a name is never taken as a shortcut mark.
    QString m_title;
    QMenu* m_menu;
    QPointer<QAction> m_current;
};

} // namespace forvale
