#pragma once

#include "panel/CommandCenterActions.h"
#include "tracking/SkillEditorState.h"
#include "tracking/Skill.h"

#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;

namespace forvale {

class CommandCenterView;
class NewSkillChip;
class SkillChip;
class SkillEditor;

// The Command Center's mode section: the caption "CHOOSE A MODE", the two-column grid of skill chips ending in
// "New Mode" while the catalogue has room, and the inline editor that names, renames and recolours skills. It
// shows the skills it is given and sends every change out through the actions (`selectSkill`, `addSkill`,
// `updateSkill`, `deleteSkill`); the model validates and reports. The editor's state lives here and survives
// hiding and showing the panel.
class SkillSection : public QWidget {
    Q_OBJECT
public:
    explicit SkillSection(
        CommandCenterActions actions, QList<quint32> palette = Skill::palette(), QWidget* parent = nullptr);

    // Builds the section into the view's slot for it and makes the view fit the panel whenever the section's
    // height may have changed.
    static SkillSection* install(CommandCenterView& view);

    // The catalogue in order, as the model publishes it.
    void setSkills(const QList<Skill>& skills);
    // The model's selected skill.
    void setSelectedSkillId(const QString& skillId);
    // The running or paused session's skill; none while idle. It wins over the selection.
    void setCurrentSkillId(const std::optional<QString>& skillId);

    const QList<Skill>& skills() const { return m_skills; }
    // The id shown as selected: the session's skill when there is one, else the model's selection.
    QString currentId() const { return m_currentSkillId.value_or(m_selectedSkillId); }

    // Opens the editor on a skill, or on a new skill with none; re-aims it when already open.
    void openEditor(const std::optional<Skill>& skill);
    void closeEditor();
    // Adds or updates with the trimmed name and closes, whatever the model then decides; a blank name does nothing.
    // Committed by the keyboard, the keyboard goes on to the chip of the mode the edit named (see `chipNamedBy`).
    void commitSkillEditor(bool byKeyboard = false);
    const SkillEditorState& editorState() const { return m_state; }

    // The chips shown, in catalogue order.
    QList<SkillChip*> chips() const;
    // "New Mode", or null while the catalogue is full.
    NewSkillChip* newSkillChip() const;
    SkillEditor* editor() const { return m_editor; }
    QGridLayout* grid() const { return m_grid; }

signals:
    // The editor opened or closed, or the number of skills changed: the panel should fit its new height.
    void heightMayHaveChanged();

private:
    // The chip of the mode an edit that closed named: the renamed one; for a new mode the one the model added, else the
    // one whose name it took; else, for a new mode, "New Mode" again.
    QWidget* chipNamedBy(
        const std::optional<QString>& editingId, const QString& name, const QList<Skill>& before) const;
    // Deletes through the actions. The keyboard, when a chip had it, stays with its mode; when that mode was the one
    // deleted, it goes to the chip that took its place, else the one before it, else "New Mode".
    void deleteSkill(const QString& id);
    QWidget* chipAfterDeletion(const QString& keyboardOn, qsizetype place) const;
    void layoutGrid();
    void refreshSelection();
    void showEditorState();
    void nameEdited(const QString& text);

    CommandCenterActions m_actions;
    QList<quint32> m_palette;
    QList<Skill> m_skills;
    QString m_selectedSkillId;
    std::optional<QString> m_currentSkillId;
    SkillEditorState m_state;

    QGridLayout* m_grid;
    // Chips are reused as the catalogue changes and never deleted while the section lives: a chip's own menu may
    // be what deleted a skill.
    QList<SkillChip*> m_chipPool;
    NewSkillChip* m_newSkillChip;
    SkillEditor* m_editor;
};

} // namespace forvale
