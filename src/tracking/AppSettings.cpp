/*
 * Gives each setting a fixed key in the preferences store. Getters read the key on every call and
 * fall back to a default when the value is missing or malformed; setters write what they are given
 * with no checks. Every change the store reports arrives at storeChanged, which turns the key back
 * into the matching typed signal. Plain keys go through a lookup table. The two window-frame keys
 * and the per-week recap keys are matched separately, and a recap key is parsed back into its
 * week. Any other key is ignored.
 */
#include "tracking/AppSettings.h"

#include "tracking/DailyGoal.h"
#include "tracking/IdleMonitor.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace forvale {
namespace {

// Every stored key, its type and its default. The keys are those earlier versions wrote; a renamed key would lose
// what the user set.
const QString lastUsedSkillKey = QStringLiteral("skill.lastUsed"); // text, empty
const QString skillTaxonomyMigrationKey = QStringLiteral("skills.taxonomyMigrationVersion"); // integer, 0
const QString durationStyleKey = QStringLiteral("format.duration"); // text (a style's raw value), natural
const QString idleThresholdKey = QStringLiteral("idle.thresholdSeconds"); // number of seconds, 180
const QString dailyGoalHoursKey = QStringLiteral("goal.dailyHours"); // number of hours, 2
const QString focusLinkedKey = QStringLiteral("focus.linked"); // bool, false
const QString focusStartShortcutKey = QStringLiteral("focus.shortcut.start"); // text, empty
const QString focusStopShortcutKey = QStringLiteral("focus.shortcut.stop"); // text, empty
const QString loginAutoRegisteredKey = QStringLiteral("login.autoRegistered"); // bool, false
const QString onboardDoneKey = QStringLiteral("onboard.done"); // bool, false
const QString onboardStageKey = QStringLiteral("onboard.stage"); // only removed
const QString hotkeyHintShownKey = QStringLiteral("hint.hotkey.shown"); // bool, false
const QString projectNameKey = QStringLiteral("project.name"); // text, empty
const QString notchIntroFlashedKey = QStringLiteral("notch.intro.flashed"); // bool, false
const QString skipInstallPromptKey = QStringLiteral("dev.skipInstallPrompt"); // bool, false
const QString recapSeenPrefix = QStringLiteral("wrapped.seen."); // + "2025-7": bool, false
const QString dashboardFrameKey = QStringLiteral("Ostrand.dashboard.compact-overview.v2"); // bytes, empty
const QString notesFrameKey = QStringLiteral("Ostrand.notes.v1"); // bytes, empty
const QString autoModeEnabledKey = QStringLiteral("auto.enabled"); // bool, true
const QString autoStartEnabledKey = QStringLiteral("auto.autostart"); // bool, false
const QString ceremonyDisabledKey = QStringLiteral("ripple.disabled"); // bool, false
const QString ceremonyBlackoutKey = QStringLiteral("ceremony.blackout"); // bool, true

using Signal = void (AppSettings::*)();

// Built once, on the first call, as a function-local static; later calls share the same table. It
// maps each fixed key to the member signal to emit. The frame keys and the per-week recap keys are
// not in it because their signals carry an argument. The onboard-stage key is listed even though
// the only write to it here is a removal.
const QHash<QString, Signal>& signalsByKey()
{
    static const QHash<QString, Signal> table {
        { lastUsedSkillKey, &AppSettings::lastUsedSkillIdChanged },
        { skillTaxonomyMigrationKey, &AppSettings::skillTaxonomyMigrationVersionChanged },
        { durationStyleKey, &AppSettings::durationStyleChanged },
        { idleThresholdKey, &AppSettings::idleThresholdChanged },
        { dailyGoalHoursKey, &AppSettings::dailyGoalHoursChanged },
        { focusLinkedKey, &AppSettings::focusLinkedChanged },
        { focusStartShortcutKey, &AppSettings::focusStartShortcutChanged },
        { focusStopShortcutKey, &AppSettings::focusStopShortcutChanged },
        { loginAutoRegisteredKey, &AppSettings::loginAutoRegisteredChanged },
        { onboardDoneKey, &AppSettings::onboardDoneChanged },
        { onboardStageKey, &AppSettings::onboardStageChanged },
        { hotkeyHintShownKey, &AppSettings::hotkeyHintShownChanged },
        { projectNameKey, &AppSettings::projectNameChanged },
        { notchIntroFlashedKey, &AppSettings::notchIntroFlashedChanged },
        { skipInstallPromptKey, &AppSettings::skipInstallPromptChanged },
        { autoModeEnabledKey, &AppSettings::autoModeEnabledChanged },
        { autoStartEnabledKey, &AppSettings::autoStartEnabledChanged },
        { ceremonyDisabledKey, &AppSettings::ceremonyDisabledChanged },
        { ceremonyBlackoutKey, &AppSettings::ceremonyBlackoutChanged },
    };
    return table;
}

// Builds the prefix, then the year, a dash and the week number, with no zero padding. For year Y
// and week 9 the key ends in "Y-9", not "Y-09"; recapWeek parses exactly this shape back.
QString recapSeenKey(AppSettings::Week week)
{
    return recapSeenPrefix + QString::number(week.yearForWeekOfYear) + QLatin1Char('-') + QString::number(week.week);
}

// Turns a stored key back into a week, or returns nullopt when the key is not a recap key.
// storeChanged relies on this to tell which week's mark changed.
std::optional<AppSettings::Week> recapWeek(const QString& key)
{
    if (!key.startsWith(recapSeenPrefix))
        return std::nullopt;
    const QStringView rest = QStringView(key).sliced(recapSeenPrefix.size());
    // The last dash splits the year from the week, so everything before it must parse as the year.
    const qsizetype dash = rest.lastIndexOf(QLatin1Char('-'));
    bool isYear = false;
    bool isNumber = false;
    // With no dash (index -1) or a leading dash (index 0), neither part is parsed. Both flags stay
    // false, so "wrapped.seen.7" or "wrapped.seen.-7" yield nullopt, as does a non-numeric part
    // such as "x-3".
    const int year = dash > 0 ? rest.first(dash).toInt(&isYear) : 0;
    const int number = dash > 0 ? rest.sliced(dash + 1).toInt(&isNumber) : 0;
    if (!isYear || !isNumber)
        return std::nullopt;
    return AppSettings::Week { year, number };
}

const QString& frameKey(AppSettings::WindowFrame window)
{
    switch (window) {
    case AppSettings::WindowFrame::dashboard:
        return dashboardFrameKey;
    case AppSettings::WindowFrame::notes:
        return notesFrameKey;
    }
    // Reached only by a value outside the two enumerators, for example one produced by a cast;
    // such a value reads and writes the notes frame.
    return notesFrameKey;
}

} // namespace

