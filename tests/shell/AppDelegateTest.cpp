#include "shell/AppDelegate.h"

#include "onboarding/WelcomeView.h"
#include "closing/LogView.h"
#include "closing/StopSummaryView.h"
#include "dashboard/DashboardView.h"
#include "dashboard/ForvaleStateChipButton.h"
#include "dashboard/RecentSessionsCard.h"
#include "panel/CommandCenterController.h"
#include "panel/CommandCenterPanel.h"
#include "panel/CommandCenterState.h"
#include "panel/CommandCenterView.h"
#include "panel/NavRow.h"
#include "panel/QuickLogView.h"
#include "kit/DarkButton.h"
#include "kit/DarkCard.h"
#include "tracking/DailyGoal.h"
#include "settings/DataSection.h"
#include "settings/FocusSection.h"
#include "settings/PlainButton.h"
#include "settings/GeneralSection.h"
#include "settings/SettingsView.h"
#include "panel/SkillChip.h"
#include "tracking/AppSettings.h"
#include "shell/AppModel.h"
#include "shell/MainMenu.h"
#include "shell/RecoveryNoticeController.h"
#include "shell/StatusItemController.h"
#include "kit/TopRightCardSlot.h"
#include "kit/TrayNotice.h"
#include "shell/WindowRouter.h"
#include "support/ChildProcess.h"
#include "support/FakeAlerts.h"
#include "support/FakeApplicationLauncher.h"
#include "support/FakeLanguageModel.h"
#include "support/FakeSavePanel.h"
#include "support/FakeClock.h"
#include "support/FakeControllers.h"
#include "support/FakeHotKeyBackend.h"
#include "support/FakeIdleSource.h"
#include "support/FakeLoginItem.h"
#include "support/FakePointerZoneWatch.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeReopenChannel.h"
#include "support/FakeStatusItem.h"
#include "support/FakeWorkspace.h"
#include "support/HostileFiles.h"
#include "support/NoRoomLeft.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/SingleInstanceLock.h"
#include "tracking/TrackerCore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;
using test::CallLog;

namespace {

// Records, at each platform call the launch makes, which of the delegate's objects exist at that moment.
class RecordingHotKeyBackend final : public HotKeyBackend {
public:
    RecordingHotKeyBackend(CallLog& log, std::function<QString()> snapshot)
        : m_log(log)
        , m_snapshot(std::move(snapshot))
    {
    }
    int installHandler(std::function<void()> onPress) override
    {
        m_log.push_back(QStringLiteral("hotKey.installHandler") + m_snapshot());
        return fake.installHandler(std::move(onPress));
    }
    void removeHandler() override { fake.removeHandler(); }
    Registration registerKey() override { return fake.registerKey(); }
    void unregisterKey() override { fake.unregisterKey(); }

    test::FakeHotKeyBackend fake;

private:
    CallLog& m_log;
    std::function<QString()> m_snapshot;
};

class RecordingLoginItem final : public LoginItem {
public:
    RecordingLoginItem(CallLog& log, std::function<QString()> snapshot)
        : m_log(log)
        , m_snapshot(std::move(snapshot))
    {
    }
    Status status() const override
    {
        m_log.push_back(QStringLiteral("loginItem.status") + m_snapshot());
        return fake.status();
    }
    bool registerItem() override
    {
        m_log.push_back(QStringLiteral("loginItem.register"));
        return fake.registerItem();
    }
    bool unregisterItem() override { return fake.unregisterItem(); }

    test::FakeLoginItem fake;

private:
    CallLog& m_log;
    std::function<QString()> m_snapshot;
};

// The notch's recorder, which also notes whether the Command Center was already open when the idle card came.
class RecordingNotch final : public AbstractNotchStatusController {
public:
    RecordingNotch(test::FakeNotchStatusController& fake, std::function<QString()> snapshot)
        : m_fake(fake)
        , m_snapshot(std::move(snapshot))
    {
        // What the test asks of the fake reaches the model as this one's requests.
        using Notch = AbstractNotchStatusController;
        for (auto request : { &Notch::stopRequested, &Notch::startRequested })
            connect(&m_fake, request, this, request);
        for (auto request : { &Notch::skillPicked, &Notch::startWithSkillRequested, &Notch::deleteSkillRequested })
            connect(&m_fake, request, this, request);
        connect(&m_fake, &Notch::updateSkillRequested, this, &Notch::updateSkillRequested);
        connect(&m_fake, &Notch::addSkillRequested, this, &Notch::addSkillRequested);
    }
    void show(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash) override
    {
        m_fake.show(tracker, skill, skills, flash);
    }
    void showIdlePrompt(const TrackerCore& tracker, const Skill& skill, const QList<Skill>& skills, bool flash) override
    {
        m_fake.showIdlePrompt(tracker, skill, skills, flash);
        lastIdlePromptSnapshot = m_snapshot();
    }
    void retag(const Skill& skill, bool flash) override { m_fake.retag(skill, flash); }
    void hide() override { m_fake.hide(); }
    void flashSessionStart() override { m_fake.flashSessionStart(); }
    void flashIdleCard() override { m_fake.flashIdleCard(); }

    QString lastIdlePromptSnapshot;

private:
    test::FakeNotchStatusController& m_fake;
    std::function<QString()> m_snapshot;
};

// Answers alerts as told and notes whether the application was regular while each one was up.
class PolicyRecordingAlerts final : public Alerts {
public:
    int run(const Alert& alert) override
    {
        regularWhileUp.append(isRegular ? isRegular() : false);
        return fake.run(alert);
    }
    test::FakeAlerts fake;
    std::function<bool()> isRegular;
    QList<bool> regularWhileUp;
};

// The delegate over fakes in a fresh home. Launch steps that reach process-wide state are recorded into the
// controllers' shared log, each with what the delegate had built by then.
class AppDelegateTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> makeDelegate(AppDelegate::LaunchOptions options = {}, bool trayAvailable = true,
        bool realCeremony = false, bool realStopCard = false)
    {
        AppDelegate::Steps steps;
        steps.offerMoveToApplications = offerMove;
        steps.acquireInstanceLock = [this] {
            log.push_back(QStringLiteral("instanceLock") + snapshot());
            return acquireLock ? acquireLock() : SingleInstanceLock::acquire();
        };
        steps.registerTitleFont = [this] { log.push_back(QStringLiteral("titleFont") + snapshot()); };
        // No web engine in unit tests: the native ceremony stands in for the page.
        steps.ceremonyPage.emplace();

        AppDelegate::ModelControllers controllers;
        controllers.ripple = realCeremony ? nullptr : &fakes.ripple;
        controllers.notch = &notch;
        controllers.retagToast = &fakes.retagToast;
        controllers.stopSummary = realStopCard ? nullptr : &fakes.stopSummary;
        controllers.tagPrompt = &fakes.tagPrompt;
        controllers.autoSkill = &fakes.autoSkill;

        PlatformServices services { clock, clock, settings, idleSource, workspace, hotKeyBackend, processRunner,
            loginItem, alerts, launcher, languageModel, savePanel,
            [this, trayAvailable] {
                log.push_back(QStringLiteral("statusItem.make") + snapshot());
                auto item = std::make_unique<test::FakeStatusItem>(trayAvailable);
                statusItem = item.get();
                return std::unique_ptr<StatusItem>(std::move(item));
            },
            [](const QString&) {}, AppInstaller::Environment { {}, test::testHome() }, zoneWatch, reopenChannel };

        auto made = std::make_unique<AppDelegate>(std::move(services), options, steps, controllers);
        delegate = made.get();
        made->terminate = [this] { ++terminateCalls; };
        alerts.isRegular = [this] { return delegate && delegate->isRegularApplication(); };
        return made;
    }

    // Which of the delegate's parts exist: " [menu model router commandCenter statusItem panel]".
    QString snapshot() const
    {
        if (!delegate)
            return {};
        QStringList parts;
        if (delegate->mainMenu())
            parts << QStringLiteral("menu");
        if (delegate->model())
            parts << QStringLiteral("model");
        if (delegate->router())
            parts << QStringLiteral("router");
        if (delegate->commandCenter())
            parts << QStringLiteral("commandCenter");
        if (delegate->statusItem())
            parts << QStringLiteral("statusItem");
        if (delegate->commandCenter() && delegate->commandCenter()->isVisible())
            parts << QStringLiteral("panel");
        return QStringLiteral(" [") + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
    }

