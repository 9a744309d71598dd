// The benchmarks' main: the run's one application lives here, so that it is destroyed before Qt's own globals are.
// Kept in a function's static instead, it outlived them, and the run crashed at exit after any benchmark that had
// shown a window.

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Building a model draws its title with the font database, the tracker's timers and queued notifications need an
    // application object, and the notes window's benchmarks build widgets.
    const QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
