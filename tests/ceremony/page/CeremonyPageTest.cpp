#include "ceremony/RippleOverlayController.h"
#include "ceremony/CeremonyScriptBridge.h"
#include "ceremony/web/CeremonyWebPage.h"

#include "ceremony/CeremonyOverlayWindow.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "support/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool answered = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    waitUntil([&] { return answered; }, 10000);
    return result;
}

// The real page in the real web engine, through the real bridge: it reads the configuration the controller
// injected, says "started" (which holds the overlay past its first hard stop) and then "done" (which closes it).
TEST(CeremonyPage, PlaysFromItsConfigurationAndReportsStartedAndDone)
{
    ASSERT_TRUE(CeremonyWebPage::isAvailable());
    SystemClock clock;
    Preferences preferences;
    test::FakeWorkspace workspace;
    workspace.composites = true;
    RippleOverlayController controller(RippleOverlayController::Services {
        clock,
        preferences,
        workspace,
        [] { return QList<QRect> { QRect(0, 0, 640, 480) }; },
        // No hard stop ever comes due: on a loaded machine it could close the page before it is drawn, and here
        // only the page may close it.
        [](std::chrono::milliseconds, std::function<void()>) {},
        &CeremonyWebPage::createView,
    });

    controller.play(CeremonyShow::full(), QColor(0x00, 0xFF, 0x00), 0x00FF00, QStringLiteral("Design"));
    ASSERT_EQ(controller.windows().size(), 1u);
    auto* view = qobject_cast<QWebEngineView*>(controller.windows().front()->content());
    ASSERT_NE(view, nullptr);

    ASSERT_TRUE(waitUntil([&] { return controller.didRearmHardStop() || controller.windows().empty(); }, 60000));
    EXPECT_TRUE(controller.didRearmHardStop()) << "the page never said it started";
    if (!controller.windows().empty()) {
        EXPECT_EQ(evaluate(view->page(), QStringLiteral("window.__CEREMONY.accent + ' ' + window.__CEREMONY.title"))
                      .toString(),
            QStringLiteral("#00FF00 You are in Design mode"));
        EXPECT_EQ(evaluate(view->page(), QStringLiteral("typeof window.webkit.messageHandlers.ceremony.postMessage"))
                      .toString(),
            QStringLiteral("function"));
    }

    ASSERT_TRUE(waitUntil([&] { return controller.windows().empty(); }, 60000)) << "the page never said it was done";
    EXPECT_EQ(controller.webDoneCount(), 1);
}

// A page on its own, loaded.
std::unique_ptr<QWidget> loadedPage()
{
    std::unique_ptr<QWidget> view(CeremonyWebPage::createView(
        QRect(0, 0, 320, 240), QStringLiteral("window.__CEREMONY = {};"), new CeremonyScriptBridge(nullptr, 0)));
    bool loaded = false;
    QObject::connect(
        qobject_cast<QWebEngineView*>(view.get()), &QWebEngineView::loadFinished, view.get(), [&] { loaded = true; });
    EXPECT_TRUE(waitUntil([&] { return loaded; }, 60000));
    return view;
}

TEST(CeremonyPage, RefusesEveryOtherAddress)
{
    const std::unique_ptr<QWidget> owner = loadedPage();
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->url(), CeremonyWebPage::pageUrl());

    evaluate(view->page(), QStringLiteral("window.location.href = 'https://example.invalid/'; 1"));
    view->load(QUrl(QStringLiteral("file:///etc/passwd")));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(view->url(), CeremonyWebPage::pageUrl());
    EXPECT_EQ(evaluate(view->page(), QStringLiteral("document.getElementById('field') !== null")).toBool(), true);
}

} // namespace