    bool commandCenterVisible() const { return delegate->commandCenter() && delegate->commandCenter()->isVisible(); }
    QList<QByteArray> logLines() const
    {
        QFile file(AppPaths::sessionsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    bool logHas(const QString& prefix) const
    {
        return std::any_of(log.cbegin(), log.cend(), [&](const QString& entry) { return entry.startsWith(prefix); });
    }

    void setOnboarded() { settings.setOnboardDone(true); }

    test::FakeClock clock;
    AppSettings settings;
    test::FakeIdleSource idleSource { clock };
    test::FakeWorkspace workspace;
    test::FakeControllers fakes;
    CallLog& log = fakes.log;
    RecordingHotKeyBackend hotKeyBackend { log, [this] { return snapshot(); } };

    // The hot key pressed, and what it started allowed to happen.
    void pressHotKey()
    {
        hotKeyBackend.fake.press();
        test::processEvents();
    }
    test::FakeProcessRunner processRunner;
    RecordingLoginItem loginItem { log, [this] { return snapshot(); } };
    PolicyRecordingAlerts alerts;
    test::FakeApplicationLauncher launcher;
    test::FakeLanguageModel languageModel;
    test::FakeSavePanel savePanel;
    test::FakePointerZoneWatch zoneWatch;
    test::FakeReopenChannel reopenChannel;
    RecordingNotch notch { fakes.notch, [this] { return snapshot(); } };
    std::function<bool()> offerMove = [this] {
        log.push_back(QStringLiteral("moveOffer") + snapshot());
        return false;
    };
    std::function<bool()> acquireLock;
    test::FakeStatusItem* statusItem = nullptr;
    AppDelegate* delegate = nullptr;
    int terminateCalls = 0;
};

} // namespace

TEST_F(AppDelegateTest, LaunchesInTheFixedOrder)
{
    setOnboarded();
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();

    const CallLog expected {
        QStringLiteral("moveOffer []"),
        QStringLiteral("instanceLock []"),
        QStringLiteral("titleFont []"),
        QStringLiteral("loginItem.status [menu]"),
        QStringLiteral("loginItem.register"),
        // The model, while it is built: Auto mode, then the hot key.
        QStringLiteral("autoSkill.refreshFromDefaults()"),
        QStringLiteral("hotKey.installHandler [menu]"),
        QStringLiteral("statusItem.make [menu model router commandCenter]"),
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);
    EXPECT_FALSE(commandCenterVisible()) << "the first surface waits for a later turn of the event loop";

    test::processEvents();
    // The model's queued idle card comes first, the Command Center after it.
    EXPECT_TRUE(logHas(QStringLiteral("notch.showIdlePrompt(")));
    EXPECT_EQ(notch.lastIdlePromptSnapshot, QStringLiteral(" [menu model router commandCenter statusItem]"));
    EXPECT_TRUE(commandCenterVisible());
    EXPECT_EQ(terminateCalls, 0);
}

TEST_F(AppDelegateTest, AcceptedMoveEndsTheProcessBeforeTouchingAnyData)
{
    // The real offer: an application image in Downloads, and the user agrees to move it.
    const QString image = test::testHome() + QStringLiteral("/Downloads/Forvale.AppImage");
    QDir().mkpath(QFileInfo(image).path());
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("image");
    file.close();
    offerMove = nullptr;
    auto app = std::make_unique<AppDelegate>(
        PlatformServices { clock, clock, settings, idleSource, workspace, hotKeyBackend, processRunner, loginItem,
            alerts, launcher, languageModel, savePanel,
            [] { return std::unique_ptr<StatusItem>(std::make_unique<test::FakeStatusItem>()); }, [](const QString&) {},
            AppInstaller::Environment { image, test::testHome() }, zoneWatch, reopenChannel },
        AppDelegate::LaunchOptions {});
    delegate = app.get();
    app->terminate = [this] { ++terminateCalls; };
    alerts.isRegular = [this] { return delegate->isRegularApplication(); };
    alerts.fake.answerNext(QStringLiteral("Move to Applications"));

    app->applicationDidFinishLaunching();

    EXPECT_EQ(app->outcome(), AppDelegate::LaunchOutcome::moved);
    EXPECT_EQ(terminateCalls, 1);
    ASSERT_EQ(launcher.starts().size(), 1);
    EXPECT_EQ(launcher.starts().first().program, test::testHome() + QStringLiteral("/Applications/Forvale.AppImage"));
    // The question came to the front, and the application went back to the tray after it.
    EXPECT_EQ(alerts.regularWhileUp, QList<bool> { true });
    EXPECT_FALSE(app->isRegularApplication());
    EXPECT_EQ(app->model(), nullptr);
    EXPECT_EQ(app->mainMenu(), nullptr);
    EXPECT_EQ(app->statusItem(), nullptr);
    EXPECT_EQ(hotKeyBackend.fake.installCalls, 0);
    EXPECT_EQ(loginItem.fake.statusReads(), 0);
    EXPECT_FALSE(QFile::exists(AppPaths::supportDir() + QLatin1Char('/') + AppPaths::instanceLockName));
}

TEST_F(AppDelegateTest, DeclinedMoveLaunchesInPlace)
{
    const QString image = test::testHome() + QStringLiteral("/Downloads/Forvale.AppImage");
    QDir().mkpath(QFileInfo(image).path());
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto app = std::make_unique<AppDelegate>(
        PlatformServices { clock, clock, settings, idleSource, workspace, hotKeyBackend, processRunner, loginItem,
            alerts, launcher, languageModel, savePanel,
            [] { return std::unique_ptr<StatusItem>(std::make_unique<test::FakeStatusItem>()); }, [](const QString&) {},
            AppInstaller::Environment { image, test::testHome() }, zoneWatch, reopenChannel },
        AppDelegate::LaunchOptions {});
    app->terminate = [this] { ++terminateCalls; };
    alerts.fake.answerNext(QStringLiteral("Not Now"));

    app->applicationDidFinishLaunching();

    EXPECT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);
    EXPECT_NE(app->model(), nullptr);
    EXPECT_TRUE(launcher.starts().isEmpty());
    EXPECT_EQ(terminateCalls, 0);
}

// A second copy asks the copy that runs to reopen and ends; only when that one does not answer does it say so in its
// alert first. Either way it touches no data.
TEST_F(AppDelegateTest, SecondCopyAsksTheRunningCopyToReopenAndTouchesNoData)
{
    // This process holds the lock, as a running copy would; the second copy starts in a child.
    const QString lockPath = AppPaths::supportDir() + QLatin1Char('/') + AppPaths::instanceLockName;
    const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    for (const bool answers : { true, false }) {
        SCOPED_TRACE(answers ? "the running copy answers" : "the running copy does not answer");
        const int status = test::runInChild([this, answers] {
            acquireLock = nullptr;
            alerts.fake.answerNext(0);
            reopenChannel.runningCopyAnswers = answers;
            auto app = makeDelegate();
            app->applicationDidFinishLaunching();
            if (app->outcome() != AppDelegate::LaunchOutcome::secondCopy)
                return 1;
            if (terminateCalls != 1)
                return 2;
            if (reopenChannel.askCalls != 1 || reopenChannel.listenCalls != 0)
                return 8;
            if (alerts.fake.shown().size() != (answers ? 0 : 1))
                return 3;
            if (!answers) {
                const Alert& shown = alerts.fake.shown().first();
                if (shown.text != QStringLiteral("Forvale is already running")
                    || shown.informativeText
                        != QStringLiteral("Another copy of Forvale is already using this computer's data. This one "
                                          "will close so your history stays safe.")
                    || shown.buttons != QStringList { QStringLiteral("OK") }
                    || alerts.regularWhileUp != QList<bool> { true })
                    return 4;
            }
            if (app->model() || app->mainMenu() || app->statusItem() || hotKeyBackend.fake.installCalls != 0)
                return 5;
            if (logHas(QStringLiteral("titleFont")) || logHas(QStringLiteral("loginItem")))
                return 6;
            if (settings.store().contains(QStringLiteral("login.autoRegistered")))
                return 7;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
    ::close(held);

    const QStringList files = QDir(AppPaths::supportDir()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList { AppPaths::instanceLockName });
}

TEST_F(AppDelegateTest, LaunchClearsTemporaryFilesACrashLeftOnceTheLockIsHeld)
{
    const QString folder = AppPaths::supportDir() + QLatin1Char('/');
    const QString settingsFolder = QFileInfo(settings.store().filePath()).absolutePath() + QLatin1Char('/');
    const QStringList leftovers = { folder + QStringLiteral(".sessions.jsonl.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp"),
        folder + QStringLiteral(".skills.json.1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp"),
        // A preferences write cut short: the settings format's scratch file beside the preferences.
        settingsFolder + QStringLiteral(".Forvale.conf.scratch.AbcDef") };
    const QString usersOwn = folder + QStringLiteral(".notes.tmp");
    const auto makeFiles = [&] {
        QDir().mkpath(settingsFolder);
        for (const QString& name : leftovers + QStringList { usersOwn }) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    };

    // Without a lock file another copy may be writing them: they stay.
    makeFiles();
    acquireLock = [] { return true; };
    auto unlocked = makeDelegate();
    unlocked->applicationDidFinishLaunching();
    if (SingleInstanceLock::fd() < 0) {
        for (const QString& name : leftovers)
            EXPECT_TRUE(QFileInfo::exists(name)) << qPrintable(name);
    }
    unlocked.reset();

    acquireLock = nullptr;
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    ASSERT_GE(SingleInstanceLock::fd(), 0);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(name)) << qPrintable(name);
    EXPECT_TRUE(QFileInfo::exists(usersOwn));
}

// A launch never takes a byte from the log, whatever its last line is: a line cut short by a crash, a session typed
// in by hand that misses its closing brace, a line of another program's. It stays, counted as unreadable, and the
// next session is appended on a line of its own.
TEST_F(AppDelegateTest, LaunchLeavesTheLogsLastLineAsItIs)
{
    const QByteArray whole = R"({"activeSeconds":1500,"endedAt":"2026-03-04T10:00:00Z",)"
                             R"("id":"5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F","note":"Outlined the intro",)"
                             R"("skillId":"building","source":"mac_app","startedAt":"2026-03-04T09:30:00Z"})"
                             "\n";
    const QByteArray handTyped = R"({"activeSeconds":1200,"endedAt":"2026-03-05T10:00:00Z",)"
                                 R"("id":"6F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F","note":"typed by hand",)"
                                 R"("skillId":"building","source":"manual","startedAt":"2026-03-05T09:40:00Z")";
    const struct {
        const char* what;
        QByteArray tail;
    } cases[] = {
        { "the start of a line", whole.left(40) },
        { "a hand-typed session without its closing brace", handTyped },
        { "another program's line", "exported by another tool" },
    };
    // One lock per process: the later launches keep the first one's.
    acquireLock = [] { return SingleInstanceLock::fd() >= 0 || SingleInstanceLock::acquire(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = whole + c.tail;
        {
            QFile file(AppPaths::sessionsFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(before), before.size());
        }
        setOnboarded();
        auto app = makeDelegate();
        app->applicationDidFinishLaunching();
        ASSERT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);
        ASSERT_GE(SingleInstanceLock::fd(), 0);
        EXPECT_EQ(AppPaths::readWhole(AppPaths::sessionsFile()), before);
        TrackerCore& tracker = app->model()->tracker();
        EXPECT_EQ(tracker.allSessions().size(), 1);
        EXPECT_EQ(tracker.allSessions().unreadableCount(), 1);

        ASSERT_TRUE(tracker.logManual(QStringLiteral("building"), 5, {}));
        EXPECT_TRUE(AppPaths::readWhole(AppPaths::sessionsFile()).value_or(QByteArray()).startsWith(before + '\n'));
        EXPECT_EQ(tracker.allSessions().size(), 2);
        EXPECT_EQ(tracker.allSessions().unreadableCount(), 1);
        app.reset();
    }
}

TEST_F(AppDelegateTest, FirstSurfaceDependsOnOnboardingAndHowTheLaunchCame)
{
    struct Case {
        const char* name;
        std::optional<bool> onboardDone;
        bool loginItemLaunch;
        bool welcome;
        bool commandCenter;
        bool introFlash;
    };
    const Case cases[] = {
        { "first launch", std::nullopt, false, true, false, false },
        { "first launch from the login item", std::nullopt, true, true, false, false },
        { "onboarding not finished", false, false, true, false, false },
        { "later launch from the login item", true, true, false, false, false },
        { "later ordinary launch", true, false, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.store().removeAll();
        if (c.onboardDone)
            settings.setOnboardDone(*c.onboardDone);
        log.clear();
        {
            auto app = makeDelegate(AppDelegate::LaunchOptions { c.loginItemLaunch });
            acquireLock = [] { return true; };
            app->applicationDidFinishLaunching();
            ASSERT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);
            // The welcome window is drawn by onboarding; here it is a plain stand-in.
            app->router()->registerWindow(WindowKind::welcome, [](ManagedWindow::CloseAction) { return new QWidget; });
            test::processEvents();

            const ManagedWindow* welcome = app->router()->managedWindow(WindowKind::welcome);
            EXPECT_EQ(welcome && welcome->isOpen(), c.welcome);
            EXPECT_EQ(commandCenterVisible(), c.commandCenter);
            EXPECT_EQ(settings.isNotchIntroFlashed(), c.introFlash);
            if (welcome)
                app->router()->managedWindow(WindowKind::welcome)->close();
        }
        delegate = nullptr;
    }
}

TEST_F(AppDelegateTest, FirstLaunchOpensTheWelcomeAtItsFirstStep)
{
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    EXPECT_FALSE(app->router()->missingWindows().contains(WindowKind::welcome));
    test::processEvents();
    const ManagedWindow* welcome = app->router()->managedWindow(WindowKind::welcome);
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->isOpen());
    auto* view = qobject_cast<WelcomeView*>(welcome->rootView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->step(), 0);
    EXPECT_EQ(welcome->window()->size(), QSize(WelcomeView::contentWidth, WelcomeView::contentHeight));
    EXPECT_FALSE(commandCenterVisible());
    EXPECT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);

    // Closing it at any step ends onboarding.
    app->router()->managedWindow(WindowKind::welcome)->close();
    EXPECT_TRUE(settings.isOnboardDone());
}

