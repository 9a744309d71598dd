#include "kit/GlassBackground.h"

#include <QWidget>

namespace forvale {

void prepareGlassWindow(QWidget* window, GlassMaterial)
{
    if (!window)
        return;
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace forvale
