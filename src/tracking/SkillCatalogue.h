#pragma once

#include "tracking/Skill.h"

#include <QList>
#include <QObject>
#include <QStringView>

#include <optional>

namespace forvale {

class TrackerCore;

// The ordered list of skills sessions are filed under: never empty, at most `Skill::maxCount` skills, ids unique.
// It holds the built-in defaults until `load` reads the skills file, and from then on only the operations below
// change it. Each of them saves the whole list through the tracker and puts the previous list back when the save
// fails, so memory and file agree after every successful change; `changed()` follows every change that took.
// Main thread only: work elsewhere reads a copy of `skills()` taken before it starts.
//
// The application model owns the one the running app uses and hands it to whoever reads it.
class SkillCatalogue final : public QObject {
    Q_OBJECT

public:
    explicit SkillCatalogue(QObject* parent = nullptr);
    ~SkillCatalogue() override;

    const QList<Skill>& skills() const { return m_skills; }
    // The first skill with the id, else the first skill of the list.
    Skill by(QStringView id) const;
    // A skill to show for any id, also one deleted long ago (see `Skill::display`).
    Skill display(QStringView id) const;

    // Replaces the list with what the tracker loads from the skills file.
    void load(TrackerCore& tracker);
    // Loads the list again when the last load's is a stand-in for a skills file it could not read (see
    // `TrackerCore::skillsAreStandIn`); true when it did. Called before every change, so the user's own skills
    // come back once the folder can be read, and a stand-in is never saved over them.
    bool rereadIfStandIn(TrackerCore& tracker);
    // Adds a user skill at the end and saves; nothing when the name is empty or too long, the list is full, the
    // name is taken, or the save failed.
    std::optional<Skill> addCustom(TrackerCore& tracker, QStringView name, quint32 hexRGB);
    // Renames and recolours a skill and saves; nothing when the name is invalid or taken by another skill, the id
    // is unknown, or the save failed.
    std::optional<Skill> update(TrackerCore& tracker, QStringView id, QStringView name, quint32 hexRGB);
    // Removes a skill and saves; false for the last skill, an unknown id, or a failed save.
    bool remove(TrackerCore& tracker, QStringView id);
    // After erase-everything deleted the file and the preferences: the defaults in memory only. Nothing is stored:
    // the next save writes the file and marks its migration done (see `TrackerCore::saveSkills`).
    void resetAfterErase();

signals:
    void changed();

private:
    // The built-in defaults in memory; nothing is read or written.
    void resetToDefaults();
    void replace(QList<Skill> skills);

    QList<Skill> m_skills;
};

} // namespace forvale