TEST_F(AppDelegateTest, LoginItemIsRegisteredOncePerInstallation)
{
    using Status = LoginItem::Status;
    struct Case {
        const char* name;
        std::optional<bool> flag;
        Status status;
        bool registerSucceeds;
        int statusReads;
        int registerCalls;
    };
    const Case cases[] = {
        { "first run, not a login item", std::nullopt, Status::notRegistered, true, 1, 1 },
        { "first run, already a login item", std::nullopt, Status::enabled, true, 1, 0 },
        { "first run, unavailable", std::nullopt, Status::unavailable, true, 1, 0 },
        { "first run, registration fails", std::nullopt, Status::notRegistered, false, 1, 1 },
        { "flag stored false", false, Status::notRegistered, true, 1, 1 },
        { "already done once", true, Status::notRegistered, true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.store().removeAll();
        if (c.flag)
            settings.setLoginAutoRegistered(*c.flag);
        RecordingLoginItem item(log, [] { return QString(); });
        item.fake.setStatus(c.status);
        item.fake.registerSucceeds = c.registerSucceeds;
        // Launch twice: the second launch finds the flag and leaves the login item alone.
        for (int launch = 0; launch < 2; ++launch) {
            acquireLock = [] { return true; };
            PlatformServices services { clock, clock, settings, idleSource, workspace, hotKeyBackend, processRunner,
                item, alerts, launcher, languageModel, savePanel,
                [] { return std::unique_ptr<StatusItem>(std::make_unique<test::FakeStatusItem>()); },
                [](const QString&) {}, AppInstaller::Environment { {}, test::testHome() }, zoneWatch, reopenChannel };
            AppDelegate::Steps steps;
            steps.acquireInstanceLock = [] { return true; };
            steps.registerTitleFont = [] {};
            steps.ceremonyPage.emplace();
            AppDelegate app(std::move(services), {}, steps, {});
            app.terminate = [] {};
            app.applicationDidFinishLaunching();
            test::processEvents();
        }
        EXPECT_EQ(item.fake.statusReads(), c.statusReads);
        EXPECT_EQ(item.fake.registerCalls(), c.registerCalls);
        EXPECT_TRUE(settings.isLoginAutoRegistered());
    }
}

TEST_F(AppDelegateTest, QuitRunsTheShutdownStepsOnceAndLogsTheRunningSession)
{
    setOnboarded();
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    test::processEvents();

    hotKeyBackend.fake.press();
    ASSERT_TRUE(test::waitUntil([&] { return app->model()->tracker().state() == TrackerState::running; }));
    clock.advance(90);

    app->quitFromMenu();
    app->quitFromMenu();
    app->applicationWillTerminate();

    EXPECT_EQ(logLines().size(), 1);
    EXPECT_EQ(app->model()->tracker().state(), TrackerState::idle);
    EXPECT_EQ(hotKeyBackend.fake.unregisterCalls, 1);
    EXPECT_FALSE(hotKeyBackend.fake.hasKey());
    EXPECT_GE(terminateCalls, 1);
    // No stop card while quitting; the collapse ripple still plays.
    EXPECT_FALSE(logHas(QStringLiteral("stopSummary.show(")));
    EXPECT_TRUE(logHas(QStringLiteral("ripple.play(collapse")));
}

TEST_F(AppDelegateTest, SessionStartAndEndPlayTheCeremonyOverTheScreen)
{
    // The composition root's own ceremony: the native start ceremony over every screen, then the collapse ripple.
    setOnboarded();
    workspace.composites = true;
    auto app = makeDelegate({}, true, true);
    app->applicationDidFinishLaunching();
    test::processEvents();
    const auto overlays = [] {
        QStringList contents;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("ceremonyOverlay") && window->isVisible())
                contents.append(window->findChildren<QWidget*>().value(0)->objectName());
        }
        return contents;
    };
    const qsizetype screens = QGuiApplication::screens().size();

    hotKeyBackend.fake.press();
    ASSERT_TRUE(test::waitUntil([&] { return overlays().size() == screens; }, 10000));
    EXPECT_EQ(overlays().value(0), QStringLiteral("ceremonyLayers"));
    EXPECT_TRUE(settings.isCeremonyBlackout());

    hotKeyBackend.fake.press();
    ASSERT_TRUE(test::waitUntil([&] { return app->model()->tracker().state() == TrackerState::idle; }));
    EXPECT_EQ(overlays(), QStringList(screens, QStringLiteral("collapseRipple")));
}

TEST_F(AppDelegateTest, EveryWayOutEndsTheEventLoop)
{
    setOnboarded();
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> quit;
    };
    const Case cases[] = {
        { "Quit Forvale command", [](AppDelegate& app) { app.mainMenu()->quitAction()->trigger(); } },
        { "the panel's Quit", [](AppDelegate& app) { invokeAction(app.commandCenter()->view()->actions().quit); } },
        { "the system's request", [](AppDelegate& app) { app.terminationRequested(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminateCalls = 0;
        auto app = makeDelegate();
        acquireLock = [] { return true; };
        app->applicationDidFinishLaunching();
        test::processEvents();
        c.quit(*app);
        EXPECT_EQ(terminateCalls, 1);
        EXPECT_FALSE(hotKeyBackend.fake.hasKey()) << "the shutdown steps ran first";
    }
}

TEST_F(AppDelegateTest, QuitAsksFirstWhenTheRunningSessionCannotBeSaved)
{
    setOnboarded();
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> quit;
        std::optional<int> answer; // none: nobody is asked
        bool quits;
    };
    const auto menuQuit = [](AppDelegate& app) { app.mainMenu()->quitAction()->trigger(); };
    const Case cases[] = {
        { "keep running", menuQuit, 0, false },
        { "dismissed", menuQuit, Alerts::noButton, false },
        { "quit anyway", menuQuit, AppDelegate::quitAnywayButton, true },
        { "the panel's Quit, kept", [](AppDelegate& app) { invokeAction(app.commandCenter()->view()->actions().quit); },
            0, false },
        { "the system's request", [](AppDelegate& app) { app.terminationRequested(); }, std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminateCalls = 0;
        alerts.fake = test::FakeAlerts();
        acquireLock = [] { return true; };
        auto app = makeDelegate();
        app->applicationDidFinishLaunching();
        test::processEvents();
        AppModel& model = *app->model();
        model.toggleForvale();
        clock.advance(90);
        ASSERT_EQ(model.tracker().state(), TrackerState::running);
        // The log cannot be written (as on a full disk); the marker written at the start stays.
        const QString blocker = AppPaths::sessionsFile() + QStringLiteral("/blocker");
        ASSERT_TRUE(QDir().mkpath(blocker));
        model.tracker().drainPendingIO();

        if (c.answer)
            alerts.fake.answerNext(*c.answer);
        c.quit(*app);

        EXPECT_EQ(terminateCalls, c.quits ? 1 : 0);
        EXPECT_EQ(alerts.fake.shown().size(), c.answer ? 1 : 0);
        const QString storageError = model.tracker().storageError().value_or(QString());
        EXPECT_TRUE(storageError.contains(QStringLiteral("something other than a file stands at sessions.jsonl")))
            << storageError.toStdString();
        if (c.answer) {
            const Alert& asked = alerts.fake.shown().first();
            EXPECT_EQ(asked.text, QStringLiteral("Forvale couldn\u2019t save the running session"));
            EXPECT_TRUE(asked.informativeText.startsWith(storageError));
            // Quitting loses nothing for good: the marker stays, and the next launch offers the session back.
            EXPECT_TRUE(asked.informativeText.endsWith(
                QStringLiteral("If you quit now, the session is not in your history yet: the next time Forvale "
                               "starts, it offers back the minutes it had saved of it, for you to keep or discard.")))
                << asked.informativeText.toStdString();
            EXPECT_EQ(
                asked.buttons, QStringList({ QStringLiteral("Keep Forvale Running"), QStringLiteral("Quit Anyway") }));
        }
        EXPECT_TRUE(QFileInfo::exists(AppPaths::openSessionMarker())) << "what a later launch can recover";
        if (!c.quits) {
            // Still running, still listening; once space is free the same quit logs the session and ends.
            EXPECT_EQ(model.tracker().state(), TrackerState::running);
            EXPECT_TRUE(hotKeyBackend.fake.hasKey());
            EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { storageError, AppModel::NoteKind::failure }));
            ASSERT_TRUE(QDir(AppPaths::sessionsFile()).removeRecursively());
            c.quit(*app);
            EXPECT_EQ(terminateCalls, 1);
            EXPECT_EQ(alerts.fake.shown().size(), 1);
            EXPECT_EQ(logLines().size(), 1);
            EXPECT_FALSE(QFileInfo::exists(AppPaths::openSessionMarker()));
        }
        app.reset();
        QDir(AppPaths::sessionsFile()).removeRecursively();
        QFile::remove(AppPaths::sessionsFile());
        QFile::remove(AppPaths::openSessionMarker());
    }
}

