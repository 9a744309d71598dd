#pragma once

#include "kit/SurfaceCache.h"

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
    const SurfaceCache& surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_tint;
    // Drawn once: the dots and entrances above it repaint small parts of it many times a second.
    SurfaceCache m_surface;
};

} // namespace forvale
