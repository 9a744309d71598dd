#include "shell/HotKey.h"

#include "support/FakeHotKeyBackend.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace forvale;
using Outcome = HotKeyBackend::Outcome;

namespace {

const QString alreadyUsed = QStringLiteral("Alt+Super+B is already used by another app.");

struct HotKeyFixture {
    test::FakeHotKeyBackend backend;
    HotKey hotKey { backend };
    int presses = 0;
    HotKeyFixture()
    {
        QObject::connect(&hotKey, &HotKey::pressed, [this] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++presses;
        });
    }
};

} // namespace

TEST(HotKey, FailureTextsNameTheShortcutInThePlatformsWords)
{
    struct Case {
        int handlerStatus;
        HotKeyBackend::Registration registration;
        QString text;
    };
    const std::vector<Case> cases = {
        { -50, { Outcome::Registered, 0 }, QStringLiteral("Couldn\u2019t install the shortcut handler (-50).") },
        { 5, { Outcome::Registered, 0 }, QStringLiteral("Couldn\u2019t install the shortcut handler (5).") },
        { 0, { Outcome::AlreadyUsed, 10 }, alreadyUsed },
        { 0, { Outcome::Failed, 2 }, QStringLiteral("Couldn\u2019t register Alt+Super+B (2).") },
        { 0, { Outcome::Failed, -9870 }, QStringLiteral("Couldn\u2019t register Alt+Super+B (-9870).") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        HotKeyFixture f;
        f.backend.handlerStatus = c.handlerStatus;
        f.backend.registration = c.registration;
        QSignalSpy registeredChanged(&f.hotKey, &HotKey::isRegisteredChanged);
        f.hotKey.registerHotKey();
        EXPECT_EQ(f.hotKey.registrationError(), c.text);
        EXPECT_FALSE(f.hotKey.isRegistered());
        EXPECT_EQ(registeredChanged.count(), 0);
        // No handler stays behind without its key, and nothing is tried after a handler failure.
        EXPECT_FALSE(f.backend.hasHandler());
        EXPECT_FALSE(f.backend.hasKey());
        EXPECT_EQ(f.backend.registerCalls, c.handlerStatus == 0 ? 1 : 0);
    }
}

TEST(HotKey, RegistersOnceAndASecondRegisterChangesNothing)
{
    HotKeyFixture f;
    EXPECT_FALSE(f.hotKey.isRegistered());
    EXPECT_FALSE(f.hotKey.registrationError().has_value());
    EXPECT_EQ(f.backend.installCalls, 0); // construction registers nothing

    QSignalSpy registeredChanged(&f.hotKey, &HotKey::isRegisteredChanged);
    QSignalSpy errorChanged(&f.hotKey, &HotKey::registrationErrorChanged);
    f.hotKey.registerHotKey();
    EXPECT_TRUE(f.hotKey.isRegistered());
    EXPECT_FALSE(f.hotKey.registrationError().has_value());
    ASSERT_EQ(registeredChanged.count(), 1);
    EXPECT_TRUE(registeredChanged.at(0).at(0).toBool());

    f.hotKey.registerHotKey();
    EXPECT_EQ(f.backend.installCalls, 1);
    EXPECT_EQ(f.backend.registerCalls, 1);
    EXPECT_EQ(registeredChanged.count(), 1);
    EXPECT_EQ(errorChanged.count(), 0);
}

TEST(HotKey, RetryAfterAFailureStartsOverAndClearsTheError)
{
    HotKeyFixture f;
    f.backend.registration = { Outcome::AlreadyUsed, 10 };
    f.hotKey.registerHotKey();
    ASSERT_EQ(f.hotKey.registrationError(), alreadyUsed);

    f.backend.registration = { Outcome::Registered, 0 };
    f.hotKey.registerHotKey();
    EXPECT_EQ(f.backend.installCalls, 2);
    EXPECT_TRUE(f.hotKey.isRegistered());
    EXPECT_FALSE(f.hotKey.registrationError().has_value());
    EXPECT_TRUE(f.backend.hasHandler());
    EXPECT_TRUE(f.backend.hasKey());
}

TEST(HotKey, UnregisterReleasesEverythingAndKeepsTheLastError)
{
    HotKeyFixture f;
    f.hotKey.registerHotKey();
    f.hotKey.unregisterHotKey();
    EXPECT_FALSE(f.hotKey.isRegistered());
    EXPECT_FALSE(f.backend.hasKey());
    EXPECT_FALSE(f.backend.hasHandler());
    EXPECT_EQ(f.backend.unregisterCalls, 1);
    EXPECT_EQ(f.backend.removeCalls, 1);

    // Without a registration it only states so; a failure text set earlier remains.
    f.backend.registration = { Outcome::Failed, 2 };
    f.hotKey.registerHotKey();
    const int removeCalls = f.backend.removeCalls;
    f.hotKey.unregisterHotKey();
    EXPECT_FALSE(f.hotKey.isRegistered());
    EXPECT_EQ(f.backend.unregisterCalls, 1);
    EXPECT_EQ(f.backend.removeCalls, removeCalls);
    EXPECT_EQ(f.hotKey.registrationError(), QStringLiteral("Couldn\u2019t register Alt+Super+B (2)."));

    // Registered again after an unregister.
    f.backend.registration = { Outcome::Registered, 0 };
    f.hotKey.registerHotKey();
    EXPECT_TRUE(f.hotKey.isRegistered());
}

TEST(HotKey, EachPressCallsTheOwnerOnceOnALaterTurnOfTheMainLoop)
{
    HotKeyFixture f;
    f.hotKey.registerHotKey();
    f.backend.press();
    EXPECT_EQ(f.presses, 0); // never inside the backend's handling
    test::processEvents();
    EXPECT_EQ(f.presses, 1);

    // Two quick presses, two signals, each reaching every listener.
    int secondListener = 0;
    QObject::connect(&f.hotKey, &HotKey::pressed, [&] { ++secondListener; });
    f.backend.press();
    f.backend.press();
    test::processEvents();
    EXPECT_EQ(f.presses, 3);
    EXPECT_EQ(secondListener, 2);
}

TEST(HotKey, PressesAfterDestructionDoNothing)
{
    auto backend = std::make_unique<test::FakeHotKeyBackend>();
    auto hotKey = std::make_unique<HotKey>(*backend);
    hotKey->registerHotKey();
    int presses = 0;
    QObject::connect(hotKey.get(), &HotKey::pressed, [&] { ++presses; });
    backend->press();
    hotKey.reset(); // a press still queued when the instance goes
    test::processEvents();
    EXPECT_EQ(presses, 0);
    // Destruction released the key and the handler, so the system cannot call back into it.
    EXPECT_FALSE(backend->hasKey());
    EXPECT_FALSE(backend->hasHandler());
}