// A note that neither the log nor the kept notes' file can take (no room at all) is told before the application goes,
// with the note in it. The user who quits is asked while the application can still stay: "Keep Forvale Running" (the
// default, also when the alert is dismissed) leaves everything running with the note kept and shown in the panel, and
// once there is room the same quit writes it and ends; "Quit Anyway" ends. When the system ends the application and
// nobody may be there to answer, the tray's notification, which the desktop keeps, tells it.
TEST_F(AppDelegateTest, QuitAsksAboutANoteThatCannotBeKeptForLater)
{
    setOnboarded();
    const auto menuQuit = [](AppDelegate& app) { app.mainMenu()->quitAction()->trigger(); };
    const struct {
        const char* name;
        std::function<void(AppDelegate&)> quit;
        std::optional<int> answer; // none: nobody is asked
        bool quits;
    } cases[] = {
        { "the user's quit, kept running", menuQuit, 0, false },
        { "the user's quit, the alert dismissed", menuQuit, Alerts::noButton, false },
        { "the user's quit, quit anyway", menuQuit, AppDelegate::quitAnywayButton, true },
        { "the system's request", [](AppDelegate& app) { app.terminationRequested(); }, std::nullopt, true },
    };
    const QString told = u"Your note couldn’t be added to its session or kept for later. Check available disk space "
                         "and folder permissions, then try again. (kept-notes.json: File too large) Once Forvale "
                         "quits, it is lost: “Nowhere to go”."_s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminateCalls = 0;
        alerts.fake = test::FakeAlerts();
        acquireLock = [] { return true; };
        auto app = makeDelegate();
        app->applicationDidFinishLaunching();
        test::processEvents();
        AppModel& model = *app->model();
        model.toggleForvale();
        clock.advance(300);
        model.toggleForvale();
        model.tracker().drainPendingIO();
        ASSERT_TRUE(fakes.stopSummary.isOpen());
        {
            const test::NoRoomLeft full;
            fakes.stopSummary.close(u"Nowhere to go"_s);
            model.tracker().drainPendingIO();
            test::processEvents();
            if (c.answer)
                alerts.fake.answerNext(*c.answer);
            c.quit(*app);
        }
        EXPECT_EQ(terminateCalls, c.quits ? 1 : 0);
        ASSERT_EQ(alerts.fake.shown().size(), c.answer ? 1 : 0);
        if (c.answer) {
            const Alert& asked = alerts.fake.shown().first();
            EXPECT_EQ(asked.text, u"Forvale couldn’t keep your note"_s);
            EXPECT_EQ(asked.informativeText, told);
            EXPECT_EQ(asked.buttons, QStringList({ u"Keep Forvale Running"_s, u"Quit Anyway"_s }));
        } else {
            // After the one that told the note was kept, when the card closed with it.
            ASSERT_FALSE(statusItem->warnings().isEmpty());
            EXPECT_EQ(statusItem->warnings().last(), u"Forvale couldn’t keep your note\n"_s + told);
        }
        if (!c.quits) {
            // Still running, the note kept and in sight; once there is room, the same quit writes it and ends.
            EXPECT_TRUE(hotKeyBackend.fake.hasKey());
            CommandCenterView* panel = app->commandCenter()->view();
            EXPECT_EQ(panel->findChild<QLabel*>(u"headerSubtitle"_s)->text(),
                u"Your note couldn’t be added to its session or kept for later. Check available disk space and "
                "folder permissions, then try again. (kept-notes.json: File too large) Once Forvale quits, it is "
                "lost."_s);
            const QList<QLabel*> kept = panel->findChildren<QLabel*>(u"keptNoteText"_s);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(kept.first()->text(), u"Kept until the log can take it: “Nowhere to go”."_s);
            c.quit(*app);
            EXPECT_EQ(terminateCalls, 1);
            EXPECT_EQ(alerts.fake.shown().size(), 1);
            ASSERT_EQ(logLines().size(), 1);
            EXPECT_TRUE(logLines().first().contains("Nowhere to go"));
        }
        app.reset();
        QFile::remove(AppPaths::sessionsFile());
    }
    EXPECT_EQ(AppDelegate::notesLostAtQuitAlert(told, 2, true).text, u"Forvale couldn’t keep your notes"_s);
}

// A note lost as the system ends the application is told by the desktop's notification, which outlives the process;
// where the notification service does not take it, the alert tells it, as where there is no tray: the tray's own
// notice would end with the process, unread.
TEST_F(AppDelegateTest, ANoteLostAsTheSystemEndsTheApplicationIsToldWhereItOutlivesTheProcess)
{
    const QString told = u"Your note couldn’t be added to its session or kept for later. Once Forvale quits, it is "
                         "lost: “Nowhere to go”."_s;
    for (const bool serviceTakesIt : { true, false }) {
        SCOPED_TRACE(serviceTakesIt ? "the notification service takes it" : "no notification service takes it");
        alerts.fake = test::FakeAlerts();
        acquireLock = [] { return true; };
        auto app = makeDelegate();
        app->applicationDidFinishLaunching();
        test::processEvents();
        statusItem->setWarningsOutliveTheProcess(serviceTakesIt);
        const QStringList warnedBefore = statusItem->warnings();
        if (!serviceTakesIt)
            alerts.fake.answerNext(u"OK"_s);

        emit app->model()->notesLostAtQuit(told, 1);
        if (serviceTakesIt) {
            EXPECT_EQ(
                statusItem->warnings(), warnedBefore + QStringList { u"Forvale couldn’t keep your note\n"_s + told });
            EXPECT_TRUE(alerts.fake.shown().isEmpty());
        } else {
            EXPECT_EQ(statusItem->warnings(), warnedBefore);
            ASSERT_EQ(alerts.fake.shown().size(), 1);
            EXPECT_EQ(alerts.fake.shown().first().text, u"Forvale couldn’t keep your note"_s);
            EXPECT_EQ(alerts.fake.shown().first().informativeText, told);
            EXPECT_EQ(alerts.fake.shown().first().buttons, QStringList { u"OK"_s });
        }
        app.reset();
    }
}

TEST_F(AppDelegateTest, QuitBeforeLaunchingJustEnds)
{
    auto app = makeDelegate();
    app->quitFromMenu();
    app->applicationWillTerminate();
    EXPECT_EQ(terminateCalls, 1);
}

TEST_F(AppDelegateTest, TerminationSignalRunsTheShutdownOnce)
{
    setOnboarded();
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    app->listenForShutdownRequests(*qApp);
    test::processEvents();

    // Without our handler in place a raised SIGTERM would end the test run.
    struct sigaction current { };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    ASSERT_NE(current.sa_handler, SIG_DFL);
    ASSERT_NE(current.sa_handler, SIG_IGN);

    hotKeyBackend.fake.press();
    ASSERT_TRUE(test::waitUntil([&] { return app->model()->tracker().state() == TrackerState::running; }));
    clock.advance(120);

    ::raise(SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return terminateCalls == 1; }));
    ::raise(SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return terminateCalls == 2; }));
    app->applicationWillTerminate();

    EXPECT_EQ(logLines().size(), 1);
    EXPECT_EQ(hotKeyBackend.fake.unregisterCalls, 1);

    app.reset();
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "the signal goes back to its earlier handler";
}

TEST_F(AppDelegateTest, StatusItemClickTogglesTheCommandCenterAndBringsTheIdleCard)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    ASSERT_NE(statusItem, nullptr);
    ASSERT_FALSE(commandCenterVisible());
    log.clear();

    statusItem->click();
    EXPECT_TRUE(commandCenterVisible());
    EXPECT_TRUE(statusItem->isHighlighted());
    EXPECT_TRUE(logHas(QStringLiteral("notch.showIdlePrompt(")));

    statusItem->click();
    EXPECT_FALSE(commandCenterVisible());
    EXPECT_FALSE(statusItem->isHighlighted());
}

// A tray that ends or restarts takes the open panel with its icon: the panel hung under an icon that is gone, and the
// first click on the icon the new tray shows opens the panel rather than closing it where nothing is.
TEST_F(AppDelegateTest, ThePanelGoesWithItsIconAndTheNewIconsFirstClickOpensIt)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    statusItem->setGeometry(QRect(screen.right() - 22, screen.top() + 1, 22, 22));
    statusItem->click();
    ASSERT_TRUE(commandCenterVisible());

    statusItem->movePlace(QRect());
    EXPECT_FALSE(commandCenterVisible()) << "the panel stayed where the icon was";
    EXPECT_FALSE(statusItem->isHighlighted());
    // The new tray at the bottom of the screen.
    const QRect icon(screen.center().x(), screen.bottom() - 22, 22, 22);
    statusItem->movePlace(icon);
    EXPECT_FALSE(commandCenterVisible());
    statusItem->click();
    EXPECT_TRUE(commandCenterVisible()) << "the new icon's first click did not open the panel";
    const QRect panel = app->commandCenter()->panel()->geometry();
    EXPECT_LE(panel.bottom(), icon.top()) << "above the new icon";
    EXPECT_TRUE(panel.left() <= icon.center().x() && icon.center().x() <= panel.right());
}

// The tray's own notice, where the desktop has no notification service, stays clear of the open panel whichever edge
// the tray is on: the panel opens above a tray at the bottom, where the notice stood; it steps aside from it there,
// and goes back to its corner as the panel closes.
TEST_F(AppDelegateTest, TheTraysOwnNoticeStaysClearOfThePanelWhereverTheTrayIs)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool atTheTop : { true, false }) {
        SCOPED_TRACE(atTheTop ? "a tray at the top" : "a tray at the bottom");
        const QRect icon(screen.right() - 40, atTheTop ? screen.top() + 1 : screen.bottom() - 22, 22, 22);
        statusItem->movePlace(icon);
        const QPointer<TrayNotice> notice = TrayNotice::present(u"Forvale"_s,
            u"The session was saved, but its note could not be added. Your note is kept and will be added to its "
            "session once the log can take it."_s,
            CardSurface::translucent);
        ASSERT_FALSE(notice.isNull());
        const QRect alone = notice->geometry();
        EXPECT_FALSE(alone.intersects(icon));

        statusItem->click();
        ASSERT_TRUE(commandCenterVisible());
        const QRect panel = app->commandCenter()->panel()->frameGeometry();
        EXPECT_EQ(atTheTop, panel.top() > icon.top()) << "the panel hangs from its icon";
        const QRect shown = notice->geometry();
        EXPECT_FALSE(shown.intersects(panel));
        EXPECT_FALSE(shown.intersects(icon));
        EXPECT_TRUE(available.contains(shown));

        statusItem->click();
        ASSERT_FALSE(commandCenterVisible());
        EXPECT_EQ(notice->geometry(), alone);
        notice->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AppDelegateTest, TrayDotFollowsTheDesktopsReduceMotionDuringASession)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    app->model()->toggleForvale();
    test::processEvents();
    ASSERT_EQ(app->statusItem()->face(), StatusItemController::Face::breathingDot);

    workspace.setReducesMotion(true);
    EXPECT_EQ(app->statusItem()->face(), StatusItemController::Face::stillDot);
    EXPECT_EQ(app->statusItem()->pulseTimer(), nullptr);
    workspace.setReducesMotion(false);
    EXPECT_EQ(app->statusItem()->face(), StatusItemController::Face::breathingDot);
}

