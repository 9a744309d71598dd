#include "tracking/TrackerCore.h"

#include "platform/MainThread.h"
#include "platform/Clock.h"
#include "tracking/AppSettings.h"
#include "platform/SerialQueue.h"
#include "tracking/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>

namespace forvale {

namespace {

namespace SkillKeys {
const QString builtin = QStringLiteral("builtin");
const QString hexRGB = QStringLiteral("hexRGB");
const QString id = QStringLiteral("id");
const QString name = QStringLiteral("name");
} // namespace SkillKeys

FileError unencodableSkillsError()
{
    return { EINVAL, QStringLiteral("skills.json: The skills could not be encoded") };
}

struct SkillsFileRead {
    // misplaced: something that is not a readable catalogue file stands there, and is set aside before a write;
    // failed: the read itself failed, and what is on disk is unknown.
    enum class State { missing, failed, misplaced, read };
    State state = State::missing;
    QByteArray bytes;
    std::optional<FileError> error;
};

SkillsFileRead readSkillsFile()
{
    AppPaths::FileRead read = AppPaths::readDataFile(AppPaths::skillsFile());
    switch (read.status) {
    case AppPaths::FileRead::Status::missing:
        return { SkillsFileRead::State::missing, {}, std::nullopt };
    case AppPaths::FileRead::Status::unreadable:
        return { read.misplaced ? SkillsFileRead::State::misplaced : SkillsFileRead::State::failed, {}, read.error };
    case AppPaths::FileRead::Status::read:
        break;
    }
    return { SkillsFileRead::State::read, std::move(read.bytes), std::nullopt };
}

// An entry as stored, before any check of its values.
struct StoredSkill {
    QString id;
    QString name;
    quint32 hexRGB = 0;
};

// All four keys with their types in every entry, or the whole file counts as unreadable.
std::optional<QList<StoredSkill>> decodeSkillsFile(const QByteArray& bytes)
{
    const auto value = TrackerJson::parse(bytes);
    if (!value || !value->isArray())
        return std::nullopt;
    QList<StoredSkill> entries;
    for (const QJsonValue element : value->toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const auto id = TrackerJson::stringField(object, SkillKeys::id);
        const auto name = TrackerJson::stringField(object, SkillKeys::name);
        const auto colour = TrackerJson::integerField(object, SkillKeys::hexRGB);
        const auto builtin = TrackerJson::boolField(object, SkillKeys::builtin);
        if (!id || !name || !colour || !builtin || *colour < 0 || *colour > 0xFFFFFFFFLL)
            return std::nullopt;
        entries.append({ *id, *name, static_cast<quint32>(*colour) });
    }
    return entries;
}

QList<Skill> validSkills(const QList<StoredSkill>& entries)
{
    QList<Skill> skills;
    for (const StoredSkill& entry : entries) {
        if (skills.size() >= Skill::maxCount || !Skill::isValidId(entry.id)
            || std::any_of(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == entry.id; }))
            continue;
        const QString name = Skill::cleanedName(entry.name);
        if (const auto seed = Skill::seedDefinition(entry.id)) {
            skills.append(Skill(entry.id, Skill::isValidCleanedName(name) ? name : seed->name(),
                entry.hexRGB & Skill::colourMask, true));
        } else if (Skill::isValidCleanedName(name)) {
            skills.append(Skill(entry.id, name, entry.hexRGB & Skill::colourMask, false));
        }
    }
    return skills;
}

// The one-time move to the current built-in names; true when anything changed.
bool migrateTaxonomy(QList<Skill>& skills)
{
    bool changed = false;
    for (Skill& skill : skills) {
        QString name = skill.name();
        quint32 colour = skill.hexRGB();
        if (skill.id() == QLatin1String("product_design") && name == QLatin1String("Product design")) {
            name = QStringLiteral("Product Design");
        } else if (skill.id() == QLatin1String("founder_ops") && name == QLatin1String("Founder ops")) {
            name = QStringLiteral("Founder Ops");
        } else if (skill.id() == QLatin1String("building") && name == QLatin1String("Building")) {
            name = QStringLiteral("Build");
            if (colour == 0x64D2FF)
                colour = 0x40C8E0;
        } else {
            continue;
        }
        skill = Skill(skill.id(), name, colour, skill.builtin());
        changed = true;
    }
    const bool hasBuild = std::any_of(skills.cbegin(), skills.cend(), [](const Skill& skill) {
        return skill.id() == QLatin1String("building") || Skill::comparisonKey(skill.name()) == QLatin1String("build");
    });
    if (!hasBuild && skills.size() < Skill::maxCount) {
        skills.append(*Skill::seedDefinition(u"building"));
        changed = true;
    }
    return changed;
}

} // namespace

