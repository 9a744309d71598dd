/*
 * Builds the texts that name the current mode from a skill's cleaned name. The two captions only
 * put a fixed prefix before modeName.
 */
#include "tracking/ForvaleCopy.h"

#include "tracking/Skill.h"

namespace forvale::ForvaleCopy {

namespace {

const QString productName = QStringLiteral("Forvale");
const QString modeSuffix = QStringLiteral(" mode");

} // namespace

QString modeName(const QString& skillName)
{
    QString name = Skill::cleanedName(skillName);
    if (name.isEmpty() || Skill::comparisonKey(name) == QStringLiteral("build"))
        return productName;
    // The test lowercases the name, so "Deep MODE" also stays as it is instead of gaining a second
    // suffix.
    if (name.toLower().endsWith(modeSuffix))
        return name;
    return name + modeSuffix;
}

QString ceremonyTitle(const QString& skillName)
{
    return QStringLiteral("You are in ") + modeName(skillName);
}

QString activeStatus(const QString& skillName)
{
    return QStringLiteral("In ") + modeName(skillName);
}

} // namespace forvale::ForvaleCopy