TEST_F(AppDelegateTest, CommandCenterIsCutToItsCardWhereNoCompositorBlendsIt)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();

    for (const bool composites : { false, true, false }) {
        workspace.composites = composites;
        statusItem->click();
        ASSERT_TRUE(commandCenterVisible());
        EXPECT_EQ(app->commandCenter()->panel()->isCutToCard(), !composites) << composites;
        EXPECT_EQ(app->commandCenter()->panel()->mask().isEmpty(), composites) << composites;
        statusItem->click();
        ASSERT_FALSE(commandCenterVisible());
    }
}

TEST_F(AppDelegateTest, ReopenShowsTheCommandCenterAndNeverTogglesIt)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    log.clear();

    EXPECT_FALSE(app->applicationShouldHandleReopen());
    EXPECT_TRUE(commandCenterVisible());
    EXPECT_FALSE(app->applicationShouldHandleReopen());
    EXPECT_TRUE(commandCenterVisible());
    EXPECT_EQ(std::count_if(log.cbegin(), log.cend(),
                  [](const QString& entry) { return entry.startsWith(QStringLiteral("notch.showIdlePrompt(")); }),
        2);
}

// A later launch's request reaches the running copy through the platform's channel, which it listens on once it holds
// the data: each request shows the panel (never hiding it) and brings up the notch's idle card.
TEST_F(AppDelegateTest, ALaterLaunchsRequestReopensTheRunningCopy)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    EXPECT_EQ(reopenChannel.listenCalls, 1);
    EXPECT_EQ(reopenChannel.askCalls, 0);
    test::processEvents();
    ASSERT_FALSE(commandCenterVisible()) << "a login-item launch shows no panel by itself";
    log.clear();

    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        reopenChannel.requestReopen();
        test::processEvents();
        EXPECT_TRUE(commandCenterVisible());
        EXPECT_EQ(std::count_if(log.cbegin(), log.cend(),
                      [](const QString& entry) { return entry.startsWith(QStringLiteral("notch.showIdlePrompt(")); }),
            request);
    }
}

// The hot key is pressed with no window in sight: a stop it cannot save is told at once, in the panel's words.
TEST_F(AppDelegateTest, HotKeyStopThatCannotBeSavedIsToldAtOnce)
{
    setOnboarded();
    const struct {
        const char* what;
        bool tray;
        bool panelOpen;
        bool warned; // by the tray's notification
        bool panelShown;
    } cases[] = {
        { "with a tray", true, false, true, false },
        { "without a tray the panel opens", false, false, false, true },
        { "the panel already open says it", true, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        acquireLock = [] { return true; }; // the process keeps the first launch's lock for good
        auto app = makeDelegate(AppDelegate::LaunchOptions { true }, c.tray);
        app->applicationDidFinishLaunching();
        test::processEvents();
        AppModel& model = *app->model();
        hotKeyBackend.fake.press();
        ASSERT_TRUE(test::waitUntil([&] { return model.tracker().state() == TrackerState::running; }));
        clock.advance(90);
        if (c.panelOpen)
            app->commandCenter()->show();
        // The log cannot be written (as on a full disk).
        const QString blocker = AppPaths::sessionsFile() + QStringLiteral("/blocker");
        ASSERT_TRUE(QDir().mkpath(blocker));

        hotKeyBackend.fake.press();
        ASSERT_TRUE(test::waitUntil([&] { return model.lastActionNote().has_value(); }));
        EXPECT_EQ(model.tracker().state(), TrackerState::running);
        const QString storageError = model.tracker().storageError().value_or(QString());
        ASSERT_TRUE(storageError.startsWith(QStringLiteral("Couldn\u2019t save your hours")))
            << storageError.toStdString();
        EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { storageError, AppModel::NoteKind::failure }));
        EXPECT_EQ(statusItem->warnings(),
            c.warned ? QStringList { QStringLiteral("Forvale\n") + storageError } : QStringList());
        EXPECT_EQ(app->commandCenter()->isVisible(), c.panelShown);
        EXPECT_EQ(app->commandCenter()->view()->state().lastActionNote, storageError);

        // Once there is room the next press stops it, and nothing more is told.
        ASSERT_TRUE(QDir(AppPaths::sessionsFile()).removeRecursively());
        hotKeyBackend.fake.press();
        ASSERT_TRUE(test::waitUntil([&] { return model.tracker().state() == TrackerState::idle; }));
        EXPECT_EQ(statusItem->warnings().size(), c.warned ? 1 : 0);
        app.reset();
        QFile::remove(AppPaths::sessionsFile());
    }
}

// The hot key and the capsule are used with no window of ours in sight: whatever they could not do is told at once
// by the tray's notification, in the words the panel's header shows for it.
TEST_F(AppDelegateTest, WhatTheHotKeyAndTheCapsuleCannotDoIsToldAtOnce)
{
    setOnboarded();
    const QString folder = AppPaths::supportDir();
    const QString blocker = AppPaths::sessionsFile() + QStringLiteral("/blocker");
    enum class Trouble { unusableFolder, unwritableLog };
    struct Case {
        const char* what;
        Trouble trouble;
        bool running; // a session runs when the user asks
        std::function<void(AppModel&)> ask;
        TrackerState after;
    };
    const Case cases[] = {
        { "a start by the hot key", Trouble::unusableFolder, false, [this](AppModel&) { hotKeyBackend.fake.press(); },
            TrackerState::idle },
        { "a start from the idle card", Trouble::unusableFolder, false, [this](AppModel&) { fakes.notch.tapBody(); },
            TrackerState::idle },
        { "a stop from the capsule", Trouble::unwritableLog, true, [this](AppModel&) { fakes.notch.tapBody(); },
            TrackerState::running },
        { "a switch from the capsule", Trouble::unwritableLog, true,
            [this](AppModel& model) { fakes.notch.pickChip(model.skills().at(1).id()); }, TrackerState::running },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        acquireLock = [] { return true; };
        if (c.trouble == Trouble::unusableFolder) {
            QDir(folder).removeRecursively();
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        auto app = makeDelegate(AppDelegate::LaunchOptions { true });
        app->applicationDidFinishLaunching();
        test::processEvents();
        AppModel& model = *app->model();
        if (c.running) {
            model.toggleForvale();
            ASSERT_EQ(model.tracker().state(), TrackerState::running);
            clock.advance(90);
            ASSERT_TRUE(QDir().mkpath(blocker));
        }
        ASSERT_FALSE(commandCenterVisible());

        c.ask(model);
        ASSERT_TRUE(test::waitUntil([&] { return !statusItem->warnings().isEmpty(); }));
        EXPECT_EQ(model.tracker().state(), c.after);
        const QString storageError = model.tracker().storageError().value_or(QString());
        ASSERT_FALSE(storageError.isEmpty());
        EXPECT_EQ(model.lastActionNote(), (AppModel::ActionNote { storageError, AppModel::NoteKind::failure }));
        EXPECT_EQ(statusItem->warnings(), QStringList { QStringLiteral("Forvale\n") + storageError });
        EXPECT_EQ(app->commandCenter()->view()->state().lastActionNote, storageError);

        app.reset();
        QFile::remove(folder);
        QDir(AppPaths::sessionsFile()).removeRecursively();
        QFile::remove(AppPaths::sessionsFile());
        QFile::remove(AppPaths::openSessionMarker());
    }
}

TEST_F(AppDelegateTest, WithoutATrayTheApplicationRunsAndTheHotKeyWorks)
{
    setOnboarded();
    auto app = makeDelegate({}, false);
    app->applicationDidFinishLaunching();
    test::processEvents();
    EXPECT_EQ(app->outcome(), AppDelegate::LaunchOutcome::running);
    ASSERT_TRUE(hotKeyBackend.fake.hasKey());

    hotKeyBackend.fake.press();
    EXPECT_TRUE(test::waitUntil([&] { return app->model()->tracker().state() == TrackerState::running; }));
    // The item still follows the tracker, unseen.
    EXPECT_TRUE(test::waitUntil([&] { return app->statusItem()->face() == StatusItemController::Face::breathingDot; }));
    hotKeyBackend.fake.press();
    EXPECT_TRUE(test::waitUntil([&] { return app->model()->tracker().state() == TrackerState::idle; }));
    EXPECT_EQ(logLines().size(), 1);
}

namespace {

// Hands the keyboard back to the window that held it when a stop card shows, as a window manager does with a window
// shown without activation; whatever the card takes later, it takes on purpose.
class WindowSystemThatShowsWithoutActivating : public QObject {
public:
    explicit WindowSystemThatShowsWithoutActivating(QWidget* holder)
        : m_holder(holder)
    {
        qApp->installEventFilter(this);
    }
    bool gaveTheKeyboardBack() const { return m_gaveBack; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<StopSummaryView*>(watched)) {
            QTimer::singleShot(0, this, [this] {
                if (m_holder && m_holder->isVisible()) {
                    m_holder->activateWindow();
                    m_gaveBack = true;
                }
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_holder;
    bool m_gaveBack = false;
};

} // namespace

// At an ordinary launch the panel opens with the keyboard, and Return there starts a session. Whichever way a
// session is stopped, the Command Center closes as the stop card comes up, so Return right after a stop starts
// nothing; the card leaves the keyboard where it was (it takes it only from a click into its field), so what the
// user types next goes on into the application they work in, and no note is written.
TEST_F(AppDelegateTest, ReturnRightAfterAStopStartsNothingAndTheCardLeavesTheKeyboard)
{
    setOnboarded();
    struct Case {
        const char* what;
        bool inAnotherWindow; // else the panel has the keyboard
        std::function<void(AppDelegate&)> stop;
    };
    const auto hotKey = [this](AppDelegate&) { hotKeyBackend.fake.press(); };
    const Case cases[] = {
        { "the hot key, with the panel open", false, hotKey },
        { "the panel's control", false,
            [](AppDelegate& app) { invokeAction(app.commandCenter()->view()->actions().toggleForvale); } },
        { "the capsule, with the panel open", false, [this](AppDelegate&) { fakes.notch.tapBody(); } },
        { "the hot key, typing elsewhere", true, hotKey },
    };
    const auto shownCard = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* card = qobject_cast<StopSummaryView*>(widget); card && card->isVisible())
                return card;
        }
        return static_cast<StopSummaryView*>(nullptr);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        acquireLock = [] { return true; };
        auto app = makeDelegate({}, true, false, true);
        app->applicationDidFinishLaunching();
        test::processEvents();
        ASSERT_TRUE(commandCenterVisible());
        AppModel& model = *app->model();
        hotKeyBackend.fake.press();
        ASSERT_TRUE(test::waitUntil([&] { return model.tracker().state() == TrackerState::running; }));
        clock.advance(600);
        QLineEdit elsewhere;
        QWidget* holder = app->commandCenter()->panel();
        if (c.inAnotherWindow) {
            app->commandCenter()->hide();
            elsewhere.show();
            holder = &elsewhere;
        } else {
            app->commandCenter()->show();
        }
        holder->activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == holder; }));

        // The card is shown without taking the keyboard, as the window system does it: whatever held the keyboard
        // and is still there keeps it, unless something takes it on purpose. The offscreen platform activates every
        // window it shows, so the keyboard goes back to the holder on the turn after the card's show event, before
        // anything the card itself asks for on that turn.
        WindowSystemThatShowsWithoutActivating windowSystem(holder);
        c.stop(*app);
        ASSERT_TRUE(test::waitUntil([&] { return model.tracker().state() == TrackerState::idle; }));
        ASSERT_NE(shownCard(), nullptr);
        test::processEvents();
        if (c.inAnotherWindow) {
            EXPECT_TRUE(windowSystem.gaveTheKeyboardBack());
            EXPECT_EQ(QApplication::focusWidget(), &elsewhere);
        }
        EXPECT_NE(QApplication::focusWidget(), shownCard()->noteField());
        EXPECT_FALSE(shownCard()->isNoteFocused());
        EXPECT_FALSE(commandCenterVisible());

        // Wherever the keyboard is now: another application's field, or, with the panel gone, on this platform the
        // card window itself, whose Return closes it without a note.
        if (QWidget* keyboard
            = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow()) {
            QTest::keyClicks(keyboard, QStringLiteral("Wired the parser"));
            QTest::keyClick(keyboard, Qt::Key_Return);
        }
        test::processEvents();
        EXPECT_EQ(model.tracker().state(), TrackerState::idle) << "Return started a session";
        if (c.inAnotherWindow) {
            EXPECT_EQ(elsewhere.text(), QStringLiteral("Wired the parser"));
            EXPECT_NE(shownCard(), nullptr) << "an untouched card waits for its own close";
        }
        if (StopSummaryView* card = shownCard())
            EXPECT_TRUE(card->note().isEmpty());
        // The application's shutdown closes a card still up, saving whatever was typed into it: nothing.
        app.reset();
        const QList<QByteArray> logged = logLines();
        ASSERT_EQ(logged.size(), 1);
        EXPECT_FALSE(logged[0].contains("Wired")) << "keys meant for another application became the note";
        QFile::remove(AppPaths::sessionsFile());
        QFile::remove(AppPaths::openSessionMarker());
    }
}

