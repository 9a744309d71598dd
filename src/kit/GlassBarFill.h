#pragma once

#include <QColor>
#include <QWidget>

namespace forvale {

// The coloured part of a bar, filling the contents rectangle (its shadow spills into the rest, see `setOverhang`);
// the caller sets its width or height.
class GlassBarFill : public QWidget {
    Q_OBJECT
public:
    explicit GlassBarFill(const QColor& color, qreal cornerRadius = 7, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_cornerRadius;
};

} // namespace forvale
