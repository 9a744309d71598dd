#pragma once

#include "panel/PanelButton.h"

#include <QRectF>

class QPainter;

namespace forvale {

// "New Mode" on a quiet capsule; lit (brighter) while hovered or while the editor is open for a new skill.
void paintNewSkillChip(QPainter& painter, const QRectF& rect, bool active, bool hovering);

// The last cell of the mode grid while the catalogue has room. A click opens (or, when it is already open for a
// new skill, closes) the skill editor; the grid connects `clicked`.
class NewSkillChip : public PanelButton {
    Q_OBJECT
public:
    explicit NewSkillChip(QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("New Mode"); }

    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};

} // namespace forvale
