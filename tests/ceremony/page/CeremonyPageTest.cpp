#include "ceremony/RippleOverlayController.h"
#include "ceremony/CeremonyHostProcess.h"
#include "ceremony/CeremonyPageConfig.h"
#include "ceremony/web/CeremonyWebPage.h"

#include "ceremony/CeremonyOverlayWindow.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "support/FakeWorkspace.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonValue>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace forvale;

namespace {

using test::waitUntil;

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

// What a page posts, dropped.
class SilentPort final : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void postMessage(const QJsonValue&) { }
};

// A page on its own, loaded.
std::unique_ptr<QWidget> loadedPage(const QString& script = QStringLiteral("window.__CEREMONY = {};"))
{
    std::unique_ptr<QWidget> view(CeremonyWebPage::createView(QRect(0, 0, 320, 240), script, new SilentPort));
    bool loaded = false;
    // Cut once loaded: a later navigation must not write to this function's finished frame.
    const QMetaObject::Connection connection = QObject::connect(
        qobject_cast<QWebEngineView*>(view.get()), &QWebEngineView::loadFinished, view.get(), [&] { loaded = true; });
    EXPECT_TRUE(waitUntil([&] { return loaded; }, 60000));
    QObject::disconnect(connection);
    return view;
}

// The real page in the real web engine, in the real host process, handed over once the native ceremony is up: the
// page says "started" (which holds the overlay past its first hard stop) and then "done" (which closes it), and the
// host stays once it is closed, ready for the next start (it leaves once unused for its time).
TEST(CeremonyPage, PlaysInItsHostAndReportsStartedAndDone)
{
    SystemClock clock;
    AppSettings settings;
    test::FakeWorkspace workspace;
    workspace.composites = true;
    CeremonyHostProcess host(QStringLiteral(FORVALE_CEREMONY_HOST_PATH));
    RippleOverlayController controller(RippleOverlayController::Services {
        clock,
        settings,
        workspace,
        [] { return QList<QRect> { QRect(0, 0, 640, 480) }; },
        // Only the page's hand-off to the host comes due; no hard stop or deadline ever does: on a loaded machine
        // they could close the page before it is drawn, and here only the page may close it.
        [](std::chrono::milliseconds delay, std::function<void()> step) {
            if (delay == RippleOverlayController::pageHandOffDelay)
                QTimer::singleShot(delay, std::move(step));
        },
        &host,
        // Nor is the page ever late: the play's clock stands still ten minutes ahead of the host's.
        [standing = CeremonyHostProtocol::monotonicMicroseconds() + 600'000'000] { return standing; },
    });

    controller.play(CeremonyShow::full(), QColor(0x00, 0xFF, 0x00), 0x00FF00, QStringLiteral("Design"));
    EXPECT_FALSE(controller.isPageShowing()) << "the page is handed over once the native ceremony is up";
    ASSERT_TRUE(waitUntil([&] { return controller.isPageShowing(); }, 10000));
    ASSERT_TRUE(host.isRunning());

    const qint64 pid = host.processId();
    ASSERT_TRUE(waitUntil([&] { return controller.didRearmHardStop() || !host.isRunning(); }, 60000));
    EXPECT_TRUE(controller.didRearmHardStop()) << "the page never said it started";
    ASSERT_TRUE(waitUntil([&] { return !controller.isPageShowing(); }, 60000)) << "the page never said it was done";
    EXPECT_EQ(controller.webDoneCount(), 1);
    EXPECT_FALSE(waitUntil([&] { return !host.isRunning(); }, 300)) << "the host left right after its play";
    EXPECT_EQ(host.processId(), pid);
}

// The configuration the host is given reaches the page as the page reads it, beside the bridge's shim.
TEST(CeremonyPage, ReadsItsConfigurationBeforeItsOwnScripts)
{
    const QString script = CeremonyPageConfig::script(CeremonyPageConfig::configuration(
        CeremonyShow::full(), CeremonyVariant::rain, 0x00FF00, QStringLiteral("Design"), true));
    const std::unique_ptr<QWidget> owner = loadedPage(script);
    auto* view = qobject_cast<QWebEngineView*>(owner.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(
        evaluate(view->page(), QStringLiteral("window.__CEREMONY.accent + ' ' + window.__CEREMONY.title")).toString(),
        QStringLiteral("#00FF00 You are in Design mode"));
    EXPECT_EQ(
        evaluate(view->page(), QStringLiteral("typeof window.webkit.messageHandlers.ceremony.postMessage")).toString(),
        QStringLiteral("function"));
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

#include "CeremonyPageTest.moc"
