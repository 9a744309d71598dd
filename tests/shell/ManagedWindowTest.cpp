#include "shell/ManagedWindow.h"

#include "tracking/AppSettings.h"
#include "shell/ForegroundActivation.h"

#include <QCoreApplication>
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
    std::unique_ptr<ManagedWindow> makeWindow(
        std::optional<QSize> initialContentSize = std::nullopt, std::optional<AppSettings::WindowFrame> keptFrame = {})
    {
        ManagedWindow::Configuration configuration;
        configuration.title = QStringLiteral("Quick Log");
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
                layout->addWidget(done);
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
