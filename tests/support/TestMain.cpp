#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

namespace forvale::test {
namespace {

std::unique_ptr<QTemporaryDir> g_home;

// What a test logs is held back and shown only when the test fails: a passing run stays quiet, and a failure comes
// with every warning that led to it. Fatal messages are never held.
QtMessageHandler g_printingHandler = nullptr;
std::atomic<bool> g_isHolding = false;
QMutex g_heldMutex;
QStringList g_held;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg && g_isHolding.load()) {
        const QString line = qFormatLogMessage(type, context, text);
        const QMutexLocker lock(&g_heldMutex);
        g_held.append(line);
        return;
    }
    if (g_printingHandler)
        g_printingHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

QStringList takeHeldMessages()
{
    const QMutexLocker lock(&g_heldMutex);
    return std::exchange(g_held, {});
}

// Gives every test a fresh home folder with its own data folder and preferences file.
class FreshHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/forvale-test-XXXXXX"));
        const QString home = g_home->path();
        QDir(home).mkpath(QStringLiteral("data"));
        QDir(home).mkpath(QStringLiteral("config"));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
        takeHeldMessages();
        g_isHolding.store(true);
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        QCoreApplication::processEvents();
        g_isHolding.store(false);
        const QStringList held = takeHeldMessages();
        if (test.result()->Failed() && !held.isEmpty()) {
            std::fprintf(stderr, "Logged during %s.%s:\n", test.test_suite_name(), test.name());
            for (const QString& line : held)
                std::fprintf(stderr, "  %s\n", qPrintable(line));
        }
        // Read-only folders made by a test must not stop the clean-up.
        if (g_home)
            QDir(g_home->path()).removeRecursively();
        g_home.reset();
    }
};

// A point on no screen: a pointer left over a window by one test would give the windows of the next a hover.
QPoint offEveryScreen()
{
    QRect screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens |= screen->geometry();
    return screens.bottomRight() + QPoint(1000, 1000);
}

// What a window left on screen is, for the failure that names it.
QString describe(const QWindow* window)
{
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            return QStringLiteral("%1 \"%2\" (%3)")
                .arg(QString::fromLatin1(widget->metaObject()->className()), widget->windowTitle(),
                    widget->objectName());
        }
    }
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->title(), window->objectName());
}

// Every test starts with the pointer on no screen and ends with no window of its own shown, so that whatever order
// the tests run in, none sees what another left behind. A window left shown fails the test that left it (and is
// hidden, so the next test is not failed for it).
class CleanScreenListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QCursor::setPos(offEveryScreen()); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Windows a test gave to deleteLater are gone once their deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows) {
            if (!window->isVisible())
                continue;
            ADD_FAILURE() << "the test left a window shown: " << describe(window).toStdString();
            window->hide();
        }
    }
};

} // namespace

QString testHome()
{
    return g_home ? g_home->path() : QString();
}
QString testDataHome()
{
    return testHome() + QStringLiteral("/data");
}
QString testConfigHome()
{
    return testHome() + QStringLiteral("/config");
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::optional<QString> missingProgram(const QStringList& programs)
{
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program;
    }
    return std::nullopt;
}

bool isContinuousIntegration()
{
    return qEnvironmentVariable("CI") == QStringLiteral("true");
}

} // namespace forvale::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forvale::test::g_printingHandler = qInstallMessageHandler(forvale::test::holdMessage);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Forvale"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new forvale::test::FreshHomeListener);
    // Appended last, so its end runs first: the windows a test left are counted before anything else runs events.
    ::testing::UnitTest::GetInstance()->listeners().Append(new forvale::test::CleanScreenListener);
    return RUN_ALL_TESTS();
}
