#include "shell/ManagedWindow.h"

#include "tracking/AppSettings.h"
#include "shell/ForegroundActivation.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace forvale;

namespace {

class ManagedWindowTest : public ::testing::Test {
protected:
    ~ManagedWindowTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A root with a "Done" button that closes its own window, sized by its layout.
    std::unique_ptr<ManagedWindow> makeWindow(std::optional<QSize> initialContentSize = std::nullopt,
        std::optional<AppSettings::WindowFrame> keptFrame = {}, bool resizable = false)
    {
        ManagedWindow::Configuration configuration;
        configuration.title = QStringLiteral("Quick Log");
        configuration.resizable = resizable;
        configuration.minContentWidth = 200;
        configuration.initialContentSize = initialContentSize;
        configuration.keptFrame = keptFrame;
        return std::make_unique<ManagedWindow>(
            configuration,
            [this](ManagedWindow::CloseAction close) {
                closeAction = close;
                auto* root = new QWidget;
                auto* layout = new QVBoxLayout(root);
                auto* done = new QPushButton(QStringLiteral("Done"), root);
                done->setObjectName(QStringLiteral("done"));
                done->setFixedSize(230, 140);
                layout->setContentsMargins(10, 10, 10, 10);
                layout->setSpacing(6);
                layout->addWidget(done);
                // A line the root view shows later, as a form shows its error.
                auto* more = new QWidget(root);
                more->setObjectName(QStringLiteral("more"));
                more->setFixedSize(230, 40);
                more->hide();
                layout->addWidget(more);
                QObject::connect(done, &QPushButton::clicked, root, close);
                return root;
            },
            settings, activation);
    }

    AppSettings settings;
    ForegroundActivation activation;
    ManagedWindow::CloseAction closeAction;
};

} // namespace

TEST_F(ManagedWindowTest, BuildsNothingUntilShown)
{
    auto window = makeWindow();
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(closeAction);
    EXPECT_EQ(activation.openWindowCount(), 0);
}

TEST_F(ManagedWindowTest, TakesItsRootViewsOwnSizeWhenGivenNone)
{
    auto window = makeWindow();
    window->show();
    EXPECT_EQ(window->window()->size(), QSize(250, 160));
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(activation.openWindowCount(), 1);
}

TEST_F(ManagedWindowTest, AWindowOfItsRootViewsOwnSizeFollowsThatSizeAsItChanges)
{
    struct Case {
        const char* name;
        std::optional<QSize> initialContentSize;
        bool resizable;
        QSize expanded; // after the root view shows its extra line
    };
    const Case cases[] = {
        { "the root view's own size", std::nullopt, false, QSize(250, 206) },
        { "a size of its own", QSize(300, 200), false, QSize(300, 200) },
        { "resizable", QSize(300, 400), true, QSize(300, 400) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow(c.initialContentSize, {}, c.resizable);
        window->show();
        test::processEvents();
        const QSize before = window->window()->size();
        window->rootView()->findChild<QWidget*>(QStringLiteral("more"))->show();
        test::processEvents();
        EXPECT_EQ(window->window()->size(), c.expanded);
        EXPECT_EQ(window->rootView()->geometry(), QRect(QPoint(0, 0), c.expanded));

        // And back when the line goes.
        window->rootView()->findChild<QWidget*>(QStringLiteral("more"))->hide();
        test::processEvents();
        EXPECT_EQ(window->window()->size(), before);
        window->close();
    }
}

TEST_F(ManagedWindowTest, ItsRootViewCanCloseItFromInside)
{
    auto window = makeWindow();
    window->show();
    const QPointer<QWidget> root = window->rootView();
    root->findChild<QPushButton*>(QStringLiteral("done"))->click();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(activation.openWindowCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(root.isNull());

    // A close action kept past its window, or past the object, does nothing.
    closeAction();
    window.reset();
    closeAction();
    EXPECT_EQ(activation.openWindowCount(), 0);
}

// A drag from the window's background keeps the grabbed point under the pointer from the first motion on: the
// way travelled before the drag counts as one is not lost.
TEST_F(ManagedWindowTest, ADragFromTheBackgroundKeepsTheGrabbedPoint)
{
    auto window = makeWindow();
    window->show();
    test::processEvents();
    QWidget* frame = window->window();
    QWidget* root = window->rootView();
    const QPoint start = frame->pos();
    const QPoint grabbed(4, 4); // in the root view's margin, on no control
    const QPoint pressedAt = root->mapToGlobal(grabbed);
    const auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons held) {
        const QPoint global = pressedAt + offset;
        QMouseEvent event(
            type, QPointF(root->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(root, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(3, 0), Qt::LeftButton);
    EXPECT_EQ(frame->pos(), start) << "not a drag yet";
    for (const QPoint offset : { QPoint(15, 3), QPoint(40, 22), QPoint(-12, 5) }) {
        send(QEvent::MouseMove, offset, Qt::LeftButton);
        EXPECT_EQ(frame->pos(), start + offset);
    }
    send(QEvent::MouseButtonRelease, QPoint(-12, 5), Qt::NoButton);
    send(QEvent::MouseMove, QPoint(60, 60), Qt::NoButton);
    EXPECT_EQ(frame->pos(), start + QPoint(-12, 5));
}

TEST_F(ManagedWindowTest, ShowingAMinimisedWindowRestoresIt)
{
    auto window = makeWindow(QSize(400, 300));
    window->show();
    window->window()->showMinimized();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->window()->isMinimized());
}

TEST_F(ManagedWindowTest, GoingAwayOpenStillCountsTheClose)
{
    auto window = makeWindow();
    window->show();
    window.reset();
    EXPECT_EQ(activation.openWindowCount(), 0);
    EXPECT_FALSE(activation.isRegular());
}

TEST_F(ManagedWindowTest, KeepsItsFrameUnlessAnEraseCameWhileItWasOpen)
{
    const AppSettings::WindowFrame notes = AppSettings::WindowFrame::notes;
    settings.store().removeAll();
    auto window = makeWindow(QSize(300, 200), notes);
    window->show();
    window->close();
    EXPECT_FALSE(settings.windowFrame(notes).isEmpty()) << "kept at the close";

    window->show();
    settings.store().removeAll();
    window->close();
    EXPECT_TRUE(settings.windowFrame(notes).isEmpty()) << "the window open through the erase writes nothing of its own";

    // Opened again after the erase, it keeps its frame as before.
    window->show();
    window->close();
    EXPECT_FALSE(settings.windowFrame(notes).isEmpty());
}
