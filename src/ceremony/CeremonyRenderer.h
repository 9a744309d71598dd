#pragma once

#include <QByteArray>
#include <QString>

namespace forvale::CeremonyRenderer {

// Who draws the start ceremony on this machine.
enum class Drawer {
    // The page, in its host's web engine, takes over from the native ceremony when it begins in time.
    page,
    // The native ceremony alone: the web engine would draw the same frames in software, at several times the
    // processor and a lower frame rate, and its host would take the processor from the play it exists to beautify.
    native,
};

// Whether the web engine's command-line flags turn its use of the graphics processor off (or make it emulate one in
// software), so that no probe is needed to know.
bool flagsTurnGpuOff(const QByteArray& chromiumFlags);

// Whether a GL renderer string (GL_RENDERER) names a rasterizer that runs on the processor.
bool isSoftwareRenderer(const QString& glRenderer);

// Who draws, from the GL renderer the host's display gives (empty: no GL context could be made there) and the web
// engine's flags.
Drawer whoDraws(const QString& glRenderer, const QByteArray& chromiumFlags);

} // namespace forvale::CeremonyRenderer
