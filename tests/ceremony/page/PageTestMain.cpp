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
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The pages this test shows itself run as the host runs them.
    forvale::CeremonyHost::prepareSandbox();
    forvale::CeremonyHost::prepareEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
