#pragma once

#include "tracking/Skill.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace forvale {

// The inline skill editor's state: closed, naming a new skill, or renaming one. Kept apart from the widgets so the
// editor's rules can be checked without a window; `SkillSection` draws it and carries the commit out.
struct SkillEditorState {
    bool showSkillEditor = false;
    std::optional<QString> editingSkillId; // none while a new skill is being named
    QString editorName;
    quint32 editorHex = 0;
    bool skillNameFocused = false;

    // Opens the editor on `skill`, or on a new skill in `firstColour`. An open editor is re-aimed in place and
    // whatever had been typed is dropped.
    void open(const std::optional<Skill>& skill, quint32 firstColour);
    // Closes the editor; the colour stays until the next opening sets it again.
    void close();

    bool isOpenForNewSkill() const { return showSkillEditor && !editingSkillId; }
    // A name that is blank once trimmed is never committed.
    bool canCommit() const { return !trimmedName(editorName).isEmpty(); }

    QString title() const; // "Name your mode" / "Rename mode"
    QString commitTitle() const; // "Add mode" / "Save"
    QString fieldAccessibleName() const; // "New mode name" / "Mode name"
    QString counterText() const; // user-perceived characters against the limit: "9/20"

    // The first `Skill::maxNameLength` user-perceived characters of a name as typed or pasted.
    static QString limitedName(const QString& name);
    // The name without spaces and tabs at either end; line breaks are kept.
    static QString trimmedName(const QString& name);
};

} // namespace forvale
