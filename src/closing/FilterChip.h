#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

// One capsule of the notes window's filter row: a dot in the tint when `dotted`, then the title, on the kit's chip
// background (tinted while selected, lighter under the pointer). A click anywhere on it runs the action; what the
// action does is the window's. The title is plain text.
class FilterChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal dotDiameter = 6;
    static constexpr qreal spacing = 6;
    static constexpr qreal horizontalPadding = 11;
    static constexpr qreal verticalPadding = 6;

    FilterChip(const QString& title, const QColor& tint, bool dotted, bool selected, std::function<void()> action,
        QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QColor tint() const { return m_tint; }
    bool isDotted() const { return m_dotted; }
    void setDotted(bool dotted);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }

    // What the kit's chip background is asked for: the tint while selected, and the pointer.
    std::optional<QColor> selectedTint() const;
    // The title: white 0.95 while selected, else 0.6, whatever the pointer.
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Kept apart from the button's text, which would read "&" as a shortcut mark.
    QString m_title;
    QColor m_tint;
    bool m_dotted;
    bool m_selected;
    bool m_hovering = false;
    std::function<void()> m_action;
};

} // namespace forvale
