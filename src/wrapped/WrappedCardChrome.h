#pragma once

#include "kit/SurfaceCache.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace forvale {

// A recap page as a glass card: the content padded by 20 and kept at the top left, over the card chrome with an
// optional tint; the card takes all the room its slot offers.
class WrappedCardChrome : public QWidget {
    Q_OBJECT
public:
    explicit WrappedCardChrome(std::optional<QColor> tint = {}, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_content; }
    const std::optional<QColor>& tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);
    const SurfaceCache& surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_tint;
    // Drawn once: the dots and entrances above it repaint small parts of it many times a second.
    SurfaceCache m_surface;
    QVBoxLayout* m_content;
};

} // namespace forvale
