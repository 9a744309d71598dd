#pragma once

#include "controllers/CeremonyShow.h"

#include <QColor>
#include <QString>

#include <optional>

namespace forvale {

// What the application model asks of the full-screen overlays: the start ceremony and the collapse ripple.
class AbstractRippleOverlayController {
public:
    virtual ~AbstractRippleOverlayController() = default;

    // Plays `show` on every screen and ends by itself; returns at once while the ceremony is switched off
    // (`AppSettings::isCeremonyDisabled`), dismisses an overlay still showing, and fades plainly under Reduce Motion.
    // `hexRGB` is the skill's 0xRRGGBB colour.
    virtual void play(CeremonyShow show, const QColor& accent, quint32 hexRGB, const std::optional<QString>& skillName)
        = 0;
    // Puts the overlays now showing back above the windows shown after them (the capsule that opens with the
    // session).
    virtual void raiseOverlays() = 0;
};

} // namespace forvale
