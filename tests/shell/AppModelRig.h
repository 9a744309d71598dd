#pragma once

#include "shell/AppModel.h"

#include "automode/AutoSkillMonitor.h"
#include "tracking/AppSettings.h"
#include "platform/ProcessRunner.h"
#include "shell/HotKey.h"
#include "shell/RecoveryNoticeController.h"
#include "kit/TopRightCardSlot.h"
#include "support/FakeClock.h"
#include "support/FakeControllers.h"
#include "support/FakeHotKeyBackend.h"
#include "support/FakeIdleSource.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "tracking/FocusLink.h"
#include "tracking/IdleMonitor.h"
#include "tracking/TrackerCore.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace forvale::test {

// Runs no tool: Shortcut launches go into the controllers' shared log, so a test sees them in order with the rest.
class LoggingProcessRunner final : public ProcessRunner {
public:
    explicit LoggingProcessRunner(CallLog& log)
        : m_log(log)
    {
    }
    bool isAvailable(SystemTool) const override { return true; }
    void run(SystemTool, const QStringList&, std::chrono::milliseconds, const QObject*,
        std::function<void(const ProcessResult&)>) override
    {
    }
    void launch(SystemTool, const QStringList& arguments) override
    {
        m_log.push_back(QStringLiteral("shortcut(%1)").arg(arguments.join(QLatin1Char(' '))));
    }

private:
    CallLog& m_log;
};

// The application model on fakes: a fake clock, idle source, desktop and hot key, the recording controllers, a
// private top-right corner, and captured delayed steps. The Shortcuts are linked ("Focus start", "Focus stop"), so
// their launches show in the log. Outcome notes are logged too, as "note: <text>".
struct AppModelRig {
    struct Delayed {
        std::chrono::milliseconds delay;
        std::function<void()> step;
    };

    FakeClock clock;
    AppSettings settings;
    FakeIdleSource idleSource { clock };
    FakeWorkspace workspace;
    FakeHotKeyBackend hotKeyBackend;
    FakeControllers fakes;
    LoggingProcessRunner processRunner { fakes.log };
    TopRightCardSlot slot;
    std::vector<Delayed> delayed;
    int terminateCalls = 0;
    // Removals that fail (by file name) and leave the file where it is.
    QStringList failingRemovals;
    // Auto mode itself in place of the recording fake, when a test asks for it (`useRealAutoMode`); its countdowns
    // wait in `autoModeCountdowns` with the time they are due.
    std::unique_ptr<AutoSkillMonitor> autoMode;
    std::vector<std::pair<QDateTime, std::function<void()>>> autoModeCountdowns;
    // A stop card of the caller's in place of the recording fake, for a model built afterwards.
    AbstractStopSummaryController* stopCard = nullptr;
    // Question cards and a retag toast of the caller's in place of the recording fakes, for a model built afterwards.
    AbstractTagPromptController* questionCards = nullptr;
    AbstractRetagToastController* retagToast = nullptr;
    std::unique_ptr<AppModel> model;

    // Starts from no data and no preferences, also when a test builds several rigs.
    AppModelRig()
    {
        QDir(AppPaths::supportDir()).removeRecursively();
        settings.store().removeAll();
        settings.setFocusLinked(true);
        settings.setFocusStartShortcut(QStringLiteral("Focus start"));
        settings.setFocusStopShortcut(QStringLiteral("Focus stop"));
        settings.setOnboardDone(true);
        // Off unless a test switches it on: the fake monitor leaves the switch alone.
        settings.setAutoModeEnabled(false);
        workspace.composites = true; // a desktop that can draw the ceremony
    }
    ~AppModelRig()
    {
        // Before the controllers it drives.
        model.reset();
    }

    // Builds the model; its launch steps stay queued.
    AppModel& build()
    {
        model = std::make_unique<AppModel>(AppModel::Services {
            .clock = clock,
            .steadyClock = clock,
            .settings = settings,
            .idleSource = idleSource,
            .workspace = workspace,
            .hotKeyBackend = hotKeyBackend,
            .processRunner = processRunner,
            .ripple = fakes.ripple,
            .notch = fakes.notch,
            .retagToast = retagToast ? *retagToast : static_cast<AbstractRetagToastController&>(fakes.retagToast),
            .stopSummary = stopCard ? *stopCard : static_cast<AbstractStopSummaryController&>(fakes.stopSummary),
            .tagPrompt = questionCards ? *questionCards : static_cast<AbstractTagPromptController&>(fakes.tagPrompt),
            .autoSkill = autoMode ? static_cast<AbstractAutoSkillMonitor&>(*autoMode) : fakes.autoSkill,
            .cardSlot = slot,
            .schedule =
                [this](std::chrono::milliseconds delay, std::function<void()> step) {
                    delayed.push_back({ delay, std::move(step) });
                },
            .removeDataFile = [this](const QString& path) -> std::optional<FileError> {
                const QString name = QFileInfo(path).fileName();
                if (failingRemovals.contains(name))
                    return FileError { EACCES, name + QStringLiteral(": Permission denied") };
                return AppPaths::removeIfPresent(path);
            },
        });
        model->terminate = [this] { ++terminateCalls; };
        QObject::connect(model.get(), &AppModel::lastActionNoteChanged, model.get(), [this] {
            if (const auto& note = model->lastActionNote())
                fakes.log.push_back(QStringLiteral("note: ") + note->text);
        });
        return *model;
    }

