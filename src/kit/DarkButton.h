#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace forvale {

// The three button looks: the accent-filled primary action, the quiet glass secondary actions and the rose
// destructive action.
enum class DarkButtonStyle { Primary, Secondary, Danger };

struct DarkButtonLook {
    QFont font;
    QColor labelColor;
    QColor fill;
    std::optional<QColor> border; // an inner stroke, 1 wide
    qreal horizontalPadding = 0;
    qreal verticalPadding = 0;
};

inline constexpr qreal darkButtonCornerRadius = 9;

// Draws a button in `look`: the rounded fill, the inner stroke where the look has one, and the label centred on one
// line, cut with an ellipsis within `textInset` of either side.
void paintButtonLook(QPainter& painter, const QRectF& rect, const DarkButtonLook& look, const QString& label,
    qreal cornerRadius, qreal textInset);

// The look of a button in a state. There is no hover look; a disabled button looks the same pressed or not.
DarkButtonLook darkButtonLook(DarkButtonStyle style, bool enabled, bool pressed);
// The label's width plus the horizontal padding by one line of the label plus the vertical padding.
QSizeF darkButtonSize(DarkButtonStyle style, const QString& label);
void paintDarkButton(
    QPainter& painter, const QRectF& rect, DarkButtonStyle style, const QString& label, bool enabled, bool pressed);

// A push button drawn in one of the looks; clicks count anywhere on its rounded shape.
class DarkButton : public QPushButton {
    Q_OBJECT
public:
    explicit DarkButton(DarkButtonStyle style, const QString& text = {}, QWidget* parent = nullptr);

    DarkButtonStyle buttonStyle() const { return m_style; }
    DarkButtonLook currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    DarkButtonStyle m_style;
};

} // namespace forvale
