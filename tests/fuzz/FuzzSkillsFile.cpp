// "skills.json" as the tracker loads it. Whatever the file holds, the catalogue is never empty, has at most eight
// skills with valid, distinct ids and valid names; a file that cannot be read is never written over but kept aside
// byte for byte; and the catalogue saved back loads as itself.
#include "FuzzSupport.h"

#include "tracking/AppSettings.h"
#include "support/FakeClock.h"
#include "tracking/AppPaths.h"
#include "tracking/Skill.h"
#include "tracking/TrackerCore.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace forvale;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList setAside()
{
    return QDir(AppPaths::supportDir())
        .entryList({ QStringLiteral("skills.json.unreadable-*") }, QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpScratchHome();
    // Never destroyed, like the application object (see setUpScratchHome).
    static auto& clock = *new test::FakeClock;
    static auto& settings = *new AppSettings;
    static auto* tracker = new TrackerCore(clock, clock, settings);
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    const QString path = AppPaths::skillsFile();

    for (const QString& name : setAside())
        QFile::remove(AppPaths::supportDir() + QLatin1Char('/') + name);
    fuzz::writeFile(path, input);
    // Both ways in: a file from before the move to the current names, and one after it.
    if (size % 2 == 0)
        settings.store().remove(QStringLiteral("skills.taxonomyMigrationVersion"));
    else
        settings.setSkillTaxonomyMigrationVersion(TrackerCore::currentSkillTaxonomyMigrationVersion);

    const QList<Skill> loaded = tracker->loadSkills();
    fuzz::require(!loaded.isEmpty() && loaded.size() <= Skill::maxCount, "the catalogue is empty or too long", input);
    QSet<QString> ids;
    for (const Skill& skill : loaded) {
        fuzz::require(Skill::isValidId(skill.id()), "a skill with an invalid id", input);
        fuzz::require(Skill::isValidCleanedName(skill.name()), "a skill with an invalid name", input);
        fuzz::require(skill.hexRGB() <= Skill::colourMask, "a colour beyond 24 bits", input);
        ids.insert(skill.id());
    }
    fuzz::require(ids.size() == loaded.size(), "two skills share an id", input);

    fuzz::require(tracker->saveSkills(loaded), "the loaded catalogue could not be saved", input);
    const QStringList aside = setAside();
    fuzz::require(aside.size() <= 1, "more than one copy kept aside", input);
    if (!aside.isEmpty())
        fuzz::require(fileBytes(AppPaths::supportDir() + QLatin1Char('/') + aside.front()) == input,
            "the unreadable file was not kept as it was", input);
    fuzz::require(tracker->loadSkills() == loaded, "the saved catalogue loads as another", input);
    return 0;
}