QList<Skill> TrackerCore::loadSkills()
{
    Q_ASSERT(isMainThread());
    const SkillsFileRead read = ioQueue().syncResult<SkillsFileRead>(readSkillsFile);
    m_skillsFileUnreadable = false;
    m_skillsReadError.reset();
    if (read.state == SkillsFileRead::State::missing) {
        const QList<Skill>& skills = Skill::defaults();
        if (saveSkills(skills))
            m_settings.setSkillTaxonomyMigrationVersion(currentSkillTaxonomyMigrationVersion);
        else
            m_skillsReadError = m_skillsSaveError; // no folder to look in, maybe: a file may turn up there yet
        return skills;
    }
    if (read.state == SkillsFileRead::State::failed) {
        // The user's skills may well be there: the built-in ones stand in, and are never saved over them.
        m_skillsReadError = read.error;
        return Skill::defaults();
    }
    const auto entries = read.state == SkillsFileRead::State::read ? decodeSkillsFile(read.bytes)
                                                                   : std::optional<QList<StoredSkill>>();
    if (!entries) {
        // Left as it is for now; the next save sets it aside before writing the catalogue.
        if (read.state == SkillsFileRead::State::read)
            qCWarning(lcTracking, "%s holds no catalogue that can be read; the built-in skills stand in",
                qUtf8Printable(AppPaths::skillsFile()));
        m_skillsFileUnreadable = true;
        return Skill::defaults();
    }

    QList<Skill> skills = validSkills(*entries);
    if (m_settings.skillTaxonomyMigrationVersion() < currentSkillTaxonomyMigrationVersion) {
        const bool changed = migrateTaxonomy(skills);
        if (!changed || saveSkills(skills))
            m_settings.setSkillTaxonomyMigrationVersion(currentSkillTaxonomyMigrationVersion);
    }
    if (skills.isEmpty())
        return { *Skill::seedDefinition(u"building") };
    return skills;
}

bool TrackerCore::saveSkills(const QList<Skill>& skills)
{
    Q_ASSERT(isMainThread());
    if (m_skillsReadError) {
        m_skillsSaveError = m_skillsReadError;
        return false;
    }
    QJsonArray array;
    for (const Skill& skill : skills) {
        array.append(QJsonObject {
            { SkillKeys::builtin, skill.builtin() },
            { SkillKeys::hexRGB, static_cast<qint64>(skill.hexRGB()) },
            { SkillKeys::id, skill.id() },
            { SkillKeys::name, skill.name() },
        });
    }
    const auto bytes = TrackerJson::encode(QJsonValue(array));
    if (!bytes) {
        m_skillsSaveError = unencodableSkillsError();
        return false;
    }

    // The failure is kept for the caller to word: the storage error speaks of the hours, not of the modes.
    struct Outcome {
        bool setAside = false;
        std::optional<FileError> error;
    };
    const bool mustSetAside = m_skillsFileUnreadable;
    const QDateTime now = m_clock.now();
    const Outcome outcome = ioQueue().syncResult<Outcome>([&] {
        Outcome result;
        if (mustSetAside) {
            result.error = AppPaths::setAsideUnreadable(AppPaths::skillsFile(), now).error;
            if (result.error)
                return result;
            result.setAside = true;
        }
        result.error = AppPaths::writeProtected(*bytes, AppPaths::skillsFile());
        return result;
    });
    if (outcome.setAside)
        m_skillsFileUnreadable = false;
    m_skillsSaveError = outcome.error;
    // What this version writes is of the current taxonomy, so the file needs no migration at its next load; after an
    // erase emptied the preferences, this is where the mark comes back (a Build the user deleted stays deleted).
    if (!outcome.error && m_settings.skillTaxonomyMigrationVersion() < currentSkillTaxonomyMigrationVersion)
        m_settings.setSkillTaxonomyMigrationVersion(currentSkillTaxonomyMigrationVersion);
    return !outcome.error;
}

} // namespace forvale
