#pragma once

#include <QApplication>

namespace forvale::bench {

// The run's one application, with widgets, on the offscreen platform unless another is asked for: each benchmark
// that needs one asks, whatever order they run in. False when something else made an application without widgets.
inline bool widgetApplication()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "forvale_benchmarks";
        static char* argv[] = { name, nullptr };
        static QApplication application(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace forvale::bench
