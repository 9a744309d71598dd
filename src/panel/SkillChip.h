#pragma once

#include "panel/PanelButton.h"
#include "tracking/Skill.h"

#include <QRectF>

#include <functional>

class QMenu;
class QPainter;

namespace forvale {

// How a skill chip is drawn: a dot in the skill's colour, the name, and a checkmark badge while selected, on the
// glass chip capsule (tinted with the skill's colour while selected).
void paintSkillChip(
    QPainter& painter, const QRectF& rect, const QString& name, quint32 hexRGB, bool selected, bool hovering);

// One skill of the mode grid. A click picks the skill; the context menu renames, recolours and, when allowed,
// deletes it. The name is drawn as plain text.
class SkillChip : public PanelButton {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 40;

    // `remove` empty: deletion is not offered (the last skill).
    SkillChip(const Skill& skill, bool selected, std::function<void()> action, std::function<void()> edit,
        std::function<void()> remove, QWidget* parent = nullptr);

    // Re-aims the chip at another skill and its callbacks, so the grid can reuse chips as the catalogue changes.
    void setSkill(
        const Skill& skill, std::function<void()> action, std::function<void()> edit, std::function<void()> remove);
    void setSelected(bool selected);

    const Skill& skill() const { return m_skill; }
    bool isSelected() const { return m_selected; }
    bool offersDelete() const { return bool(m_remove); }
    // "Selected" or "Not selected".
    QString accessibleValue() const;

    // The dark context menu as the secondary click shows it: "Rename…", "Change color…" and, when deletion is
    // offered, a divider and "Delete " + the name as the destructive item. Its actions call the chip's callbacks.
    QMenu* createContextMenu(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateAccessibility();

    Skill m_skill;
    bool m_selected;
    std::function<void()> m_action;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
};

} // namespace forvale
