#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace forvale {

// The category a session's time is filed under. Sessions refer to a skill only by its id, which never
// changes once made. Equal when all four fields are.
//
// The list of skills is a `SkillCatalogue`, which the application model owns and hands to whoever reads it;
// everything here is a value or a pure function, for any thread.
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

    // ---- Lookups in a catalogue (a `SkillCatalogue`'s list or a copy of it): pure, so any thread.

    // The first skill of `catalogue` with the id, else its first skill; `catalogue` is never empty.
    static Skill by(QStringView id, const QList<Skill>& catalogue);
    // A skill to show for any id, also one deleted long ago: the catalogue's, else the built-in definition,
    // else the id made readable ("deep_work" → "Deep Work") in grey.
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

private:
    QString m_id;
    QString m_name;
    quint32 m_hexRGB = 0;
    bool m_builtin = false;
};

size_t qHash(const Skill& skill, size_t seed = 0) noexcept;

} // namespace forvale