    // Builds the model, lets its queued launch steps run and forgets what they logged.
    AppModel& launch()
    {
        build();
        // The log's first read runs beside the launch; a test starts once it is in, as a user would a moment later.
        tracker().drainPendingIO();
        processEvents();
        fakes.log.clear();
        return *model;
    }

    // Builds Auto mode on the rig's fakes, for a model built afterwards.
    AutoSkillMonitor& useRealAutoMode()
    {
        // On, as a real launch reads the switch while the user has not turned it off.
        settings.setAutoModeEnabled(true);
        autoMode = std::make_unique<AutoSkillMonitor>(AutoSkillMonitor::Services {
            clock,
            settings,
            workspace,
            idleSource,
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                autoModeCountdowns.emplace_back(clock.now().addMSecs(delay.count()), std::move(step));
            },
        });
        return *autoMode;
    }

    // The user works in front of the same application for `seconds`; Auto mode's countdowns run when due.
    void workWithAutoMode(qint64 seconds)
    {
        const QDateTime until = clock.now().addSecs(seconds);
        while (clock.now() < until) {
            work(1);
            std::vector<std::pair<QDateTime, std::function<void()>>> due;
            std::erase_if(autoModeCountdowns, [&](auto& countdown) {
                if (countdown.first > clock.now())
                    return false;
                due.push_back(std::move(countdown));
                return true;
            });
            for (auto& countdown : due)
                countdown.second();
        }
    }

    TrackerCore& tracker() const { return model->tracker(); }
    QStringList log() const { return QStringList(fakes.log.cbegin(), fakes.log.cend()); }
    // The entries that start with `prefix`.
    QStringList logOf(const QString& prefix) const
    {
        return log().filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }
    void clearLog() { fakes.log.clear(); }

    std::optional<QString> noteText() const
    {
        const auto& note = model->lastActionNote();
        return note ? std::optional(note->text) : std::nullopt;
    }

    // Runs the captured delayed steps in the order they were scheduled.
    void runDelayed()
    {
        std::vector<Delayed> due = std::exchange(delayed, {});
        for (Delayed& step : due)
            step.step();
    }

    // The user works for `seconds` more: input all along, an idle poll every ten seconds as the timer would run.
    void work(qint64 seconds)
    {
        for (qint64 i = 0; i < seconds; i += 10) {
            clock.advance(std::min<qint64>(10, seconds - i));
            idleSource.userInput();
            model->idle().poll();
        }
    }

    // What the log holds once every write queued so far is done (a note's is written while the caller goes on).
    SessionHistory logged() const
    {
        model->tracker().drainPendingIO();
        return model->tracker().allSessions();
    }

    // Writes the marker an interrupted run would have left behind.
    static OpenSessionMarker leaveMarker(
        const QDateTime& now, qint64 activeSeconds, const QString& skillId = QStringLiteral("building"))
    {
        const OpenSessionMarker marker(
            QUuid::createUuid(), skillId, now.addSecs(-activeSeconds - 600), activeSeconds, now.addSecs(-600));
        QFile file(AppPaths::openSessionMarker());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(*TrackerJson::encode(marker));
        return marker;
    }

    // Puts a folder where the file should be, so that writing it fails whoever runs the test.
    static void blockFile(const QString& path)
    {
        QFile::remove(path);
        QDir().mkpath(path + QStringLiteral("/blocked"));
    }

    // Presses a button of the recovery card on screen; false when no card is shown.
    bool pressRecoveryButton(const char* objectName)
    {
        QWidget* panel = model->recovery().panel();
        if (!panel)
            return false;
        auto* button = panel->findChild<QAbstractButton*>(QLatin1String(objectName));
        if (!button)
            return false;
        button->click();
        processEvents();
        return true;
    }
};

} // namespace forvale::test