TEST_F(AppDelegateTest, CommandCenterShowsTheModelAndTheTracker)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();

    CommandCenterState state = AppDelegate::commandCenterState(model, settings);
    EXPECT_EQ(state.tracker, CommandCenterState::Tracker::idle);
    EXPECT_EQ(state.skillName, model.catalogue().by(model.selectedSkillId()).name());

    model.addSkill(QStringLiteral("Ceramics"), 0x336699);
    state = AppDelegate::commandCenterState(model, settings);
    ASSERT_TRUE(state.lastActionNote.has_value());
    EXPECT_EQ(state.lastActionNoteKind, CommandCenterState::NoteKind::success);
    model.addSkill(QStringLiteral("Ceramics"), 0x336699);
    state = AppDelegate::commandCenterState(model, settings);
    ASSERT_TRUE(state.lastActionNote.has_value());
    EXPECT_EQ(state.lastActionNoteKind, CommandCenterState::NoteKind::failure) << state.lastActionNote->toStdString();

    // The panel follows the model: the new skill is among the chips, and a start shows at once.
    ASSERT_NE(app->skillSection(), nullptr);
    EXPECT_EQ(app->skillSection()->skills(), model.skills());
    model.toggleForvale();
    EXPECT_EQ(app->commandCenter()->view()->state().tracker, CommandCenterState::Tracker::running);
    EXPECT_EQ(app->skillSection()->currentId(), *model.tracker().currentSkillId());
}

TEST_F(AppDelegateTest, ManualEntryWindowLogsThroughTheModelAndCarriesTheMenuCommands)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();

    ASSERT_TRUE(app->router()->isRegistered(WindowKind::quickLog));
    app->router()->showQuickLog();
    test::processEvents();
    ManagedWindow* window = app->router()->managedWindow(WindowKind::quickLog);
    ASSERT_TRUE(window && window->isOpen());
    auto* view = qobject_cast<QuickLogView*>(window->rootView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(window->window()->actions().contains(app->mainMenu()->quitAction()));
    EXPECT_TRUE(app->isRegularApplication()) << "an open window makes the application regular";

    view->setDuration(25);
    view->logEntry();
    EXPECT_EQ(logLines().size(), 1);
    test::processEvents();
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(app->isRegularApplication());
}

TEST_F(AppDelegateTest, ManualEntryWindowMakesRoomForItsErrorLine)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    app->router()->showQuickLog();
    test::processEvents();
    ManagedWindow* window = app->router()->managedWindow(WindowKind::quickLog);
    ASSERT_TRUE(window && window->isOpen());
    auto* view = qobject_cast<QuickLogView*>(window->rootView());
    ASSERT_NE(view, nullptr);
    const auto* card = view->findChild<DarkCard*>();
    ASSERT_NE(card, nullptr);
    const QSize before = window->window()->size();
    const int cardHeight = card->height();

    // 0 h 0 min and Return: the error line shows under the card.
    view->hoursField()->setText(QStringLiteral("0"));
    view->minutesField()->setText(QStringLiteral("0"));
    view->logEntry();
    test::processEvents();
    const QWidget* error = view->errorLine();
    ASSERT_TRUE(error->isVisible());

    // The window grows by the line and the form's spacing above it; the card keeps its height.
    EXPECT_EQ(window->window()->size(), QSize(before.width(), before.height() + error->height() + 14));
    EXPECT_EQ(view->geometry(), QRect(QPoint(0, 0), window->window()->size()));
    EXPECT_EQ(card->height(), cardHeight);
    EXPECT_EQ(error->geometry().top(), card->geometry().bottom() + 1 + 14);
    EXPECT_LE(error->geometry().bottom(), view->cancelButton()->geometry().top());
    EXPECT_EQ(view->cancelButton()->geometry().bottom() + 1 + 20, view->height());
    // Inside the card, the note's well and its footer each keep their room.
    const QWidget* well = view->noteField()->parentWidget();
    const QRect wellRect(well->mapTo(view, QPoint(0, 0)), well->size());
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Optional."))) {
            const QRect footer(label->mapTo(view, QPoint(0, 0)), label->size());
            EXPECT_LE(wellRect.bottom(), footer.top());
            EXPECT_GE(footer.height(), label->sizeHint().height());
        }
    }
}

TEST_F(AppDelegateTest, SettingsOpensFromThePanelAndEditsWhatTheModelReads)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();

    NavRow* settingsRow = nullptr;
    for (NavRow* row : app->commandCenter()->view()->findChildren<NavRow*>()) {
        if (row->title() == QStringLiteral("Settings"))
            settingsRow = row;
    }
    ASSERT_NE(settingsRow, nullptr);
    EXPECT_EQ(settingsRow->key(), QKeySequence(QStringLiteral("Ctrl+,")));
    settingsRow->click();
    test::processEvents();

    ManagedWindow* window = app->router()->managedWindow(WindowKind::settings);
    ASSERT_TRUE(window && window->isOpen());
    EXPECT_EQ(window->window()->size(), QSize(480, 620));
    auto* view = qobject_cast<SettingsView*>(window->rootView());
    ASSERT_NE(view, nullptr);
    view->focusSection()->setIdleMinutes(1);
    EXPECT_EQ(app->model()->idle().thresholdSeconds(), 60.0);
    // The hot key took its shortcut at launch, and the GENERAL card says so.
    EXPECT_FALSE(view->generalSection()->hotKeyActive()->isHidden());
}

TEST_F(AppDelegateTest, ShowingTheWelcomeAgainLeavesARunningSessionInTheLog)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();
    model.toggleForvale();
    ASSERT_EQ(model.tracker().state(), TrackerState::running);
    QSignalSpy welcomeAsked(&model, &AppModel::welcomeRequested);

    app->router()->showSettings();
    auto* view = qobject_cast<SettingsView*>(app->router()->managedWindow(WindowKind::settings)->rootView());
    ASSERT_NE(view, nullptr);
    view->generalSection()->welcomeButton()->click();
    EXPECT_FALSE(settings.isOnboardDone());
    EXPECT_TRUE(settings.store().contains(QStringLiteral("hint.hotkey.shown")));
    EXPECT_FALSE(settings.isHotkeyHintShown());
    EXPECT_EQ(welcomeAsked.size(), 1);
    // The router opens the welcome on a later turn.
    EXPECT_EQ(app->router()->managedWindow(WindowKind::welcome), nullptr);
    test::processEvents();
    ASSERT_NE(app->router()->managedWindow(WindowKind::welcome), nullptr);
    EXPECT_TRUE(app->router()->managedWindow(WindowKind::welcome)->isOpen());

    // Onboarding counts as not done now, yet the session that was running is no practice.
    clock.advance(600);
    model.toggleForvale();
    test::processEvents();
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(AppDelegateTest, TheWelcomeComesBackWhenThePracticeCardClosesNotTheCardItReplaced)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true }, true, false, true);
    app->applicationDidFinishLaunching();
    test::processEvents();
    const auto shownCards = [] {
        QList<StopSummaryView*> cards;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* card = qobject_cast<StopSummaryView*>(widget); card && card->isVisible())
                cards.append(card);
        }
        return cards;
    };

    // A real session's card is still up when the practice session's card comes.
    pressHotKey();
    clock.advance(600);
    pressHotKey();
    ASSERT_EQ(shownCards().size(), 1);
    app->router()->showSettings();
    qobject_cast<SettingsView*>(app->router()->managedWindow(WindowKind::settings)->rootView())
        ->generalSection()
        ->welcomeButton()
        ->click();
    test::processEvents();
    auto* view = qobject_cast<WelcomeView*>(app->router()->managedWindow(WindowKind::welcome)->rootView());
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(
        view->currentColumn()->findChild<QLineEdit*>(QStringLiteral("projectField")), QStringLiteral("Guitar"));
    view->primaryButton()->click();
    view->primaryButton()->click();
    ASSERT_EQ(view->step(), 2);
    pressHotKey();
    ASSERT_EQ(view->step(), 3);
    clock.advance(90);
    pressHotKey();
    test::processEvents();

    // The first card made way for the practice card: the welcome waits for the practice card itself.
    const QList<StopSummaryView*> cards = shownCards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(view->step(), 3);
    EXPECT_TRUE(view->waitingForStopCard());
    cards.front()->doneButton()->click();
    test::processEvents();
    EXPECT_EQ(view->step(), 4);
    EXPECT_EQ(logLines().size(), 1) << "only the real session is logged";
}

