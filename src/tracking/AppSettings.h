#pragma once

#include "platform/Preferences.h"
#include "tracking/DurationStyle.h"
#include "tracking/LocaleCalendar.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace forvale {

// The user's settings, typed: one getter and setter per stored key, with its default declared here, and one
// changed signal per key, over the preferences store (held in memory, written coalesced on its own queue). Each key,
// its stored type and its default are declared once, in AppSettings.cpp; nothing else names a key. A getter reads
// the store at each call, so a change applies at the next use; a setter stores at once and its signal follows,
// as does every change the store makes (a file read again, an erase).
class AppSettings : public QObject {
    Q_OBJECT
public:
    // The windows whose frame is kept between openings.
    enum class WindowFrame { dashboard, notes };
    Q_ENUM(WindowFrame)
    // A week as the user's calendar numbers it, which names its recap's seen mark.
    using Week = LocaleCalendar::WeekOfYear;

    // The standard file for this user.
    AppSettings();
    explicit AppSettings(const QString& filePath, Preferences::DelayScheduler schedule = {});
    ~AppSettings() override;

    // The store underneath: its file, its writes and its erase. Reads and writes of values go through the
    // typed members.
    Preferences& store() { return m_store; }
    const Preferences& store() const { return m_store; }
    // Writes what waits, and waits for the write: none when the file holds every value, else why it does not.
    std::optional<FileError> sync() { return m_store.sync(); }
    // How many erases ran: what was read before one is no longer the user's to store.
    quint64 erasures() const { return m_store.erasures(); }
    // Erase-everything's part: every stored value goes, the mark that the login item was offered too, as on a first
    // launch. The file is emptied before it returns, or the failure says why it may still hold the values.
    std::optional<FileError> eraseAll();
    // What unfinished writes of the preferences left beside their file (see `Preferences::removeLeftoverFiles`).
    QStringList removeLeftoverFiles() { return m_store.removeLeftoverFiles(); }

    // ---- Tracking
    // The skill last started or selected; empty when none was stored.
    QString lastUsedSkillId() const;
    void setLastUsedSkillId(const QString& id);
    // The skills catalogue's migration done; 0 when missing or not a whole number.
    int skillTaxonomyMigrationVersion() const;
    void setSkillTaxonomyMigrationVersion(int version);
    // Missing, not text or unknown means natural.
    DurationStyle durationStyle() const;
    void setDurationStyle(DurationStyle style);
    // The idle threshold in force: the stored seconds when at least 10 (and finite), else 180.
    double idleThresholdSeconds() const;
    // Whole seconds, as the Settings slider's minutes give them.
    void setIdleThresholdSeconds(int seconds);
    // The daily goal in force: a stored positive number capped at 24; unset, not positive or not a number gives 2.
    double dailyGoalHours() const;
    // Stored unchanged; the cap applies when it is read.
    void setDailyGoalHours(double hours);

    // ---- Focus link
    bool isFocusLinked() const;
    void setFocusLinked(bool linked);
    // The Shortcuts run at a session's start and end; empty means none.
    QString focusStartShortcut() const;
    void setFocusStartShortcut(const QString& name);
    QString focusStopShortcut() const;
    void setFocusStopShortcut(const QString& name);

    // ---- Application
    bool isLoginAutoRegistered() const;
    void setLoginAutoRegistered(bool registered);
    bool isOnboardDone() const;
    void setOnboardDone(bool done);
    // Only ever removed: the welcome's step, stored by earlier versions.
    void clearOnboardStage();
    bool isHotkeyHintShown() const;
    void setHotkeyHintShown(bool shown);
    // Exactly as stored; empty when none.
    QString projectName() const;
    void setProjectName(const QString& name);
    bool isNotchIntroFlashed() const;
    void setNotchIntroFlashed(bool flashed);
    // Set by hand only, for development: no offer to move the application.
    bool skipsInstallPrompt() const;
    bool isRecapSeen(Week week) const;
    void markRecapSeen(Week week);
    // The frame as QWidget::saveGeometry gives it; empty when none was kept.
    QByteArray windowFrame(WindowFrame window) const;
    void setWindowFrame(WindowFrame window, const QByteArray& frame);

    // ---- Auto mode
    // On unless switched off.
    bool isAutoModeEnabled() const;
    void setAutoModeEnabled(bool enabled);
    bool isAutoStartEnabled() const;
    void setAutoStartEnabled(bool enabled);

    // ---- Ceremony
    // No ceremony and no collapse ripple.
    bool isCeremonyDisabled() const;
    void setCeremonyDisabled(bool disabled);
    // The ceremony plays on a black screen rather than over the dimmed desktop; on unless switched off.
    bool isCeremonyBlackout() const;
    void setCeremonyBlackout(bool blackout);

signals:
    void lastUsedSkillIdChanged();
    void skillTaxonomyMigrationVersionChanged();
    void durationStyleChanged();
    void idleThresholdChanged();
    void dailyGoalHoursChanged();
    void focusLinkedChanged();
    void focusStartShortcutChanged();
    void focusStopShortcutChanged();
    void loginAutoRegisteredChanged();
    void onboardDoneChanged();
    void onboardStageChanged();
    void hotkeyHintShownChanged();
    void projectNameChanged();
    void notchIntroFlashedChanged();
    void skipInstallPromptChanged();
    void recapSeenChanged(LocaleCalendar::WeekOfYear week);
    void windowFrameChanged(AppSettings::WindowFrame window);
    void autoModeEnabledChanged();
    void autoStartEnabledChanged();
    void ceremonyDisabledChanged();
    void ceremonyBlackoutChanged();

private:
    void storeChanged(const QString& key);

    Preferences m_store;
};

} // namespace forvale
