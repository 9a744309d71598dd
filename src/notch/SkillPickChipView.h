#pragma once

#include "tracking/Skill.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QStaticText>
#include <QWidget>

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
// "Change color…" and "Delete …" while editing is allowed. The chip decides nothing about skills: it tells the capsule
// what was asked, and when its menu opens and closes, so the capsule stays expanded while the menu is up.
class SkillPickChipView : public QWidget {
    Q_OBJECT
public:
    // `showsPlayOnHover`: the chip trades its dot for a play triangle under the pointer (the idle prompt's chips,
    // where a pick starts a session).
    SkillPickChipView(const Skill& skill, bool showsPlayOnHover, QWidget* parent = nullptr);

    const Skill& skill() const { return m_skill; }
    bool showsPlayOnHover() const { return m_showsPlayOnHover; }

    // Whether the edit menu is offered (off until allowed).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    SkillPickChipLook currentLook() const { return skillPickChipLook(m_skill.hexRGB(), m_highlighted); }
    // The play triangle stands where the dot was.
    bool isShowingPlay() const { return m_showingPlay; }

    // The edit menu while it is open.
    QMenu* openMenu() const;

    QSize sizeHint() const override;

signals:
    void picked(const QString& skillId);
    // The menu's items; `anchor` is the chip, where an editor for it opens.
    void renameRequested(QWidget* anchor, const Skill& skill);
    void recolorRequested(QWidget* anchor, const Skill& skill);
    void deleteRequested(const Skill& skill);
    // The edit menu opened, and closed a turn after it hid (after the chosen item ran).
    void menuOpened();
    void menuClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void menuDidClose();

    Skill m_skill;
    bool m_showsPlayOnHover;
    bool m_highlighted = false;
    bool m_showingPlay = false;
    bool m_editable = false;
    QPointer<QMenu> m_menu;
    // The chip's body as last drawn, and what it was drawn for.
    struct BodyKey {
        QSize size;
        qreal scale = 0;
        bool highlighted = false;
        bool showingPlay = false;
        bool operator==(const BodyKey&) const = default;
    };
    QPixmap m_body;
    BodyKey m_bodyKey;
    // The name laid out for the font it was laid out with.
    QStaticText m_name;
    QFont m_nameFont;
};

} // namespace forvale
