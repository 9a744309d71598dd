#pragma once

#include <QColor>
#include <QWidget>

namespace forvale {

// One dot of the hour wall as a widget; its circles fit the shorter side of its contents rectangle, and its shadow
// spills into the rest (see `setOverhang`).
class GlassDot : public QWidget {
    Q_OBJECT
public:
    explicit GlassDot(const QColor& color, bool filled = true, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    bool isFilled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    bool m_filled;
};

} // namespace forvale
