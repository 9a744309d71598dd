#pragma once

#include <QColor>
#include <QWidget>

namespace forvale {

// A filled circle of one colour at a fixed diameter, such as a skill's dot beside its name.
class ColorDot final : public QWidget {
public:
    ColorDot(const QColor& color, int diameter, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace forvale
