#pragma once

#include "panel/PanelButton.h"

#include <QColor>

namespace forvale {

// The big start/stop control: a dot, the title and the Return glyph on a rounded slab. Idle, the slab is filled
// with the skill's colour and the dot is white; active, the slab is glass and the dot takes the skill's colour.
class PrimaryControl : public PanelButton {
    Q_OBJECT
public:
    explicit PrimaryControl(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }

    void setLook(bool active, const QColor& skillColor);
    bool isActiveLook() const { return m_active; }
    QColor skillColor() const { return m_skillColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath hitShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_active = false;
    QColor m_skillColor;
};

} // namespace forvale
