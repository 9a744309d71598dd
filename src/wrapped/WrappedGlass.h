#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace forvale {

// The recap window's backdrop, placed behind everything else in the window.
class WrappedGlass : public QWidget {
    Q_OBJECT
public:
    explicit WrappedGlass(std::optional<QColor> tint = {}, QWidget* parent = nullptr);

    const std::optional<QColor>& tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_tint;
};

} // namespace forvale
