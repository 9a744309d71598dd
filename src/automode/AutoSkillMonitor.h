#pragma once

#include "automode/AbstractAutoSkillMonitor.h"
#include "automode/AutoRulesFile.h"
#include "platform/SerialQueue.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace forvale {

class Clock;
class IdleSource;
class AppSettings;
class Skill;

// Auto mode: follows the application in front and files its time under a skill by stored rules, built-in seed
// lists and keyword groups. Each change of application leads to at most one timed decision: a session starts by
// itself after two minutes in an application with a skill (when allowed), a running session is moved to the
// application's skill after 45 seconds there (an interrupted countdown resumes when the user is back within 20
// seconds), and an application nothing can place is asked about after 90 seconds. The monitor decides and signals;
// the application model acts. Main thread only, except the file work on its own serial queue.
//
// The class is spread over companion sources, each with its own section below: following the application in front
// and the countdowns (AutoSkillMonitor.cpp), the stored rules and the file (AutoSkillMonitor+Store.cpp), the
// classification of applications (AutoSkillMonitor+Classification.cpp) and when a question may be asked
// (AutoSkillMonitor+Prompt.cpp).
class AutoSkillMonitor final : public AbstractAutoSkillMonitor {
    Q_OBJECT

public:
    using SeenApp = forvale::SeenApp;
    // Runs `step` once after `delay` on the main thread; the monitor ignores a step whose countdown it cancelled.
    using DelayScheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

    // What the monitor is built from; each must outlive it.
    struct Services {
        Clock& clock;
        AppSettings& settings;
        Workspace& workspace;
        IdleSource& idleSource;
        // Empty: a precise single-shot timer owned by the monitor.
        DelayScheduler schedule = {};
    };

    static constexpr int retagDwellSeconds = 45;
    // How long an interrupted retag countdown can be resumed.
    static constexpr int retagGraceSeconds = 20;
    // An interrupted retag countdown is kept only with more than this left.
    static constexpr double minimumBankedSeconds = 0.5;
    // Time in an application before a session starts by itself; also the most system idle time then.
    static constexpr int autoStartDwellSeconds = 120;
    // Time in an application before it is asked about; also the most system idle time then.
    static constexpr int tagPromptDwellSeconds = 90;
    // No second question about one application within this time after the first ended.
    static constexpr int tagPromptCooldownSeconds = 1800;
    // No question at all within this time after any question ended.
    static constexpr int tagPromptGlobalSpacingSeconds = 900;
    static constexpr qsizetype maxSeenApps = 40;
    // A seen application older than this is forgotten at load (90 days).
    static constexpr qint64 seenAppRetentionSeconds = 7776000;
    // Timestamp-only changes of a seen application are saved at most this often.
    static constexpr qint64 timestampSaveSpacingSeconds = 60;

    // Follows the Auto mode switch (`AppSettings::isAutoModeEnabled`, on unless switched off); does not start.
    explicit AutoSkillMonitor(Services services, QObject* parent = nullptr);
    // Cancels the countdown and waits for the queued writes.
    ~AutoSkillMonitor() override;

    // ---- Following the application in front (AutoSkillMonitor.cpp)

    // Starts when the switch is on, stops when it is off. Starting loads the rules and handles the
    // application in front at once; a desktop that cannot announce the application in front leaves Auto mode off.
    void refreshFromDefaults() override;
    bool isRunning() const { return m_isRunning; }
    // The user picked the skill by hand while the application in front was there (or, with one of our windows in
    // front, the application before it): no retag for it this session.
    void noteManualSkillChoice() override;
    void clearSessionOverrides() override;

    // ---- Classification (AutoSkillMonitor+Classification.cpp). Pure; any thread.

    // Whether the identifier or the name names a web browser.
    static bool isBrowser(const QString& bundleId, const QString& appName);
    // The skill of `catalogue` that the application's keyword group points at: the group's preferred id, else its
    // fallback id, else the first skill whose id and name hold one of the group's hint words, tried in order.
    // None for a browser, an application of no group, or a catalogue with nothing that fits.
    static std::optional<QString> suggestedSkillId(
        const QString& bundleId, const QString& appName, const QList<Skill>& catalogue);