TEST_F(AppDelegateTest, EraseFromSettingsDropsTheRunningSessionAndEveryDataFileButNothingElse)
{
    setOnboarded();
    settings.setDailyGoalHours(6);
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();
    model.toggleForvale();
    clock.advance(600);
    model.toggleForvale();
    test::processEvents();
    ASSERT_EQ(logLines().size(), 1);
    model.toggleForvale();
    clock.advance(300);
    ASSERT_EQ(model.tracker().state(), TrackerState::running);
    const LoginItem::Status loginStatus = loginItem.status();

    app->router()->showSettings();
    auto* view = qobject_cast<SettingsView*>(app->router()->managedWindow(WindowKind::settings)->rootView());
    ASSERT_NE(view, nullptr);
    DataSection& data = *view->dataSection();
    data.eraseButton()->click();
    ASSERT_TRUE(data.isConfirmingErase());
    EXPECT_TRUE(QFileInfo::exists(AppPaths::sessionsFile())) << "nothing goes before the confirmation";
    data.confirmButton()->click();
    test::processEvents();

    EXPECT_EQ(data.eraseStatus(), QStringLiteral("Erased all local Forvale data."));
    EXPECT_EQ(model.tracker().state(), TrackerState::idle);
    for (const QString& file : AppPaths::allDataFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    // The goal shown goes back to its default, which its row then stores like any change.
    EXPECT_EQ(view->focusSection()->dailyGoalHours(), 2.0);
    EXPECT_EQ(settings.dailyGoalHours(), 2.0);
    EXPECT_FALSE(settings.store().contains(QStringLiteral("onboard.done")));
    // The data folder, the lock that keeps a second copy out and the login item stay.
    EXPECT_TRUE(QFileInfo(AppPaths::supportDir()).isDir());
    EXPECT_TRUE(QFileInfo::exists(AppPaths::supportDir() + u'/' + AppPaths::instanceLockName));
    EXPECT_EQ(loginItem.status(), loginStatus);
}

TEST_F(AppDelegateTest, LaunchOptionsRecogniseTheLoginItem)
{
    using Options = AppDelegate::LaunchOptions;
    EXPECT_TRUE(
        Options::fromArguments({ QStringLiteral("forvale"), QStringLiteral("--login-item") }).isLoginItemLaunch);
    EXPECT_FALSE(Options::fromArguments({ QStringLiteral("forvale") }).isLoginItemLaunch);
    EXPECT_FALSE(Options::fromArguments({ QStringLiteral("--login-item") }).isLoginItemLaunch)
        << "the program's own name is not an argument";
    EXPECT_FALSE(
        Options::fromArguments({ QStringLiteral("forvale"), QStringLiteral("--login-items") }).isLoginItemLaunch);
}

TEST_F(AppDelegateTest, CommandCenterOpensAtTheFullHeightOfItsContent)
{
    setOnboarded();
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    test::processEvents();
    ASSERT_TRUE(commandCenterVisible());
    test::processEvents();

    // The panel was measured before it was ever shown, with the chips already in: nothing may come out squashed.
    CommandCenterController& commandCenter = *app->commandCenter();
    EXPECT_EQ(commandCenter.panel()->height(), commandCenter.view()->sizeHint().height());
    ASSERT_NE(app->skillSection(), nullptr);
    ASSERT_FALSE(app->skillSection()->chips().isEmpty());
    for (const QWidget* chip : app->skillSection()->chips())
        EXPECT_GE(chip->height(), chip->sizeHint().height());
}

// After a crash the recovery card comes up first, then the Command Center opens at the same corner: the card must
// not end up under the panel.
TEST_F(AppDelegateTest, RecoveryCardStepsAsideWhileTheCommandCenterIsOpen)
{
    setOnboarded();
    QDir().mkpath(AppPaths::supportDir());
    QFile marker(AppPaths::openSessionMarker());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(R"({"activeSeconds":720,"id":"157E119B-743C-4CCE-8F5D-404F5D2AE0D8",)"
                 R"("lastSeenAt":"2026-03-02T09:31:58Z","skillId":"building","startedAt":"2026-03-02T09:19:58Z"})");
    marker.close();
    TopRightCardSlot& corner = TopRightCardSlot::shared();
    ASSERT_EQ(corner.obstacle(), std::nullopt);

    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    test::processEvents();
    ASSERT_TRUE(commandCenterVisible());
    RecoveryNoticeController& recovery = app->model()->recovery();
    ASSERT_TRUE(recovery.isShown());

    // The panel's frame is the corner's obstacle while it is shown, and follows it when it moves.
    const CommandCenterPanel* panel = app->commandCenter()->panel();
    ASSERT_EQ(corner.obstacle(), panel->frameGeometry());
    const QRect card = recovery.panel()->geometry();
    EXPECT_FALSE(card.intersects(panel->frameGeometry()));
    EXPECT_EQ(panel->frameGeometry().x() - (card.right() + 1), 12);
    app->commandCenter()->panel()->move(panel->pos() + QPoint(-30, 0));
    EXPECT_EQ(corner.obstacle(), panel->frameGeometry());
    EXPECT_EQ(panel->frameGeometry().x() - (recovery.panel()->geometry().right() + 1), 12);

    // Closed, it covers nothing: the card goes back to the corner.
    app->commandCenter()->hide();
    EXPECT_EQ(corner.obstacle(), std::nullopt);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(recovery.panel()->geometry().right() + 1, available.right() + 1 - 12);

    // Shown again and then taken down with the application: the process-wide corner is left clear.
    app->commandCenter()->show();
    EXPECT_EQ(corner.obstacle(), panel->frameGeometry());
    app.reset();
    EXPECT_EQ(corner.obstacle(), std::nullopt);
}

// Each click changes the selection, which rebuilds the chips while the click is still being handled: the choice
// must land on the chip clicked, idle and mid-session, and nothing may read a rebuilt chip's closure.
TEST_F(AppDelegateTest, EveryChipClickedInTurnFilesTheChoiceUnderThatSkill)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();
    ASSERT_NE(app->skillSection(), nullptr);
    const QList<SkillChip*> chips = app->skillSection()->chips();
    ASSERT_GE(chips.size(), 3);

    for (SkillChip* chip : chips) {
        const QString id = chip->skill().id();
        chip->click();
        EXPECT_EQ(model.selectedSkillId(), id);
        EXPECT_EQ(settings.lastUsedSkillId(), id);
        EXPECT_EQ(app->skillSection()->currentId(), id);
    }

    // A switch mid-session logs the time so far under the skill left and goes on under the one clicked.
    const QString first = chips[0]->skill().id();
    const QString second = chips[1]->skill().id();
    chips[0]->click();
    model.toggleForvale();
    ASSERT_EQ(model.tracker().currentSkillId(), first);
    clock.advance(90);
    chips[1]->click();
    EXPECT_EQ(model.tracker().currentSkillId(), second);
    EXPECT_EQ(settings.lastUsedSkillId(), second);
    const SessionHistory logged = model.tracker().allSessions();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].skillId(), first);
}

TEST_F(AppDelegateTest, UnusableDataFolderShowsItsErrorInThePanelAndTheToolTip)
{
    setOnboarded();
    const QString folder = AppPaths::supportDir();
    QDir(folder).removeRecursively();
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    const std::optional<QString> error = app->model()->tracker().storageError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(statusItem->toolTip(), QStringLiteral("Forvale\n") + *error);
    const CommandCenterState state = app->commandCenter()->view()->state();
    EXPECT_EQ(state.lastActionNote, error);
    EXPECT_EQ(state.lastActionNoteKind, CommandCenterState::NoteKind::failure);

    // A note the user must read comes first; a success does not hide the error.
    app->model()->addSkill(QStringLiteral("Build"), 0x336699);
    EXPECT_NE(app->commandCenter()->view()->state().lastActionNote, error);
    app->model()->selectSkill(app->model()->skills().constFirst().id(), AppModel::SkillSelectionOrigin::human);
    EXPECT_EQ(app->commandCenter()->view()->state().lastActionNote, error);

    // Mended, the next start clears it everywhere.
    QFile::remove(folder);
    app->model()->toggleForvale();
    ASSERT_EQ(app->model()->tracker().state(), TrackerState::running);
    EXPECT_EQ(statusItem->toolTip(), QStringLiteral("Forvale"));
    EXPECT_EQ(app->commandCenter()->view()->state().lastActionNote, std::nullopt);
}

// A session started while no byte can be written runs without its crash-recovery marker: the storage error says so in
// the panel's header and the tray's tool tip for as long as the marker cannot be written, and the minute's refresh
// writes it, and takes the error away, as soon as there is room again.
TEST_F(AppDelegateTest, ASessionStartedOnAFullDiskShowsTheStorageErrorUntilItsMarkerIsWritten)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();
    TrackerCore& tracker = model.tracker();
    const auto shown = [&] { return app->commandCenter()->view()->state().lastActionNote; };

    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit noRoom = previous;
    noRoom.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &noRoom);
    model.toggleForvale();
    ASSERT_EQ(tracker.state(), TrackerState::running);
    for (const int seconds : { 1, 60, 60 }) {
        clock.advance(seconds);
        tracker.tick();
        tracker.drainPendingIO();
        test::processEvents();
        EXPECT_FALSE(QFileInfo::exists(AppPaths::openSessionMarker()));
        const std::optional<QString> error = tracker.storageError();
        ASSERT_TRUE(error.has_value()) << "after " << seconds << " s";
        EXPECT_TRUE(error->startsWith(QStringLiteral("Couldn\u2019t save your hours.")));
        EXPECT_TRUE(error->contains(QStringLiteral("open-session.json"))) << error->toStdString();
        EXPECT_EQ(shown(), error);
        EXPECT_EQ(statusItem->toolTip(), QStringLiteral("Forvale\n") + *error);
    }

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    clock.advance(30);
    tracker.tick();
    tracker.drainPendingIO();
    test::processEvents();
    EXPECT_TRUE(tracker.storageError().has_value()) << "cleared before the next write was known";
    clock.advance(30);
    tracker.tick();
    tracker.drainPendingIO();
    test::processEvents();
    EXPECT_TRUE(QFileInfo::exists(AppPaths::openSessionMarker()));
    EXPECT_EQ(tracker.storageError(), std::nullopt);
    EXPECT_EQ(shown(), std::nullopt);
    EXPECT_EQ(statusItem->toolTip(), QStringLiteral("Forvale"));
}

