#pragma once

#include "recap/WrappedPeriod.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace forvale {

// One pill of the period picker: its title, violet when selected, brighter under the pointer otherwise; the whole
// pill takes the click.
class PeriodSegment : public QAbstractButton {
    Q_OBJECT
public:
    PeriodSegment(const QString& title, bool selected, std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    QColor titleColor() const;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QFont titleFont() const;

    bool m_selected;
    bool m_hovering = false;
    std::function<void()> m_action;
};

// The capsule of period segments above the recap: today, this week, this month and all time, with last week in
// front of them only while it is the period shown. Choosing a segment hands its period to `onSelect`; the owner
// decides and gives the picker its selection back.
class WrappedPeriodPicker : public QWidget {
    Q_OBJECT
public:
    explicit WrappedPeriodPicker(std::function<void(WrappedPeriod)> onSelect, QWidget* parent = nullptr);

    // The periods offered while `selection` is shown.
    static QList<WrappedPeriod> offeredPeriods(WrappedPeriod selection);

    WrappedPeriod selection() const { return m_selection; }
    void setSelection(WrappedPeriod period);
    const QList<PeriodSegment*>& segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::function<void(WrappedPeriod)> m_onSelect;
    WrappedPeriod m_selection = WrappedPeriod::week;
    QHBoxLayout* m_row;
    QList<PeriodSegment*> m_segments;
};

} // namespace forvale
