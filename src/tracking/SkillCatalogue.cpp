/*
 * Keeps the application's current list of skills, which starts as the built-in defaults. It
 * signals `changed` whenever the list is swapped. Every edit follows the same order: reread from
 * the tracker if `skillsAreStandIn()` says so, validate against that list, build a modified copy,
 * and save it through `TrackerCore::saveSkills`. Only after a successful save does it `replace`
 * the list, so a failed save leaves the catalogue as it was. Apart from `by` and the constructor,
 * each method asserts it runs on the main thread.
 */
#include "tracking/SkillCatalogue.h"

#include "platform/MainThread.h"
#include "tracking/TrackerCore.h"

#include <algorithm>

namespace forvale {

namespace {

bool hasId(const QList<Skill>& skills, QStringView id)
{
    return std::any_of(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
}

} // namespace

SkillCatalogue::SkillCatalogue(QObject* parent)
    : QObject(parent)
    , m_skills(Skill::defaults())
{
}

SkillCatalogue::~SkillCatalogue() = default;

// Unlike `display`, this lookup has no main-thread assertion.
Skill SkillCatalogue::by(QStringView id) const
{
    return Skill::by(id, m_skills);
}

Skill SkillCatalogue::display(QStringView id) const
{
    Q_ASSERT(isMainThread());
    return Skill::display(id, m_skills);
}

void SkillCatalogue::replace(QList<Skill> skills)
{
    m_skills = std::move(skills);
    // This emits even when the new list equals the old one.
    emit changed();
}

void SkillCatalogue::load(TrackerCore& tracker)
{
    Q_ASSERT(isMainThread());
    replace(tracker.loadSkills());
}

// Returns true only when the list was reloaded.
bool SkillCatalogue::rereadIfStandIn(TrackerCore& tracker)
{
    Q_ASSERT(isMainThread());
    if (!tracker.skillsAreStandIn())
        return false;
    replace(tracker.loadSkills());
    return true;
}

std::optional<Skill> SkillCatalogue::addCustom(TrackerCore& tracker, QStringView name, quint32 hexRGB)
{
    Q_ASSERT(isMainThread());
    // Rereading first means the count, duplicate and id checks below run against the list the
    // tracker holds.
    rereadIfStandIn(tracker);
    const QString cleaned = Skill::cleanedName(name);
    if (!Skill::isValidCleanedName(cleaned))
        return std::nullopt;
    if (m_skills.size() >= Skill::maxCount)
        return std::nullopt;
    const QString key = Skill::comparisonKey(cleaned);
    for (const Skill& skill : std::as_const(m_skills)) {
        // A name whose folded key matches an existing skill's name is refused, for example "café"
        // when "Cafe" exists.
        if (Skill::comparisonKey(skill.name()) == key)
            return std::nullopt;
    }
    const QString stem = Skill::idStem(cleaned);
    QString id = stem;
    // If "ops" is taken, the loop tries "ops_2", then "ops_3", until an id is free.
    for (int suffix = 2; hasId(m_skills, id); ++suffix)
        id = stem + QLatin1Char('_') + QString::number(suffix);

    // The mask drops any bits above the 24 colour bits.
    const Skill added(id, cleaned, hexRGB & Skill::colourMask, false);
    QList<Skill> skills = m_skills;
    skills.append(added);
    if (!tracker.saveSkills(skills))
        return std::nullopt;
    replace(std::move(skills));
    return added;
}

std::optional<Skill> SkillCatalogue::update(TrackerCore& tracker, QStringView id, QStringView name, quint32 hexRGB)
{
    Q_ASSERT(isMainThread());
    rereadIfStandIn(tracker);
    const QString cleaned = Skill::cleanedName(name);
    if (!Skill::isValidCleanedName(cleaned))
        return std::nullopt;
    const QString key = Skill::comparisonKey(cleaned);
    for (const Skill& skill : std::as_const(m_skills)) {
        // The skill being edited is skipped, so renaming "design" to "Design" is allowed.
        if (skill.id() != id && Skill::comparisonKey(skill.name()) == key)
            return std::nullopt;
    }
    const auto found
        = std::find_if(m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
    if (found == m_skills.cend())
        return std::nullopt;
    const qsizetype index = found - m_skills.cbegin();
    const Skill& previous = *found;
    // The id and the built-in flag carry over, so sessions filed under this id still find it.
    const Skill updated(previous.id(), cleaned, hexRGB & Skill::colourMask, previous.builtin());
    QList<Skill> skills = m_skills;
    skills[index] = updated;
    if (!tracker.saveSkills(skills))
        return std::nullopt;
    replace(std::move(skills));
    return updated;
}

bool SkillCatalogue::remove(TrackerCore& tracker, QStringView id)
{
    Q_ASSERT(isMainThread());
    rereadIfStandIn(tracker);
    // At least one skill is always kept, since `Skill::by` falls back to the first skill of a
    // non-empty list.
    if (m_skills.size() < 2)
        return false;
    const auto found
        = std::find_if(m_skills.cbegin(), m_skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
    if (found == m_skills.cend())
        return false;
    QList<Skill> skills = m_skills;
    skills.removeAt(found - m_skills.cbegin());
    if (!tracker.saveSkills(skills))
        return false;
    replace(std::move(skills));
    return true;
}

void SkillCatalogue::resetAfterErase()
{
    Q_ASSERT(isMainThread());
    resetToDefaults();
}

void SkillCatalogue::resetToDefaults()
{
    Q_ASSERT(isMainThread());
    replace(Skill::defaults());
}

} // namespace forvale
