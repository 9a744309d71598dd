#include "ceremony/CeremonyRenderer.h"

#include <gtest/gtest.h>

using namespace forvale;
using CeremonyRenderer::Drawer;

namespace {

// What the host's display says about its GL renderer (GL_RENDERER, as real drivers word it) and the web engine's
// flags decide who draws: any rasterizer that runs on the processor, no GL at all, or GPU use turned off leaves the
// ceremony to the native drawing; a hardware driver naming LLVM (its shader compiler) does not.
TEST(CeremonyRenderer, SoftwareRenderersLeaveTheCeremonyToTheNativeDrawing)
{
    const struct {
        const char* renderer;
        const char* flags;
        Drawer drawer;
    } cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", "", Drawer::native },
        { "LLVMPIPE (LLVM 11.0.1, 128 bits)", "", Drawer::native },
        { "softpipe", "", Drawer::native },
        { "Software Rasterizer", "", Drawer::native },
        { "Mesa DRI Intel(R) swrast", "", Drawer::native },
        { "Mesa OffScreen", "", Drawer::native },
        { "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", "", Drawer::native },
        { "zink (lavapipe)", "", Drawer::native },
        { "SwiftShader Device (Subzero)", "", Drawer::native },
        { "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", "",
            Drawer::native },
        { "D3D12 (Microsoft Basic Render Driver)", "", Drawer::native },
        { "", "", Drawer::native },
        { "  \n", "", Drawer::native },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", Drawer::page },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", "", Drawer::page },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "", Drawer::page },
        { "virgl (Intel(R) UHD Graphics 630)", "", Drawer::page },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--disable-gpu", Drawer::native },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--enable-logging  --disable-gpu-compositing", Drawer::native },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--use-gl=swiftshader", Drawer::native },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--use-angle=swiftshader-webgl", Drawer::native },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--process-per-site --disable-gpu-driver-bug-workarounds",
            Drawer::page },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", "--ignore-gpu-blocklist", Drawer::page },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.renderer) + " | " + row.flags);
        EXPECT_EQ(CeremonyRenderer::whoDraws(QString::fromUtf8(row.renderer), row.flags), row.drawer);
    }
}

} // namespace
