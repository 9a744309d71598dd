#pragma once

class QWidget;

namespace forvale {

// The system material a glass backdrop asks for.
enum class GlassMaterial {
    UnderWindowBackground, // the default
    HudWindow, // the dark heads-up material of the kit's backdrops and cards
};

// X11 has no behind-window blur. Glass surfaces therefore draw only the translucent fill laid over the material (the
// base colour at 0.85 to 0.94); a translucent top-level lets that fill show the desktop faintly through, as the
// material would. Call before the window is first shown.
void prepareGlassWindow(QWidget* window, GlassMaterial material = GlassMaterial::HudWindow);

} // namespace forvale
