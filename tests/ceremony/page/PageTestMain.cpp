#include "ceremony/web/CeremonyHost.h"
#include "platform/linux/XvfbServer.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

// The web engine's GPU thread loads the software GL driver and unloads it once its last context is gone. Under
// LeakSanitizer what the driver still held would then be reported from a module without a name, which no
// suppression can match; kept loaded, the driver's own globals still reach it, as they do in the host.
void keepTheSoftwareGlDriverLoaded()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    for (const char* folder :
        { "/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri" }) {
        const std::string path = std::string(folder) + "/swrast_dri.so";
        if (::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            return;
    }
#endif
#endif
}

} // namespace

// The web engine needs a real display: the tests run on a private X server of their own. Listing the tests (what
// the build does to discover them) starts nothing.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    const bool ci = qEnvironmentVariable("CI") == QStringLiteral("true");
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::fprintf(stderr, "Xvfb is missing\n");
        return ci ? 1 : 0;
    }
    forvale::test::XvfbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    keepTheSoftwareGlDriverLoaded();
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The pages this test shows itself run as the host runs them.
    forvale::CeremonyHost::prepareSandbox();
    forvale::CeremonyHost::prepareEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
