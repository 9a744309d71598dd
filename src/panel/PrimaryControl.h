#pragma once

#include "panel/CommandCenterText.h"
#include "panel/PanelButton.h"

#include <QColor>

namespace forvale {

// The big start/stop control: a dot, the title and the Return glyph on a rounded slab. Idle, the slab is filled
// with the skill's colour and the dot is white; active, the slab is glass and the dot takes the skill's colour.
class PrimaryControl : public PanelButton {
    Q_OBJECT
public:
    explicit PrimaryControl(QWidget* parent = nullptr);

    // The title, whose skill name is what gets shortened when the control is too narrow; the duration never is.
    // Its digits take equal room, so the count does not shift as it changes. Cut, it is whole in the tool tip.
    void setTitle(const CommandCenterText::Title& title);
    void setTitle(const QString& title) { setTitle(CommandCenterText::Title { title }); }
    QString title() const { return m_title.text; }
    // The title as drawn at the current width.
    QString shownTitle() const;

    void setLook(bool active, const QColor& skillColor);
    bool isActiveLook() const { return m_active; }
    QColor skillColor() const { return m_skillColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath hitShape() const override;

    // The Return glyph's colour on the control's fill.
    static QColor returnGlyphColor(bool active, const QColor& skillColor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF titleRect() const;
    void refreshToolTip();

    CommandCenterText::Title m_title;
    bool m_active = false;
    QColor m_skillColor;
};

} // namespace forvale