// The store is default-constructed here. Connecting in both constructors means every key change
// the store reports, including one it makes itself, becomes a typed signal.
AppSettings::AppSettings()
{
    connect(&m_store, &Preferences::changed, this, &AppSettings::storeChanged);
}

// The scheduler is handed to the store, which decides when coalesced writes run.
AppSettings::AppSettings(const QString& filePath, Preferences::DelayScheduler schedule)
    : m_store(filePath, std::move(schedule))
{
    connect(&m_store, &Preferences::changed, this, &AppSettings::storeChanged);
}

AppSettings::~AppSettings() = default;

// Checks the table first, then the two frame keys, then the recap prefix. A key that matches none
// of these emits nothing.
void AppSettings::storeChanged(const QString& key)
{
    const auto found = signalsByKey().constFind(key);
    if (found != signalsByKey().cend()) {
        // Calls the stored pointer-to-member signal on this object, then returns so no other
        // branch is tried.
        emit(this->*found.value())();
        return;
    }
    if (key == dashboardFrameKey)
        emit windowFrameChanged(WindowFrame::dashboard);
    else if (key == notesFrameKey)
        emit windowFrameChanged(WindowFrame::notes);
    else if (const std::optional<Week> week = recapWeek(key))
        emit recapSeenChanged(*week);
}

// Passes the store's result through unchanged. Nullopt means the file was emptied; otherwise the
// error explains why values may remain.
std::optional<FileError> AppSettings::eraseAll()
{
    return m_store.removeAll();
}

QString AppSettings::lastUsedSkillId() const
{
    return m_store.stringValue(lastUsedSkillKey);
}

void AppSettings::setLastUsedSkillId(const QString& id)
{
    m_store.setValue(lastUsedSkillKey, id);
}

int AppSettings::skillTaxonomyMigrationVersion() const
{
    bool isNumber = false;
    // Text such as "3" converts to 3, while "abc" or a missing key fails the conversion and reads
    // as 0.
    const int version = m_store.value(skillTaxonomyMigrationKey).toInt(&isNumber);
    return isNumber ? version : 0;
}

void AppSettings::setSkillTaxonomyMigrationVersion(int version)
{
    m_store.setValue(skillTaxonomyMigrationKey, version);
}

DurationStyle AppSettings::durationStyle() const
{
    // The variant is checked for text before the conversion, because converting a stored number to
    // a string would produce digits that are then looked up as a style name.
    const QVariant stored = m_store.value(durationStyleKey);
    // Only text names a style; a number or anything else falls back like an unknown name.
    if (stored.typeId() != QMetaType::QString)
        return DurationStyle::natural;
    return DurationStyle::fromRawValue(stored.toString()).value_or(DurationStyle::natural);
}

void AppSettings::setDurationStyle(DurationStyle style)
{
    // Stores the raw text form, which is the only type durationStyle reads back.
    m_store.setValue(durationStyleKey, style.rawValue());
}

double AppSettings::idleThresholdSeconds() const
{
    // A missing key converts to 0, which falls below the minimum and so reads as the default; a
    // stored 5 reads as the default as well.
    const double stored = m_store.value(idleThresholdKey).toDouble();
    // A hand-edited file may hold anything; an endless threshold would switch idle detection off for good.
    if (!std::isfinite(stored) || stored < IdleMonitor::minimumThresholdSeconds)
        return IdleMonitor::defaultThresholdSeconds;
    return stored;
}

