#pragma once

#include "tracking/Skill.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace forvale {

// The buttons of the question cards, each drawn as plain text on its own shape with a pointing hand.
class PromptButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Look {
        text, // the text alone, 12 at white 0.72 (the tag card's ignore button)
        quiet, // 12 at white 0.65 (0.9 hovered) on a capsule of white 0 (0.1 hovered), padding 12 × 6 ("No")
        accent, // 12 semibold white on the accent gradient 0.92 to 0.68, brightened by 0.05 hovered, padding 14 × 6
    };

    PromptButton(Look look, const QString& text, QWidget* parent = nullptr);

    Look look() const { return m_look; }
    bool isHovering() const { return m_hovering; }
    // The label's colour and the capsule's fill as drawn now (the fill is clear for the text look).
    QColor labelColor() const;
    QColor capsuleFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QSizeF padding() const;

    Look m_look;
    bool m_hovering = false;
};

// One skill of the tag card: a 7-wide dot in its colour and its name (11 medium, white 0.9, one line) on the kit's
// glass capsule, 10 × 5 padding; the whole capsule takes the click. No hover look, no selected state.
class TagChip final : public QPushButton {
    Q_OBJECT
public:
    explicit TagChip(const Skill& skill, QWidget* parent = nullptr);

    const Skill& skill() const { return m_skill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Skill m_skill;
};

// The tag card's skills, one chip each in the given order, wrapped by `FlowLayout` with spacing 6. A click on a
// chip calls `onPick` with its skill's id.
class TagChipFlow final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal spacing = 6;

    TagChipFlow(
        const QList<Skill>& skills, std::function<void(const QString& skillId)> onPick, QWidget* parent = nullptr);

    const QList<TagChip*>& chips() const { return m_chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QSizeF> chipSizes() const;

    QList<TagChip*> m_chips;
    std::function<void(const QString&)> m_onPick;
};

} // namespace forvale
