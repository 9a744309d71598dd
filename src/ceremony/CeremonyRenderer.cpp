#include "ceremony/CeremonyRenderer.h"

#include <QList>
#include <QStringList>

#include <array>

namespace forvale::CeremonyRenderer {

bool flagsTurnGpuOff(const QByteArray& chromiumFlags)
{
    for (const QByteArray& flag : chromiumFlags.simplified().split(' ')) {
        if (flag == "--disable-gpu" || flag == "--disable-gpu-compositing" || flag.startsWith("--use-gl=swiftshader")
            || flag == "--use-gl=disabled" || flag.startsWith("--use-angle=swiftshader"))
            return true;
    }
    return false;
}

bool isSoftwareRenderer(const QString& glRenderer)
{
    // Mesa's rasterizers (llvmpipe, softpipe, swrast, the off-screen one, and zink over lavapipe), Chromium's
    // SwiftShader, and the generic names drivers give when no hardware is behind them. A hardware driver may name
    // LLVM (its shader compiler) too, so only whole rasterizer names count.
    static const std::array<QLatin1StringView, 9> names {
        QLatin1StringView("llvmpipe"),
        QLatin1StringView("softpipe"),
        QLatin1StringView("swrast"),
        QLatin1StringView("lavapipe"),
        QLatin1StringView("swiftshader"),
        QLatin1StringView("software rasterizer"),
        QLatin1StringView("mesa offscreen"),
        QLatin1StringView("basic render driver"),
        QLatin1StringView("gdi generic"),
    };
    const QString renderer = glRenderer.simplified();
    for (const QLatin1StringView name : names) {
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Drawer whoDraws(const QString& glRenderer, const QByteArray& chromiumFlags)
{
    if (flagsTurnGpuOff(chromiumFlags) || glRenderer.trimmed().isEmpty() || isSoftwareRenderer(glRenderer))
        return Drawer::native;
    return Drawer::page;
}

} // namespace forvale::CeremonyRenderer
