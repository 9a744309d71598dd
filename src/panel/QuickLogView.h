#pragma once

#include "tracking/Skill.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace forvale {

class DarkButton;
class DarkFieldWell;
class DarkMenuPicker;
class FocusRing;
class StepChip;

// What the manual-entry form asks of the application: storing the entry and, after a refusal, the storage error
// that explains it. Closing the window is its request `closeRequested`.
struct QuickLogActions {
    // Stores `minutes` (1...960) of work under the skill, ending now, with the note exactly as typed; true when
    // stored.
    std::function<bool(const QString& skillId, int minutes, const QString& note)> quickLog;
    // The tracker's storage error, empty when there is none.
    std::function<QString()> storageError;
};

// "Add time manually": the form for time worked without the timer. The user picks a skill, types how long (1 minute
// to 16 hours) and optionally a one-line note; "Add to history" stores the entry through `quickLog` and closes the
// window. All input is the view's own and is dropped when the window closes.
class QuickLogView : public QWidget {
    Q_OBJECT
public:
    enum class InputField { hours, minutes, note };

    static constexpr int formWidth = 390;

    // `lastUsedSkillId` is the skill stored as last used, empty when none; an id the catalogue no longer holds
    // falls back to the first skill.
    QuickLogView(
        QList<Skill> skills, const QString& lastUsedSkillId, QuickLogActions actions, QWidget* parent = nullptr);
    ~QuickLogView() override;

    // The catalogue as it is now; the skill menu and its title follow it.
    void setSkills(const QList<Skill>& skills);

    // The duration in minutes when the fields add up to 1...960, else none.
    std::optional<int> validMinutes() const;
    // Shows `minutes`, clamped to 1...960, as hours and minutes.
    void setDuration(qint64 minutes);
    // Settles the fields to whole hours and minutes under 60 (clamped to 16 h); fields adding up to nothing stay.
    void normalizeDuration();
    // Stores the entry and closes, or shows why not.
    void logEntry();

    QString skillId() const { return m_skillId; }
    void setSkillId(const QString& skillId);
    QString hoursText() const;
    QString minutesText() const;
    QString note() const;
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<InputField> focusedInput() const;
    void setFocusedInput(std::optional<InputField> field);

    // The form's two text styles.
    static QLabel* rowTitle(const QString& text, QWidget* parent = nullptr);
    static QLabel* unitLabel(const QString& text, QWidget* parent = nullptr);

    DarkMenuPicker* skillMenu() const { return m_skillMenu; }
    QLineEdit* hoursField() const { return m_hours; }
    QLineEdit* minutesField() const { return m_minutes; }
    QLineEdit* noteField() const { return m_note; }
    StepChip* stepDownChip() const { return m_stepDown; }
    StepChip* stepUpChip() const { return m_stepUp; }
    QLabel* noteCounterLabel() const { return m_noteCounter; }
    QWidget* errorLine() const { return m_errorLine; }
    QLabel* errorLabel() const { return m_errorLabel; }
    DarkButton* cancelButton() const { return m_cancel; }
    DarkButton* addButton() const { return m_add; }
    // The ring around the button with the keyboard.
    FocusRing* focusRing() const { return m_ring; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Cancel, Escape, or an entry stored: the window is to close.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSkillSection();
    QWidget* buildDurationSection();
    QWidget* buildNoteSection();
    QWidget* buildErrorLine();
    QLineEdit* field(std::optional<InputField> input) const;
    void hoursEdited(const QString& text);
    void minutesEdited(const QString& text);
    void noteEdited(const QString& text);
    void focusChanged(QWidget* from, QWidget* to);
    void returnPressed(InputField input);
    void setErrorMessage(std::optional<QString> message);
    void refreshSkillMenu();
    void refreshDurationControls();
    void close();

    QList<Skill> m_skills;
    QString m_skillId;
    QuickLogActions m_actions;
    std::optional<QString> m_errorMessage;
    bool m_shownOnce = false;

    DarkMenuPicker* m_skillMenu = nullptr;
    QLineEdit* m_hours = nullptr;
    QLineEdit* m_minutes = nullptr;
    QLineEdit* m_note = nullptr;
    StepChip* m_stepDown = nullptr;
    StepChip* m_stepUp = nullptr;
    QLabel* m_noteCounter = nullptr;
    QWidget* m_errorLine = nullptr;
    QLabel* m_errorLabel = nullptr;
    DarkButton* m_cancel = nullptr;
    DarkButton* m_add = nullptr;
    FocusRing* m_ring = nullptr;
};

} // namespace forvale