    // ---- The stored rules (AutoSkillMonitor+Store.cpp)

    // Bundle id → skill id or "ignore". A rule to a skill no longer in the catalogue stays stored but counts as
    // no rule.
    const QMap<QString, QString>& rules() const { return m_rules; }
    // The applications seen lately, in the order they were first recorded.
    const QList<SeenApp>& seenApps() const { return m_seenApps; }
    // The bundle ids whose rule Auto mode made itself; always a subset of the rules' keys.
    const QSet<QString>& automaticRuleBundleIds() const { return m_automaticRuleBundleIds; }
    // The last storage failure as the user reads it; none after each save request and a successful erase, except
    // that a file found unreadable stays announced until Settings has shown the notice.
    const std::optional<QString>& persistenceError() const { return m_persistenceError; }
    // Settings has shown `persistenceError` to the user: a notice about the unreadable file may go with the next
    // save.
    void persistenceErrorShown();

    // Reads "auto-rules.json" the first time it is called and never again in this process: a readable file is
    // reconciled with the catalogue (and its automatic rules moved to the current skills once), a missing one
    // is seeded from the built-in tables, and one that cannot be read is kept aside untouched while a fresh file
    // is seeded as at a first launch.
    void loadIfNeeded();
    // Empties the rules, the seen applications and the automatic marks and deletes the file now. Nothing is
    // read or seeded again in this process.
    void eraseAllData() override;
    // Returns once every write queued before the call has finished.
    void drainPendingIO() override;

    // The stored ruling: "ignore" as stored, a skill id while the catalogue holds it, else none.
    std::optional<QString> ruling(const QString& bundleId) override;
    // The user's rule for an application (a skill id, "ignore", or none to remove it); no longer automatic.
    // Nothing at all when it equals the stored one, so a confirmed automatic rule stays automatic.
    void setRule(const QString& bundleId, const std::optional<QString>& ruling) override;
    // Removes the application's rule, automatic mark and seen entries, and saves.
    void forgetApp(const QString& bundleId);
    // Removes every rule pointing at a deleted skill, and saves when there was one.
    void removeRules(const QString& forSkillId) override;
    // The seen applications, most recent first; equal dates keep their order.
    QList<SeenApp> seenAppsByRecency() const;
    bool isAutomaticallyCategorized(const QString& bundleId) const;
    // The application came to the front now. A new application is saved at once (the least recently seen one
    // makes room beyond `maxSeenApps`); a known one only when its name changed or a minute has passed since
    // the last save of a mere timestamp.
    void recordSeenApp(const QString& bundleId, const QString& name);

    // ---- Questions (AutoSkillMonitor+Prompt.cpp): at most one per application and launch, none within 15 minutes
    // of the last one's end, and never about the application the running session started in.

    bool mayOfferCorrectionPrompt(const QString& bundleId) const override;
    // The question about the application ended, whatever the answer: asked this launch, cooled down for 30 minutes,
    // and the 15 minutes without questions begin.
    void noteTagPromptResolved(const QString& bundleId) override;
    // The card could not be shown: the application may be asked again.
    void forgetPromptOffer(const QString& bundleId) override;
    // The application in front, unless it is a browser. With one of our windows in front (or none), the last
    // application that was in front: our panels take the focus on Linux, so the question is about where the user
    // works.
    std::optional<App> frontmostAppForCorrection() const override;

signals:
    void rulesChanged();
    void seenAppsChanged();
    void automaticRuleBundleIdsChanged();
    void persistenceErrorChanged();

private:
    // ---- Following the application in front
    enum class CountdownKind {
        retag,
        autoStart,
        tagPrompt,
    };
    // The one timed decision in flight.
    struct PendingWork {
        quint64 id = 0;
        CountdownKind kind = CountdownKind::retag;
        QString bundleId;
        QString skillId; // retag and auto-start
        QString name; // tag prompt: the name as the application came to the front
    };

