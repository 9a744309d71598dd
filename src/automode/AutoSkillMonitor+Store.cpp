#include "automode/AutoSkillMonitor.h"

#include "automode/AutoSkillSeeds.h"
#include "automode/Logging.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

namespace forvale {

namespace {

const QString buildingSkillId = QStringLiteral("building");

QString saveFailureText(const QString& description)
{
    return QStringLiteral("Couldn\u2019t save Auto mode choices: ") + description;
}

QString eraseFailureText(const QString& description)
{
    return QStringLiteral("Couldn\u2019t erase Auto mode data: ") + description;
}

QString readFailureText(const QString& description)
{
    return QStringLiteral("Couldn\u2019t read Auto mode choices: ") + description;
}

QSet<QString> idsOf(const QList<Skill>& skills)
{
    QSet<QString> ids;
    for (const Skill& skill : skills)
        ids.insert(skill.id());
    return ids;
}

QSet<QString> keysOf(const QMap<QString, QString>& rules)
{
    const QList<QString> keys = rules.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// Most recent first (equal dates keep their order), only complete entries no older than the cut-off, one per
// application (the most recent wins), at most `limit`.
QList<SeenApp> keptSeenApps(QList<SeenApp> apps, const QDateTime& cutOff, qsizetype limit)
{
    std::stable_sort(apps.begin(), apps.end(),
        [](const SeenApp& left, const SeenApp& right) { return left.lastSeenAt > right.lastSeenAt; });
    QList<SeenApp> kept;
    QSet<QString> keptIds;
    for (const SeenApp& app : std::as_const(apps)) {
        if (kept.size() >= limit)
            break;
        if (app.bundleId.isEmpty() || app.name.isEmpty() || app.lastSeenAt < cutOff || keptIds.contains(app.bundleId))
            continue;
        keptIds.insert(app.bundleId);
        kept.append(app);
    }
    return kept;
}

} // namespace

// What the load found, handed from the queue to the main thread.
struct AutoSkillMonitor::LoadedFile {
    enum class State {
        missing,
        decoded,
        unreadable,
    };
    State state = State::missing;
    AutoRulesFile::StoredState stored;
    QString problem; // why it could not be used
    QString keptAs; // the name it was moved to; empty when it stays in place
};

AutoSkillMonitor::~AutoSkillMonitor()
{
    cancelPendingWork();
    // While the monitor is whole: a write's report back may still be posted to it.
    m_ioQueue.drain();
}

// ---- Load

void AutoSkillMonitor::loadIfNeeded()
{
    if (m_loaded)
        return;
    // First, so a failed read is never retried in this process.
    m_loaded = true;

    const LoadedFile file = readFile();
    switch (file.state) {
    case LoadedFile::State::missing:
        seed();
        break;
    case LoadedFile::State::decoded:
        reconcile(file.stored);
        break;
    case LoadedFile::State::unreadable:
        // The rules in it are the user's: never written over. It was moved aside, or stays in place and every
        // write first tries to move it. The fresh file starts as a first launch's would, and the notice stays
        // until Settings has shown it: the saves that follow must not clear it unseen.
        m_unseenReadFailure = readFailureText(
            file.keptAs.isEmpty() ? file.problem : file.problem + QStringLiteral(" (kept as ") + file.keptAs + u')');
        seed();
        break;
    }
}

void AutoSkillMonitor::persistenceErrorShown()
{
    if (m_unseenReadFailure && m_persistenceError == m_unseenReadFailure)
        m_unseenReadFailure.reset();
}

AutoSkillMonitor::LoadedFile AutoSkillMonitor::readFile()
{
    const QString path = AppPaths::autoRulesFile();
    const QDateTime now = m_clock.now();
    return m_ioQueue.syncResult<LoadedFile>([&] {
        LoadedFile result;
        const AutoRulesFile::ReadResult read = AutoRulesFile::read(path);
        if (read.state == AutoRulesFile::ReadResult::State::missing)
            return result;
        if (read.state == AutoRulesFile::ReadResult::State::read) {
            if (auto stored = AutoRulesFile::decode(read.bytes)) {
                result.state = LoadedFile::State::decoded;
                result.stored = std::move(*stored);
                return result;
            }
            result.problem = QFileInfo(path).fileName() + QStringLiteral(": The file is damaged");
        } else {
            result.problem = read.error ? read.error->description : QFileInfo(path).fileName();
        }
        qCWarning(lcAutomode, "Could not read the rules %s (%s); they are set aside", qUtf8Printable(path),
            qUtf8Printable(result.problem));
        result.state = LoadedFile::State::unreadable;
        const AppPaths::SetAside aside = AppPaths::setAsideUnreadable(path, now);
        if (aside.error)
            m_fileGuard.unreadableFileInPlace = true;
        else
            result.keptAs = QFileInfo(aside.path).fileName();
        return result;
    });
}

void AutoSkillMonitor::reconcile(AutoRulesFile::StoredState stored)
{
    // Rules to skills missing from the catalogue are kept: `ruling` ignores them, deleting a skill removes its
    // rules, and a catalogue that failed to load must not cost the user every rule.
    QMap<QString, QString> rules = std::move(stored.rules);
    QSet<QString> automatic = stored.automaticRuleBundleIds.value_or(QSet<QString>());
    automatic.intersect(keysOf(rules));
    const QDateTime cutOff = m_clock.now().addSecs(-seenAppRetentionSeconds);
    QList<SeenApp> seenApps = keptSeenApps(std::move(stored.seenApps), cutOff, maxSeenApps);

    // Automatic rules made before "building" existed move to it, once, where classification now says so.
    const bool isMigrated = stored.taxonomySeedVersion.value_or(0) >= AutoRulesFile::currentTaxonomySeedVersion;
    const QList<Skill> catalogue = skills();
    if (!isMigrated && idsOf(catalogue).contains(buildingSkillId)) {
        QHash<QString, QString> names;
        for (const SeenApp& app : std::as_const(seenApps))
            names.insert(app.bundleId, app.name);
        for (const QString& bundleId : std::as_const(automatic)) {
            if (rules.value(bundleId) == ignoreRuling)
                continue;
            if (suggestedSkillId(bundleId, names.value(bundleId, bundleId), catalogue) == buildingSkillId)
                rules.insert(bundleId, buildingSkillId);
        }
    }

    setRules(std::move(rules), std::move(automatic));
    setSeenApps(std::move(seenApps));
    // Always: the file then carries the current taxonomy version, so the migration runs at most once.
    save();
}

void AutoSkillMonitor::seed()
{
    QMap<QString, QString> rules = AutoSkillSeeds::rulesFor(idsOf(skills()));
    QSet<QString> automatic = keysOf(rules);
    setRules(std::move(rules), std::move(automatic));
    setSeenApps({});
    save();
}

// ---- Save and erase

void AutoSkillMonitor::save()
{
    const AutoRulesFile::StoredState state {
        m_rules,
        m_seenApps,
        m_automaticRuleBundleIds,
        AutoRulesFile::currentTaxonomySeedVersion,
    };
    const std::optional<QByteArray> bytes = AutoRulesFile::encode(state);
    if (!bytes) {
        setPersistenceError(saveFailureText(QStringLiteral("auto-rules.json: The choices could not be encoded")));
        return;
    }

    const quint64 generation = ++m_saveGeneration;
    const QString path = AppPaths::autoRulesFile();
    const QDateTime now = m_clock.now();
    m_ioQueue.async([this, bytes = *bytes, path, now, generation] {
        std::optional<FileError> error;
        if (m_fileGuard.unreadableFileInPlace) {
            error = AppPaths::setAsideUnreadable(path, now).error;
            if (!error)
                m_fileGuard.unreadableFileInPlace = false;
        }
        if (!error)
            error = AppPaths::writeProtected(bytes, path);
        postToThreadOf(this, [this, generation, error] { saveFinished(generation, error); });
    });
    setPersistenceError(m_unseenReadFailure);
}

void AutoSkillMonitor::saveFinished(quint64 generation, const std::optional<FileError>& error)
{
    // A later request is on its way and will report for itself: an older failure is no longer the state of
    // the file.
    if (generation != m_saveGeneration)
        return;
    setPersistenceError(error ? std::optional(saveFailureText(error->description)) : m_unseenReadFailure);
}

void AutoSkillMonitor::eraseAllData()
{
    cancelPendingWork();
    clearRetagDwell();
    // The session overrides and the time of the last timestamp save stay.
    forgetPromptMemory();
    // Nothing is read or seeded again in this process.
    m_loaded = true;
    m_unseenReadFailure.reset();
    setRules({}, {});
    setSeenApps({});
    // Writes still queued say nothing about the file once it is gone.
    ++m_saveGeneration;

    const QString path = AppPaths::autoRulesFile();
    const std::optional<FileError> error = m_ioQueue.syncResult<std::optional<FileError>>([&] {
        std::optional<FileError> removal = AppPaths::removeIfPresent(path);
        if (!removal)
            m_fileGuard.unreadableFileInPlace = false;
        return removal;
    });
    setPersistenceError(error ? std::optional(eraseFailureText(error->description)) : std::nullopt);
}

void AutoSkillMonitor::drainPendingIO()
{
    m_ioQueue.drain();
}

// ---- Rule operations

std::optional<QString> AutoSkillMonitor::ruling(const QString& bundleId)
{
    loadIfNeeded();
    const auto stored = m_rules.constFind(bundleId);
    if (stored == m_rules.cend())
        return std::nullopt;
    if (*stored == ignoreRuling || idsOf(skills()).contains(*stored))
        return *stored;
    return std::nullopt;
}

void AutoSkillMonitor::setRule(const QString& bundleId, const std::optional<QString>& newRuling)
{
    loadIfNeeded();
    const auto stored = m_rules.constFind(bundleId);
    const bool hasRule = stored != m_rules.cend();
    if (newRuling ? hasRule && *stored == *newRuling : !hasRule)
        return;
    QMap<QString, QString> rules = m_rules;
    if (newRuling)
        rules.insert(bundleId, *newRuling);
    else
        rules.remove(bundleId);
    QSet<QString> automatic = m_automaticRuleBundleIds;
    automatic.remove(bundleId);
    setRules(std::move(rules), std::move(automatic));
    save();
}

void AutoSkillMonitor::storeAutomaticRule(const QString& bundleId, const QString& skillId)
{
    loadIfNeeded();
    QMap<QString, QString> rules = m_rules;
    rules.insert(bundleId, skillId);
    QSet<QString> automatic = m_automaticRuleBundleIds;
    automatic.insert(bundleId);
    setRules(std::move(rules), std::move(automatic));
    save();
}

void AutoSkillMonitor::forgetApp(const QString& bundleId)
{
    loadIfNeeded();
    QMap<QString, QString> rules = m_rules;
    rules.remove(bundleId);
    QSet<QString> automatic = m_automaticRuleBundleIds;
    automatic.remove(bundleId);
    QList<SeenApp> seenApps = m_seenApps;
    seenApps.removeIf([&](const SeenApp& app) { return app.bundleId == bundleId; });
    setRules(std::move(rules), std::move(automatic));
    setSeenApps(std::move(seenApps));
    save();
}

void AutoSkillMonitor::removeRules(const QString& forSkillId)
{
    loadIfNeeded();
    QMap<QString, QString> rules = m_rules;
    QSet<QString> automatic = m_automaticRuleBundleIds;
    bool isAnyRemoved = false;
    for (auto rule = rules.begin(); rule != rules.end();) {
        if (rule.value() != forSkillId) {
            ++rule;
            continue;
        }
        automatic.remove(rule.key());
        rule = rules.erase(rule);
        isAnyRemoved = true;
    }
    if (!isAnyRemoved)
        return;
    setRules(std::move(rules), std::move(automatic));
    save();
}

QList<SeenApp> AutoSkillMonitor::seenAppsByRecency() const
{
    QList<SeenApp> apps = m_seenApps;
    std::stable_sort(apps.begin(), apps.end(),
        [](const SeenApp& left, const SeenApp& right) { return left.lastSeenAt > right.lastSeenAt; });
    return apps;
}

bool AutoSkillMonitor::isAutomaticallyCategorized(const QString& bundleId) const
{
    return m_automaticRuleBundleIds.contains(bundleId);
}

void AutoSkillMonitor::recordSeenApp(const QString& bundleId, const QString& name)
{
    loadIfNeeded();
    const QDateTime now = m_clock.now();
    QList<SeenApp> apps = m_seenApps;
    const auto known
        = std::find_if(apps.begin(), apps.end(), [&](const SeenApp& app) { return app.bundleId == bundleId; });
    if (known != apps.end()) {
        const bool isRenamed = known->name != name;
        known->name = name;
        known->lastSeenAt = now;
        setSeenApps(std::move(apps));
        if (isRenamed) {
            save();
        } else if (!m_lastTimestampSaveAt.isValid()
            || m_lastTimestampSaveAt.msecsTo(now) >= timestampSaveSpacingSeconds * 1000) {
            m_lastTimestampSaveAt = now;
            save();
        }
        return;
    }

    apps.append(SeenApp { bundleId, name, now });
    if (apps.size() > maxSeenApps) {
        // The least recently seen application goes; on equal dates the one recorded first.
        const auto oldest = std::min_element(apps.cbegin(), apps.cend(),
            [](const SeenApp& left, const SeenApp& right) { return left.lastSeenAt < right.lastSeenAt; });
        const QString evicted = oldest->bundleId;
        apps.removeIf([&](const SeenApp& app) { return app.bundleId == evicted; });
    }
    setSeenApps(std::move(apps));
    save();
}

// ---- Published fields

void AutoSkillMonitor::setRules(QMap<QString, QString> rules, QSet<QString> automaticRuleBundleIds)
{
    // Both first, then the signals, so no listener sees a mark without its rule.
    const bool isRulesChange = rules != m_rules;
    const bool isMarksChange = automaticRuleBundleIds != m_automaticRuleBundleIds;
    m_rules = std::move(rules);
    m_automaticRuleBundleIds = std::move(automaticRuleBundleIds);
    if (isRulesChange)
        emit rulesChanged();
    if (isMarksChange)
        emit automaticRuleBundleIdsChanged();
}

void AutoSkillMonitor::setSeenApps(QList<SeenApp> seenApps)
{
    if (seenApps == m_seenApps)
        return;
    m_seenApps = std::move(seenApps);
    emit seenAppsChanged();
}

void AutoSkillMonitor::setPersistenceError(std::optional<QString> error)
{
    if (error == m_persistenceError)
        return;
    m_persistenceError = std::move(error);
    emit persistenceErrorChanged();
}

} // namespace forvale
