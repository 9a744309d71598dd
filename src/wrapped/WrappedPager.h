#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace forvale {

// A round chevron button of the pager: dim and doing nothing while unavailable (at the first or last page), brighter
// with a lighter circle under the pointer. One that goes dim with the keyboard on it keeps the keyboard, still
// doing nothing, until the keyboard moves on; then it is disabled, and Tab passes it by. Handed on at once, the
// keyboard went to the other chevron, and a user paging by Space went back a page. Screen readers hear a dim chevron
// is unavailable, with no press, whether or not it still holds the keyboard.
class PagerChevron : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int diameter = 26;

    PagerChevron(QString systemName, bool available, std::function<void()> action, QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    bool isAvailable() const { return m_available; }
    void setAvailable(bool available);
    bool isHovering() const { return m_hovering; }
    QColor symbolColor() const;
    QColor circleColor() const;

    QSize sizeHint() const override { return QSize(diameter, diameter); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_systemName;
    bool m_available = false;
    bool m_hovering = false;
    std::function<void()> m_action;
};

// The row under the recap's pages: the previous chevron, one dot per page (the current one bright), the next
// chevron. The dots only show the position; the chevrons hand a step of -1 or +1 to `onTurn`.
class WrappedPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;
    static constexpr qreal dotSize = 6;
    static constexpr qreal dotSpacing = 6;

    explicit WrappedPager(std::function<void(int step)> onTurn, QWidget* parent = nullptr);

    void setPosition(int count, int index);
    int count() const { return m_count; }
    int index() const { return m_index; }
    PagerChevron* previous() const { return m_previous; }
    PagerChevron* next() const { return m_next; }
    // The dots' frames, in page order.
    QList<QRectF> dotFrames() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(int)> m_onTurn;
    PagerChevron* m_previous;
    PagerChevron* m_next;
    int m_count = 0;
    int m_index = 0;
};

} // namespace forvale
