#pragma once

#include "tracking/Skill.h"
#include "tracking/TrackerState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

// What the application model asks of Auto mode: the model sets the session and catalogue queries once and follows the
// signals, through which Auto mode suggests what to do. Everything runs on the main thread. `AutoSkillMonitor` is the
// real one; tests of the model pass a recording fake.
class AbstractAutoSkillMonitor : public QObject {
    Q_OBJECT
public:
    // The ruling stored for applications Auto mode never reacts to.
    static inline const QString ignoreRuling = QStringLiteral("ignore");

    struct App {
        QString bundleId;
        QString name;
        friend bool operator==(const App&, const App&) = default;
    };

    explicit AbstractAutoSkillMonitor(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~AbstractAutoSkillMonitor() override = default;

    // The tracker's state, the running session's skill id, and the application the session belongs to (none
    // while idle).
    std::function<TrackerState()> sessionState;
    std::function<std::optional<QString>()> sessionSkillId;
    std::function<std::optional<QString>()> sessionBundleId;
    // The skills catalogue as it is now, which rules point into and suggestions pick from.
    std::function<QList<Skill>()> skillCatalogue;

    // What `skillCatalogue` answers; the built-in skills while it is not set.
    QList<Skill> skills() const { return skillCatalogue ? skillCatalogue() : Skill::defaults(); }

    // Starts when "auto.enabled" is true and not running, stops when it is false and running.
    virtual void refreshFromDefaults() = 0;
    // Forgets the applications the user overrode during the session that just ended.
    virtual void clearSessionOverrides() = 0;
    // Keeps the application the user works in (as for `frontmostAppForCorrection`) from retag suggestions for the
    // rest of this session.
    virtual void noteManualSkillChoice() = 0;
    // Removes, and saves, every rule pointing at a deleted skill.
    virtual void removeRules(const QString& forSkillId) = 0;
    // Clears every rule, cooldown and pending suggestion and deletes Auto mode's file now; a failure is published
    // in Auto mode's own error text.
    virtual void eraseAllData() = 0;
    // Returns when every queued write of Auto mode's file is done.
    virtual void drainPendingIO() = 0;
    // The application the user works in, unless it has no identifier or is a browser: the one in front, or while one
    // of this application's windows is in front, the one before it.
    virtual std::optional<App> frontmostAppForCorrection() const = 0;
    // The stored ruling: "ignore" as stored, a skill id only while the catalogue holds that skill, else none.
    virtual std::optional<QString> ruling(const QString& bundleId) = 0;
    // Whether a question about this application may be asked now (not asked in this launch, no cooldown for it,
    // at least 900 seconds since the last answered question).
    virtual bool mayOfferCorrectionPrompt(const QString& bundleId) const = 0;
    // Stores the user's rule (a skill id or "ignore"; none removes it) and saves; nothing when unchanged.
    virtual void setRule(const QString& bundleId, const std::optional<QString>& ruling) = 0;
    // Marks the application asked in this launch, starts its 1800-second cooldown and notes the answer's time.
    virtual void noteTagPromptResolved(const QString& bundleId) = 0;
    // Lets the application be asked again (its card could not be shown).
    virtual void forgetPromptOffer(const QString& bundleId) = 0;

signals:
    // A running session should move to this skill.
    void retagSuggested(const QString& skillId);
    // A session should start with this skill while the tracker is idle.
    void autoStartSuggested(const QString& skillId);
    // Auto mode wants to ask which skill this application counts toward.
    void tagPromptSuggested(const QString& bundleId, const QString& appName);
};

} // namespace forvale
