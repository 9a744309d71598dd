#pragma once

#include "panel/PanelButton.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace forvale {

// The editor's commit button ("Add mode" / "Save"): a capsule in the chosen colour while enabled, quiet glass
// while not, a touch brighter under the pointer.
void paintAddSkillButton(
    QPainter& painter, const QRectF& rect, const QString& title, const QColor& color, bool enabled, bool hovering);

class AddSkillButton : public PanelButton {
    Q_OBJECT
public:
    AddSkillButton(const QString& title, const QColor& color, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_color;
};

} // namespace forvale
