#pragma once

#include "notch/NotchChipDelegate.h"
#include "tracking/Skill.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;

namespace forvale {

// How a chip looks with and without the highlight of the current skill. The border and the dot never change.
struct SkillPickChipLook {
    QColor background; // white 0.06, or the skill's colour at 0.18 when highlighted
    qreal sheenTop; // 0.12, or 0.16 when highlighted
    QFont nameFont; // 11 medium, or semibold when highlighted
    QColor nameColor; // white 0.90, or 0.95 when highlighted
};
SkillPickChipLook skillPickChipLook(quint32 hexRGB, bool highlighted);

// A chip: capsule, sheen, hairline border, the 7-point dot (or the play triangle in its place) at x 10 and the name
// at x 23, clipped rather than cut with an ellipsis.
void paintSkillPickChip(QPainter& painter, const QRectF& rect, const Skill& skill, bool highlighted, bool showsPlay);

// One skill of the capsule's chip grid. A click picks the skill at once; a secondary click offers "Rename…",
// "Change color…" and "Delete …" when the capsule allows editing, keeping the capsule expanded while the menu is up.
class SkillPickChipView : public QWidget {
    Q_OBJECT
public:
    // `showsPlayOnHover`: the chip trades its dot for a play triangle under the pointer (the idle prompt's chips,
    // where a pick starts a session).
    SkillPickChipView(const Skill& skill, bool showsPlayOnHover, QWidget* parent = nullptr);

    const Skill& skill() const { return m_skill; }
    bool showsPlayOnHover() const { return m_showsPlayOnHover; }

    void setOnPick(std::function<void(const QString& skillId)> onPick) { m_onPick = std::move(onPick); }
    void setChipDelegate(WeakChipDelegate delegate) { m_delegate = delegate; }

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    SkillPickChipLook currentLook() const { return skillPickChipLook(m_skill.hexRGB(), m_highlighted); }
    // The play triangle stands where the dot was.
    bool isShowingPlay() const { return m_showingPlay; }

    // The edit menu while it is open.
    QMenu* openMenu() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void doRename();
    void doRecolor();
    void doDelete();
    void menuDidClose();

    Skill m_skill;
    bool m_showsPlayOnHover;
    bool m_highlighted = false;
    bool m_showingPlay = false;
    std::function<void(const QString&)> m_onPick;
    WeakChipDelegate m_delegate;
    QPointer<QMenu> m_menu;
};

} // namespace forvale
