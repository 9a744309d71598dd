#include "shell/ModalPresenter.h"

#include "shell/ForegroundActivation.h"
#include "support/FakeAlerts.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace forvale;

namespace {

// Answers as told and notes, for each alert, the thread it ran on and whether the application was regular then.
class ObservedAlerts final : public Alerts {
public:
    int run(const Alert& alert) override
    {
        threads.append(QThread::currentThread());
        regularWhileUp.append(isRegular());
        return fake.run(alert);
    }
    test::FakeAlerts fake;
    std::function<bool()> isRegular;
    QList<QThread*> threads;
    QList<bool> regularWhileUp;
};

// The presenter and the window count sharing one activation policy, as the application joins them.
struct PresenterRig {
    bool regular = false;
    int policyChanges = 0;
    ObservedAlerts alerts;
    ForegroundActivation activation { [this] { return regular; }, [this](bool value) { setRegular(value); } };
    ModalPresenter presenter { alerts, [this] { return regular; }, [this](bool value) { setRegular(value); } };

    PresenterRig()
    {
        alerts.isRegular = [this] { return regular; };
    }
    void setRegular(bool value)
    {
        regular = value;
        ++policyChanges;
    }
};

} // namespace

TEST(ModalPresenter, AlertComesToTheFrontAndTheApplicationGoesBackAfterIt)
{
    PresenterRig rig;
    rig.alerts.fake.answerNext(1);
    const int response = rig.presenter.runAlert([](Alert& alert) {
        alert.text = QStringLiteral("Question");
        alert.buttons = QStringList { QStringLiteral("Yes"), QStringLiteral("No") };
    });

    EXPECT_EQ(response, 1);
    ASSERT_EQ(rig.alerts.fake.shown().size(), 1);
    EXPECT_EQ(rig.alerts.fake.shown().first().text, QStringLiteral("Question"));
    EXPECT_EQ(rig.alerts.regularWhileUp, QList<bool> { true });
    EXPECT_FALSE(rig.regular);
    EXPECT_EQ(rig.policyChanges, 2);
}

TEST(ModalPresenter, AlertOverAnOpenWindowLeavesThePolicyAlone)
{
    PresenterRig rig;
    rig.activation.windowAppeared();
    ASSERT_TRUE(rig.regular);
    const int changesBefore = rig.policyChanges;

    rig.alerts.fake.answerNext(0);
    rig.presenter.run(Alert { QStringLiteral("Notice"), {}, {}, Alert::Style::warning });

    EXPECT_EQ(rig.alerts.regularWhileUp, QList<bool> { true });
    EXPECT_TRUE(rig.regular) << "the window is still open";
    EXPECT_EQ(rig.policyChanges, changesBefore);

    rig.activation.windowDisappeared();
    EXPECT_FALSE(rig.regular);
}

TEST(ModalPresenter, AnotherThreadWaitsWhileTheMainThreadShowsTheAlert)
{
    PresenterRig rig;
    rig.alerts.fake.answerNext(QStringLiteral("Replace"));
    std::atomic<int> response = -2;
    std::atomic<bool> done = false;
    std::thread caller([&] {
        response = rig.presenter.run(
            Alert { QStringLiteral("Replace it?"), {}, { QStringLiteral("Replace"), QStringLiteral("Cancel") } });
        done = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, 5000));
    caller.join();

    EXPECT_EQ(response.load(), 0);
    ASSERT_EQ(rig.alerts.threads.size(), 1);
    EXPECT_EQ(rig.alerts.threads.first(), QCoreApplication::instance()->thread());
    EXPECT_EQ(rig.alerts.regularWhileUp, QList<bool> { true });
    EXPECT_FALSE(rig.regular);
}
