#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <utility>

#include "kit/DarkUI.h"

class QGraphicsDropShadowEffect;
class QPainter;
class QVariantAnimation;

namespace forvale {

struct DarkFieldWellLook {
    QColor fill; // black 0.28 focused, 0.20 not
    QColor ring; // accent at 0.92 focused, white 0.13 not
    qreal ringWidth; // 1.5 focused, 1 not
    QColor glow; // the kit's accent at 0.16 focused (whatever the ring's accent), clear not
};

inline constexpr qreal darkFieldWellCornerRadius = 10;
inline constexpr qreal darkFieldWellGlowRadius = 8;
inline constexpr qreal darkFieldWellDefaultMinHeight = 36;

DarkFieldWellLook darkFieldWellLook(bool focused, const QColor& accent = DarkUI::accent());
// Between the two looks, 0 unfocused to 1 focused, as the focus change animates.
DarkFieldWellLook darkFieldWellLook(qreal focusProgress, const QColor& accent);
// The well: glow (when asked), fill and the focus ring inside its edge.
void paintDarkFieldWell(QPainter& painter, const QRectF& rect, const DarkFieldWellLook& look, bool withGlow = true);
// The field's text: 13 regular, white 0.96.
QFont darkFieldFont();

// The dark rounded well around a text field (QLineEdit, QTextEdit or QPlainTextEdit): it takes the field as its child
// with the field's bezel removed, pads it 11 by 8, keeps at least `minHeight` and shows the focus ring in `accent`.
// It follows the field's keyboard focus; `setFocused` sets the state directly. The glow spreads outside the well.
class DarkFieldWell : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusAnimationMs = 140;
    // The ease-out curve focus changes animate with.
    static QEasingCurve focusEasing();

    explicit DarkFieldWell(QWidget* field, qreal minHeight = darkFieldWellDefaultMinHeight,
        const QColor& accent = DarkUI::accent(), QWidget* parent = nullptr);

    QWidget* field() const { return m_field; }
    qreal minHeight() const { return m_minHeight; }
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);

    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);
    // 0 unfocused to 1 focused; moves over `focusAnimationMs` after a change.
    qreal focusProgress() const { return m_progress; }
    DarkFieldWellLook currentLook() const;
    // Looks of its own in place of the kit's, unfocused and focused (the skill popover's field has its own).
    void setLooks(const DarkFieldWellLook& unfocused, const DarkFieldWellLook& focused);
    QVariantAnimation* focusAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setProgress(qreal progress);
    void fitLineHeight();

    QPointer<QWidget> m_field;
    qreal m_minHeight;
    QColor m_accent;
    bool m_focused = false;
    qreal m_progress = 0;
    QVariantAnimation* m_animation;
    QGraphicsDropShadowEffect* m_glow;
    std::optional<std::pair<DarkFieldWellLook, DarkFieldWellLook>> m_looks;
};

} // namespace forvale
