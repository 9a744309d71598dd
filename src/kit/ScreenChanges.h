#pragma once

#include <functional>

class QObject;

namespace forvale {

// Calls `changed` whenever the screens change in a way a window placed or drawn for them would notice: a screen
// added or removed, the main one another, a screen's geometry or resolution changed. Connected while `context`
// lives; a screen added later is watched too.
void onScreensChanged(QObject* context, const std::function<void()>& changed);

} // namespace forvale