// Stored as a whole number but read back as a double; the conversion in the getter accepts both.
void AppSettings::setIdleThresholdSeconds(int seconds)
{
    m_store.setValue(idleThresholdKey, seconds);
}

double AppSettings::dailyGoalHours() const
{
    bool isNumber = false;
    // Text that is not a number fails the conversion, so "abc" reads as the default.
    const double stored = m_store.value(dailyGoalHoursKey).toDouble(&isNumber);
    // NaN fails the comparison and reads as the default too.
    if (!isNumber || !(stored > 0))
        return DailyGoal::defaultHours;
    // Example: a stored 30 reads as 24, while 1.5 passes through unchanged.
    return std::min(stored, DailyGoal::maximumHours);
}

void AppSettings::setDailyGoalHours(double hours)
{
    // Any value is kept, including negatives or values above the cap; the getter decides what
    // applies.
    m_store.setValue(dailyGoalHoursKey, hours);
}

bool AppSettings::isFocusLinked() const
{
    return m_store.boolValue(focusLinkedKey);
}

void AppSettings::setFocusLinked(bool linked)
{
    m_store.setValue(focusLinkedKey, linked);
}

QString AppSettings::focusStartShortcut() const
{
    return m_store.stringValue(focusStartShortcutKey);
}

void AppSettings::setFocusStartShortcut(const QString& name)
{
    m_store.setValue(focusStartShortcutKey, name);
}

QString AppSettings::focusStopShortcut() const
{
    return m_store.stringValue(focusStopShortcutKey);
}

void AppSettings::setFocusStopShortcut(const QString& name)
{
    m_store.setValue(focusStopShortcutKey, name);
}

bool AppSettings::isLoginAutoRegistered() const
{
    return m_store.boolValue(loginAutoRegisteredKey);
}

void AppSettings::setLoginAutoRegistered(bool registered)
{
    m_store.setValue(loginAutoRegisteredKey, registered);
}

bool AppSettings::isOnboardDone() const
{
    return m_store.boolValue(onboardDoneKey);
}

void AppSettings::setOnboardDone(bool done)
{
    m_store.setValue(onboardDoneKey, done);
}

void AppSettings::clearOnboardStage()
{
    // Deletes the key rather than writing a value, so a later read sees it as missing.
    m_store.remove(onboardStageKey);
}

bool AppSettings::isHotkeyHintShown() const
{
    return m_store.boolValue(hotkeyHintShownKey);
}

void AppSettings::setHotkeyHintShown(bool shown)
{
    m_store.setValue(hotkeyHintShownKey, shown);
}

QString AppSettings::projectName() const
{
    return m_store.stringValue(projectNameKey);
}

void AppSettings::setProjectName(const QString& name)
{
    m_store.setValue(projectNameKey, name);
}

bool AppSettings::isNotchIntroFlashed() const
{
    return m_store.boolValue(notchIntroFlashedKey);
}

void AppSettings::setNotchIntroFlashed(bool flashed)
{
    m_store.setValue(notchIntroFlashedKey, flashed);
}

bool AppSettings::skipsInstallPrompt() const
{
    return m_store.boolValue(skipInstallPromptKey);
}

bool AppSettings::isRecapSeen(Week week) const
{
    // A week with no stored mark reads as false.
    return m_store.boolValue(recapSeenKey(week));
}

void AppSettings::markRecapSeen(Week week)
{
    // Only ever writes true; nothing here clears a week's mark.
    m_store.setValue(recapSeenKey(week), true);
}

QByteArray AppSettings::windowFrame(WindowFrame window) const
{
    // A missing key converts to an empty byte array, which callers treat as no saved frame.
    return m_store.value(frameKey(window)).toByteArray();
}

void AppSettings::setWindowFrame(WindowFrame window, const QByteArray& frame)
{
    m_store.setValue(frameKey(window), frame);
}

bool AppSettings::isAutoModeEnabled() const
{
    // Passes true as the fallback instead of using boolValue, so a missing key reads as on.
    return m_store.value(autoModeEnabledKey, true).toBool();
}

void AppSettings::setAutoModeEnabled(bool enabled)
{
    m_store.setValue(autoModeEnabledKey, enabled);
}

bool AppSettings::isAutoStartEnabled() const
{
    return m_store.boolValue(autoStartEnabledKey);
}

void AppSettings::setAutoStartEnabled(bool enabled)
{
    m_store.setValue(autoStartEnabledKey, enabled);
}

bool AppSettings::isCeremonyDisabled() const
{
    return m_store.boolValue(ceremonyDisabledKey);
}

void AppSettings::setCeremonyDisabled(bool disabled)
{
    m_store.setValue(ceremonyDisabledKey, disabled);
}

bool AppSettings::isCeremonyBlackout() const
{
    // Uses the same true fallback, so the blackout is on until it is explicitly stored as false.
    return m_store.value(ceremonyBlackoutKey, true).toBool();
}

void AppSettings::setCeremonyBlackout(bool blackout)
{
    m_store.setValue(ceremonyBlackoutKey, blackout);
}

} // namespace forvale
