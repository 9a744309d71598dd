#pragma once

#include <QIcon>
#include <QImage>
#include <QtGlobal>

// The images of the status item, drawn in code: the pile of bricks shown while no session runs and the dot shown
// while one does. Every image is 18 × 18 points, drawn at `scale` pixels per point.
namespace forvale::MenuBarIcon {

inline constexpr int pointSize = 18;
inline constexpr int scale = 2;
// The breathing of the dot goes through eight phases, 0 to 7.
inline constexpr int phaseCount = 8;

// The bricks, a template image (a shape only), drawn once and kept for the life of the process.
QImage brick();

// The dot in a 24-bit colour 0xRRGGBB at one phase of its breathing, or its paused form (the phase is then only part
// of the cache key). Each image is drawn once and then served from a cache that is never emptied; callers pass phases
// 0 to 7, so the cache holds at most nine images per colour.
QImage statusDot(quint32 hexRGB, int phase, bool paused);

// The number of dot images drawn so far.
qsizetype dotCacheSize();

// The application's own icon: the bricks in white on a rounded tile of the accent (0x7A78FF). Used for the windows'
// decorations, the poster, the panel's header and the autostart entry.
inline constexpr quint32 applicationTintRGB = 0x7A78FF;
inline constexpr int applicationIconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };
QImage applicationImage(int pixels);
// Every size above, each drawn when it is asked for and not kept: a window's decoration takes the icon only as its
// native window is made, so the images would otherwise sit unused in memory. Another size is the nearest larger one
// scaled down, as a set of fixed images gives it (main thread only).
QIcon applicationIcon();

} // namespace forvale::MenuBarIcon
