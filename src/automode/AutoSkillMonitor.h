#pragma once

#include "automode/AutoRulesFile.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace forvale {

class Clock;
class IdleSource;
class Preferences;
class Skill;
class Workspace;

// Auto mode: follows the application in front and files its time under a skill by stored rules, built-in seed
// lists and keyword groups. Main thread only, except the file work on its own serial queue.
//
// The class is spread over companion sources, each with its own section below: the stored rules and the file
// (AutoSkillMonitor+Store.cpp) and the classification of applications (AutoSkillMonitor+Classification.cpp).
class AutoSkillMonitor final : public QObject {
    Q_OBJECT

public:
    using SeenApp = forvale::SeenApp;

    // What the monitor is built from; each must outlive it.
    struct Services {
        Clock& clock;
        Preferences& preferences;
        Workspace& workspace;
        IdleSource& idleSource;
    };

    // Bool preference: Auto mode on (registered true).
    static inline const QString enabledKey = QStringLiteral("auto.enabled");
    // Bool preference: Auto mode may start sessions (not registered: absent reads false).
    static inline const QString autoStartKey = QStringLiteral("auto.autostart");
    // The ruling of an application Auto mode never reacts to.
    static inline const QString ignoreRuling = QStringLiteral("ignore");

    static constexpr qsizetype maxSeenApps = 40;
    // A seen application older than this is forgotten at load (90 days).
    static constexpr qint64 seenAppRetentionSeconds = 7776000;
    // Timestamp-only changes of a seen application are saved at most this often.
    static constexpr qint64 timestampSaveSpacingSeconds = 60;

    explicit AutoSkillMonitor(Services services, QObject* parent = nullptr);
    // Waits for the queued writes.
    ~AutoSkillMonitor() override;

    // ---- Classification (AutoSkillMonitor+Classification.cpp). Pure; any thread.

    // Whether the identifier or the name names a web browser.
    static bool isBrowser(const QString& bundleId, const QString& appName);
    // The skill of `catalogue` that the application's keyword group points at: the group's preferred id, else its
    // fallback id, else the first skill whose id and name hold one of the group's hint words, tried in order.
    // None for a browser, an application of no group, or a catalogue with nothing that fits.
    static std::optional<QString> suggestedSkillId(
        const QString& bundleId, const QString& appName, const QList<Skill>& catalogue);
    // The same for the live catalogue, `Skill::all()`.
    static std::optional<QString> suggestedSkillId(const QString& bundleId, const QString& appName);

    // ---- The stored rules (AutoSkillMonitor+Store.cpp)

    // Bundle id → skill id or "ignore". A rule to a skill no longer in the catalogue stays stored but counts as
    // no rule.
    const QMap<QString, QString>& rules() const { return m_rules; }
    // The applications seen lately, in the order they were first recorded.
    const QList<SeenApp>& seenApps() const { return m_seenApps; }
    // The bundle ids whose rule Auto mode made itself; always a subset of the rules' keys.
    const QSet<QString>& automaticRuleBundleIds() const { return m_automaticRuleBundleIds; }
    // The last storage failure as the user reads it; none after each save request and a successful erase.
    const std::optional<QString>& persistenceError() const { return m_persistenceError; }

    // Reads "auto-rules.json" the first time it is called and never again in this process: a readable file is
    // reconciled with the catalogue (and its automatic rules moved to the current skills once), a missing one
    // is seeded from the built-in tables, and one that cannot be read is kept aside untouched.
    void loadIfNeeded();
    // Empties the rules, the seen applications and the automatic marks and deletes the file now. Nothing is
    // read or seeded again in this process.
    void eraseAllData();
    // Returns once every write queued before the call has finished.
    void drainPendingIO();

    // The stored ruling: "ignore" as stored, a skill id while the catalogue holds it, else none.
    std::optional<QString> ruling(const QString& bundleId);
    // The user's rule for an application (a skill id, "ignore", or none to remove it); no longer automatic.
    // Nothing at all when it equals the stored one, so a confirmed automatic rule stays automatic.
    void setRule(const QString& bundleId, const std::optional<QString>& ruling);
    // Removes the application's rule, automatic mark and seen entries, and saves.
    void forgetApp(const QString& bundleId);
    // Removes every rule pointing at a deleted skill, and saves when there was one.
    void removeRules(const QString& forSkillId);
    // The seen applications, most recent first; equal dates keep their order.
    QList<SeenApp> seenAppsByRecency() const;
    bool isAutomaticallyCategorized(const QString& bundleId) const;
    // The application came to the front now. A new application is saved at once (the least recently seen one
    // makes room beyond `maxSeenApps`); a known one only when its name changed or a minute has passed since
    // the last save of a mere timestamp.
    void recordSeenApp(const QString& bundleId, const QString& name);

signals:
    void rulesChanged();
    void seenAppsChanged();
    void automaticRuleBundleIdsChanged();
    void persistenceErrorChanged();

private:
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
    Preferences& m_preferences;
    Workspace& m_workspace;
    IdleSource& m_idleSource;

    QMap<QString, QString> m_rules;
    QList<SeenApp> m_seenApps;
    QSet<QString> m_automaticRuleBundleIds;
    std::optional<QString> m_persistenceError;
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
