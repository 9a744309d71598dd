#include "shell/ManagedWindow.h"

#include "platform/Preferences.h"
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
        std::optional<QSize> initialContentSize = std::nullopt, std::optional<QString> frameAutosaveName = {})
    {
        ManagedWindow::Configuration configuration;
        configuration.title = QStringLiteral("Quick Log");
        configuration.initialContentSize = initialContentSize;
        configuration.frameAutosaveName = frameAutosaveName;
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
            preferences, activation);
    }

    Preferences preferences;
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
    const QString key = QStringLiteral("Ostrand.notes.v1");
    preferences.removeAll();
    auto window = makeWindow(QSize(300, 200), key);
    window->show();
    window->close();
    EXPECT_TRUE(preferences.contains(key)) << "kept at the close";

    window->show();
    preferences.removeAll();
    window->close();
    EXPECT_FALSE(preferences.contains(key)) << "the window open through the erase writes nothing of its own";

    // Opened again after the erase, it keeps its frame as before.
    window->show();
    window->close();
    EXPECT_TRUE(preferences.contains(key));
}
