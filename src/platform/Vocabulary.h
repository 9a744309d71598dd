#pragma once

#include <QString>

namespace forvale::Vocabulary {

// The platform's own words inside user-visible texts. Texts are written once with the design's words and pass
// through `adapt`, so every other word stays exactly as written.
QString thisComputer(); // "this computer"
QString thisComputerTitle(); // "This computer"
QString fileManager(); // "the file manager"
QString hotKeyLabel(); // "Alt+Super+B"
QString commandKey(); // "Super"
QString optionKey(); // "Alt"
QString dashboardShortcut(); // "Ctrl+D"
QString settingsShortcut(); // "Ctrl+,"
QString quitShortcut(); // "Ctrl+Q"
QString systemName(); // "Linux"
QString applicationsFolder(); // "Applications"
QString statusArea(); // "system tray", where the brick sits
QString topCapsule(); // "capsule": the running session's pill at the top centre of the screen (no screen has a notch)

// Replaces the design's platform words ("this Mac", "Finder", "menu bar", "notch", "⌥⌘B", "⌘D", "⌘,", "macOS",
// ...) with ours.
QString adapt(const QString& designText);

} // namespace forvale::Vocabulary