// A new user's first launch: the welcome from its first step to its last, the practice session started and stopped
// with the hot key and gone from the log, the tray item highlighted on the dashboard step only, and a session
// started after the welcome kept.
TEST_F(AppDelegateTest, FirstLaunchWalksTheWelcomeAndKeepsOnlyRealSessions)
{
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    test::processEvents();
    auto* view = qobject_cast<WelcomeView*>(app->router()->managedWindow(WindowKind::welcome)->rootView());
    ASSERT_NE(view, nullptr);

    QTest::keyClicks(
        view->currentColumn()->findChild<QLineEdit*>(QStringLiteral("projectField")), QStringLiteral("Guitar"));
    view->primaryButton()->click();
    ASSERT_EQ(view->step(), 1);
    view->primaryButton()->click();
    ASSERT_EQ(view->step(), 2);

    pressHotKey();
    EXPECT_EQ(view->step(), 3);
    EXPECT_EQ(app->model()->tracker().currentSkillId(), QStringLiteral("building"));
    // No compositing manager here, so no ceremony opens: the window has nothing to make way for.
    EXPECT_TRUE(view->window()->isVisible());
    EXPECT_FALSE(view->isReturnCheckPending());
    clock.advance(90);
    pressHotKey();
    EXPECT_TRUE(view->waitingForStopCard());
    EXPECT_TRUE(logLines().isEmpty()) << "the practice session left the log";
    fakes.stopSummary.close(std::nullopt);
    view->stopSummaryResolved(); // what the stop card signals when it closes
    ASSERT_EQ(view->step(), 4);

    for (int step = 5; step <= 9; ++step) {
        view->primaryButton()->click();
        ASSERT_EQ(view->step(), step);
        EXPECT_EQ(statusItem->isHighlighted(), step == 6) << step;
    }
    view->primaryButton()->click();
    test::processEvents();
    EXPECT_TRUE(settings.isOnboardDone());
    EXPECT_FALSE(app->router()->managedWindow(WindowKind::welcome)->isOpen());

    pressHotKey();
    clock.advance(90);
    pressHotKey();
    EXPECT_EQ(logLines().size(), 1);
}

// The hot key pressed on the welcome's first steps, before its practice step: the session is practice, as every
// session started while the welcome shows is. It never reaches the log (so the next launch shows the welcome again),
// and its card does not claim the wall.
TEST_F(AppDelegateTest, AHotKeySessionOnTheWelcomesFirstStepsIsPractice)
{
    auto app = makeDelegate();
    app->applicationDidFinishLaunching();
    test::processEvents();
    auto* view = qobject_cast<WelcomeView*>(app->router()->managedWindow(WindowKind::welcome)->rootView());
    ASSERT_NE(view, nullptr);

    pressHotKey();
    EXPECT_TRUE(app->model()->tracker().isPracticeSession());
    clock.advance(90);
    pressHotKey();
    EXPECT_TRUE(logLines().isEmpty());
    ASSERT_TRUE(logHas(QStringLiteral("stopSummary.show(")));
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString& entry) {
        return entry.startsWith(QStringLiteral("stopSummary.show("))
            && entry.endsWith(QStringLiteral("spotlightNote=true)"));
    })) << "the practice card";
    fakes.stopSummary.close(std::nullopt);
    EXPECT_EQ(view->step(), 0);

    // Again on the modes step, and the application quits while it runs.
    QTest::keyClicks(
        view->currentColumn()->findChild<QLineEdit*>(QStringLiteral("projectField")), QStringLiteral("Guitar"));
    view->primaryButton()->click();
    ASSERT_EQ(view->step(), 1);
    pressHotKey();
    EXPECT_TRUE(app->model()->tracker().isPracticeSession());
    clock.advance(90);
    app->quitFromMenu();
    app->applicationWillTerminate();
    EXPECT_TRUE(logLines().isEmpty());
}

// Something in the log's place that cannot be read reads as no sessions: the panel's header and "Your hours" say from
// the launch on that the history cannot be read, and why, instead of looking like a first run or speaking of a save.
TEST_F(AppDelegateTest, ALogThatCannotBeReadIsToldAtLaunchInThePanelAndYourHours)
{
    using test::Hostile;
    const QString path = AppPaths::sessionsFile();
    const QString notAFile = u"Couldn’t read your history because something other than a file stands at "
                             "sessions.jsonl; move it out of the way, then try again."_s;
    const struct {
        const char* what;
        std::function<bool()> make;
        QString told;
    } cases[] = {
        { "a pipe", [&] { return test::makeHostile(Hostile::fifo, path); }, notAFile },
        { "a folder", [&] { return test::makeHostile(Hostile::folder, path); }, notAFile },
        { "a socket", [&] { return test::makeHostile(Hostile::socket, path); }, notAFile },
        { "a link to itself",
            [&] { return ::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()) == 0; },
            u"Couldn’t read your history because sessions.jsonl is a link that leads back to itself; put the file "
            "itself in its place, then try again."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setOnboarded();
        ASSERT_TRUE(c.make());
        const test::HangGuard guard;
        acquireLock = [] { return true; }; // the process keeps the first launch's lock for good
        auto app = makeDelegate(AppDelegate::LaunchOptions { true });
        app->applicationDidFinishLaunching();
        AppModel& model = *app->model();
        ASSERT_TRUE(test::waitUntil([&] {
            test::processEvents();
            return model.tracker().storageError().has_value();
        }));
        EXPECT_EQ(model.tracker().storageError(), c.told);

        CommandCenterView* panel = app->commandCenter()->view();
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("headerTitle"))->text(), QStringLiteral("Ready to focus"));
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("headerSubtitle"))->text(), c.told);

        app->router()->showDashboard();
        test::processEvents();
        ManagedWindow* window = app->router()->managedWindow(WindowKind::dashboard);
        ASSERT_TRUE(window && window->isOpen());
        auto* hours = qobject_cast<DashboardView*>(window->rootView());
        ASSERT_NE(hours, nullptr);
        EXPECT_EQ(hours->warningText(), c.told);
        window->close();

        app.reset();
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            ASSERT_TRUE(QDir(path).removeRecursively());
        else
            ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
    }
}

TEST_F(AppDelegateTest, DashboardOpensFromThePanelAndFollowsTheModel)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();

    NavRow* dashboardRow = nullptr;
    for (NavRow* row : app->commandCenter()->view()->findChildren<NavRow*>()) {
        if (row->title() == QStringLiteral("Dashboard"))
            dashboardRow = row;
    }
    ASSERT_NE(dashboardRow, nullptr);
    EXPECT_EQ(dashboardRow->key(), QKeySequence(QStringLiteral("Ctrl+D")));
    dashboardRow->click();
    test::processEvents();

    ManagedWindow* window = app->router()->managedWindow(WindowKind::dashboard);
    ASSERT_TRUE(window && window->isOpen());
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Your hours"));
    // One height, a range of widths.
    EXPECT_EQ(window->window()->size(), QSize(612, 512));
    EXPECT_EQ(window->window()->minimumSize(), QSize(380, 512));
    EXPECT_EQ(window->window()->maximumSize(), QSize(900, 512));
    auto* view = qobject_cast<DashboardView*>(window->rootView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->recentSessions()->showsEmptyState());

    // An entry typed in elsewhere shows at once.
    const QString skill = model.skills().first().id();
    ASSERT_TRUE(model.quickLog(skill, 25, QString()));
    test::processEvents();
    ASSERT_EQ(view->recentSessions()->rows().size(), 1);
    EXPECT_NE(view->recentSessions()->rows().first()->manualBadge(), nullptr);

    // The chip follows the model's selection and stops the session.
    const QString other = model.skills().last().id();
    model.selectSkill(other, AppModel::SkillSelectionOrigin::human);
    view->header()->startButton()->click();
    EXPECT_EQ(model.tracker().state(), TrackerCore::State::running);
    EXPECT_EQ(view->header()->chip()->skill().id(), other);
    view->header()->chip()->click();
    EXPECT_EQ(model.tracker().state(), TrackerCore::State::idle);
    EXPECT_EQ(view->recentSessions()->rows().size(), 2);

    // "Log time" opens the manual entry.
    view->header()->logTimeButton()->click();
    test::processEvents();
    ManagedWindow* quickLog = app->router()->managedWindow(WindowKind::quickLog);
    EXPECT_TRUE(quickLog && quickLog->isOpen());
}

TEST_F(AppDelegateTest, NotesOpenFromThePanelAndShowANoteTypedInElsewhere)
{
    setOnboarded();
    auto app = makeDelegate(AppDelegate::LaunchOptions { true });
    app->applicationDidFinishLaunching();
    test::processEvents();
    AppModel& model = *app->model();
    EXPECT_FALSE(app->router()->missingWindows().contains(WindowKind::log));

    NavRow* notesRow = nullptr;
    for (NavRow* row : app->commandCenter()->view()->findChildren<NavRow*>()) {
        if (row->title() == QStringLiteral("Notes"))
            notesRow = row;
    }
    ASSERT_NE(notesRow, nullptr);
    notesRow->click();
    test::processEvents();

    ManagedWindow* window = app->router()->managedWindow(WindowKind::log);
    ASSERT_TRUE(window && window->isOpen());
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("Your notes"));
    EXPECT_EQ(window->window()->size(), QSize(520, 620));
    EXPECT_EQ(window->window()->minimumWidth(), 380);
    auto* view = qobject_cast<LogView*>(window->rootView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isShowingEmptyState());

    // A note typed in elsewhere reaches the open window through the tracker's notification.
    ASSERT_TRUE(model.quickLog(model.skills().first().id(), 25, QStringLiteral("typed in")));
    ASSERT_TRUE(test::waitUntil([&] { return view->all().size() == 1; }));
    EXPECT_FALSE(view->isShowingEmptyState());
    EXPECT_TRUE(view->all().first().isManual);
}