    bool isEnabled() const;
    void start();
    void stop();
    void handleActivation(const std::optional<RunningApplication>& application);
    void bankArmedRetag();
    void clearRetagDwell();
    void arm(std::chrono::milliseconds delay, PendingWork work);
    void cancelPendingWork();
    void pendingWorkDue(quint64 id);
    void runOut(const PendingWork& work);
    // The application in front, else, while one of ours or nothing is, the last one that was.
    std::optional<RunningApplication> applicationWorkedIn() const;
    TrackerState currentSessionState() const;
    std::optional<QString> currentSessionSkillId() const;
    std::optional<QString> currentSessionBundleId() const;

    // ---- Questions
    void considerTagPrompt(const QString& bundleId, const QString& name);
    bool mayPromptForTag(const QString& bundleId) const;
    void tagPromptDue(const PendingWork& work);
    void forgetPromptMemory();

    // ---- The stored rules
    struct LoadedFile;
    LoadedFile readFile();
    void reconcile(AutoRulesFile::StoredState stored);
    void seed();
    // Files the application under a rule Auto mode made itself, and saves.
    void storeAutomaticRule(const QString& bundleId, const QString& skillId);
    // Queues a write of the current state; every change calls it.
    void save();
    void saveFinished(quint64 generation, const std::optional<FileError>& error);
    void setRules(QMap<QString, QString> rules, QSet<QString> automaticRuleBundleIds);
    void setSeenApps(QList<SeenApp> seenApps);
    void setPersistenceError(std::optional<QString> error);

    Clock& m_clock;
    AppSettings& m_settings;
    Workspace& m_workspace;
    IdleSource& m_idleSource;
    DelayScheduler m_schedule;

    // ---- Following the application in front
    bool m_isRunning = false;
    std::optional<PendingWork> m_pendingWork;
    quint64 m_lastWorkId = 0;
    QTimer m_countdown; // when no scheduler was given
    // The retag countdown in flight: its application, when it was armed and its length.
    std::optional<QString> m_armedRetagBundleId;
    QDateTime m_armedRetagAt;
    double m_armedRetagRemaining = 0;
    // An interrupted retag countdown, resumable for a while.
    std::optional<QString> m_bankedRetagBundleId;
    double m_bankedRetagRemaining = 0;
    QDateTime m_bankedRetagPausedAt;
    // Applications the user overrode by hand in the current session.
    QSet<QString> m_sessionOverrides;
    // The last application announced in front. Our panels take the focus on Linux, so while one of them is in front
    // the user's choice there is about this application.
    std::optional<RunningApplication> m_lastApplication;

    // ---- Questions: in memory only.
    QSet<QString> m_promptedThisLaunch;
    QHash<QString, QDateTime> m_promptCooldownUntil;
    QDateTime m_lastPromptResolvedAt; // invalid: none yet

    // ---- The stored rules

    QMap<QString, QString> m_rules;
    QList<SeenApp> m_seenApps;
    QSet<QString> m_automaticRuleBundleIds;
    std::optional<QString> m_persistenceError;
    // Why the file could not be read at launch, until Settings has shown it.
    std::optional<QString> m_unseenReadFailure;
    bool m_loaded = false;
    QDateTime m_lastTimestampSaveAt; // invalid: never, so the first one saves
    // Counts save requests, so only the newest write's outcome reaches `persistenceError`.
    quint64 m_saveGeneration = 0;

    // Touched only by work on the queue: an unreadable file is still at the path and must be moved aside before
    // anything is written there.
    struct FileGuard {
        bool unreadableFileInPlace = false;
    };
    FileGuard m_fileGuard;
    // Last, so it is the first to go: its work may use everything above.
    SerialQueue m_ioQueue { QStringLiteral("autoskill-io") };
};

} // namespace forvale
