#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace forvale {

class Preferences;
class TrackerCore;

// The category a session's time is filed under. Sessions refer to a skill only by its id, which never
// changes once made. Equal when all four fields are.
//
// The catalogue is a `SkillCatalogue`, which the application model owns. The static catalogue functions
// below only forward to `SkillCatalogue::current()`, for the readers not yet handed the model's catalogue;
// new code takes a `SkillCatalogue` (or a copy of its list) instead. Everything here runs on the main thread,
// except the value functions and `display` from a catalogue taken earlier.
class Skill {
public:
    static constexpr qsizetype maxCount = 8; // skills in the catalogue
    static constexpr qsizetype maxNameLength = 20; // user-perceived characters of a cleaned name
    static constexpr qsizetype maxIdLength = 64;
    static constexpr quint32 unknownHexRGB = 0x8E8E93; // the grey of a skill no longer in the catalogue
    static constexpr quint32 colourMask = 0xFFFFFF; // a catalogue colour has nothing above its 24 bits

    Skill() = default;
    Skill(QString id, QString name, quint32 hexRGB, bool builtin = false);

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    quint32 hexRGB() const { return m_hexRGB; } // 0xRRGGBB
    bool builtin() const { return m_builtin; }

    friend bool operator==(const Skill&, const Skill&) = default;

    // The built-in catalogue, in order.
    static const QList<Skill>& defaults();
    // The built-in catalogue of older installations, only to recognise the ids their data still carries.
    static const QList<Skill>& legacyDefaults();
    // The ten colours the skill editors offer, in order.
    static const QList<quint32>& palette();

    // ---- The current catalogue (see `SkillCatalogue`): never empty, at most `maxCount` skills, ids unique.
    static const QList<Skill>& all();
    // The first skill with the id, else the first skill of the catalogue.
    static Skill by(QStringView id);
    // A skill to show for any id, also one deleted long ago: the catalogue's, else the built-in definition,
    // else the id made readable ("deep_work" → "Deep Work") in grey.
    static Skill display(QStringView id);
    // The same from a catalogue taken earlier: what work off the main thread reads, since only the main thread
    // may touch the live catalogue while the user edits it.
    static Skill display(QStringView id, const QList<Skill>& catalogue);
    // The first built-in, then older built-in, definition with exactly this id.
    static std::optional<Skill> seedDefinition(QStringView id);

    // White space of every kind collapsed to single spaces, none at the ends.
    static QString cleanedName(QStringView name);
    // Two names are the same skill name when their keys are equal: case and accents folded, and
    // "building" counts as "build".
    static QString comparisonKey(QStringView name);
    // Whether a cleaned name has 1 to `maxNameLength` characters.
    static bool isValidCleanedName(QStringView cleaned);
    // 1 to `maxIdLength` characters, each a letter or a number in the Unicode sense, "_" or "-".
    static bool isValidId(QStringView id);
    // The id made from a cleaned name, not yet made unique: "R&D / Ops!" → "r_d_ops", "!!!" → "skill".
    static QString idStem(QStringView cleanedName);

    // Replaces the catalogue with what the tracker loads from the skills file. The application model calls
    // it once at launch.
    static void loadAll(TrackerCore& tracker);
    // Loads the catalogue again when the last load's is a stand-in for a skills file it could not read (see
    // `TrackerCore::skillsAreStandIn`); true when it did. Called before every change, so the user's own skills
    // come back once the folder can be read, and a stand-in is never saved over them.
    static bool rereadIfStandIn(TrackerCore& tracker);
    // Adds a user skill at the end and saves; nothing when the name is empty or too long, the catalogue
    // is full, the name is taken, or the save failed.
    static std::optional<Skill> addCustom(TrackerCore& tracker, QStringView name, quint32 hexRGB);
    // Renames and recolours a skill and saves; nothing when the name is invalid or taken by another
    // skill, the id is unknown, or the save failed.
    static std::optional<Skill> update(TrackerCore& tracker, QStringView id, QStringView name, quint32 hexRGB);
    // Removes a skill and saves; false for the last skill, an unknown id, or a failed save.
    static bool remove(TrackerCore& tracker, QStringView id);
    // After erase-everything deleted the file and the preferences: the defaults in memory only, and the
    // migration marked done since they are already current.
    static void resetAfterErase(Preferences& preferences);
    // The built-in defaults in memory, as when the process started; nothing is read or written. Tests, which share
    // one process, start each from here.
    static void resetToDefaults();

private:
    QString m_id;
    QString m_name;
    quint32 m_hexRGB = 0;
    bool m_builtin = false;
};

size_t qHash(const Skill& skill, size_t seed = 0) noexcept;

} // namespace forvale
