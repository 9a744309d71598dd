#pragma once

#include "tracking/Skill.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace forvale {

class AutoSkillMonitor;
class BrandToggle;
class DarkMenuPicker;
class ElidedLabel;
class PlainButton;
class AppSettings;
struct SettingsValues;

// One application of the "Your apps" list: the sparkles when Auto mode filed it itself, its name, the skill it
// counts toward and the button that forgets it.
class AutoModeAppRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int pickerWidth = 150;

    AutoModeAppRow(AutoSkillMonitor& monitor, const QString& bundleId, QWidget* parent = nullptr);

    QString bundleId() const { return m_bundleId; }
    // Shows the monitor's name, ruling and mark for the application as they are now.
    void refresh(const QString& name);

    QLabel* sparkles() const { return m_sparkles; }
    ElidedLabel* nameLabel() const { return m_name; }
    DarkMenuPicker* picker() const { return m_picker; }
    PlainButton* forgetButton() const { return m_forget; }

    // "Not set", "Ignore" or the name of the skill of `catalogue`.
    static QString rulingTitle(const std::optional<QString>& ruling, const QList<Skill>& catalogue);

private:
    // The catalogue as it is when the menu opens.
    void fillMenu();

    AutoSkillMonitor& m_monitor;
    QString m_bundleId;
    QLabel* m_sparkles = nullptr;
    ElidedLabel* m_name = nullptr;
    DarkMenuPicker* m_picker = nullptr;
    PlainButton* m_forget = nullptr;
};

// The AUTO MODE card: Auto mode on or off, whether it may start sessions by itself, and the applications it has
// seen with the skill each counts toward. The switches write their settings (the monitor follows the Auto mode switch
// by itself); the list reads the monitor afresh at each change it announces and edits its rules directly.
class AutoModeSection : public QWidget {
    Q_OBJECT
public:
    // Without a monitor the list stays empty.
    AutoModeSection(
        AppSettings& settings, AutoSkillMonitor* monitor, const SettingsValues& values, QWidget* parent = nullptr);

    bool isAutoModeOn() const;
    void setAutoModeOn(bool on);
    // Shows the values as they are stored now (after an erase) without storing them.
    void showStoredValues(bool autoModeOn, bool autoStartOn);
    bool isAutoStartOn() const;
    void setAutoStartOn(bool on);
    // Reads the seen applications, their rulings and marks again (the catalogue's names too).
    void refreshApps();

    BrandToggle* autoModeToggle() const { return m_autoMode; }
    BrandToggle* autoStartToggle() const { return m_autoStart; }
    QWidget* autoStartRow() const { return m_autoStartRow; }
    // The rows in the order shown, most recently seen first.
    QList<AutoModeAppRow*> appRows() const;
    QLabel* emptyCaption() const { return m_emptyCaption; }
    QLabel* listCaption() const { return m_listCaption; }
    QLabel* persistenceErrorLabel() const { return m_persistenceError; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void autoModeChanged(bool on);
    // Tells the monitor once the user can see its notice.
    void noteErrorSeen();

    AppSettings& m_settings;
    AutoSkillMonitor* m_monitor;
    bool m_isShowingStored = false;
    BrandToggle* m_autoMode = nullptr;
    BrandToggle* m_autoStart = nullptr;
    QWidget* m_autoStartRow = nullptr;
    QLabel* m_emptyCaption = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_listCaption = nullptr;
    QLabel* m_persistenceError = nullptr;
    QHash<QString, AutoModeAppRow*> m_rows;
};

} // namespace forvale
