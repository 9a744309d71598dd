#include "kit/ForvaleCopy.h"

namespace forvale::ForvaleCopy {

namespace {

const QString productName = QStringLiteral("Forvale");
const QString modeSuffix = QStringLiteral(" mode");

// The catalogue's own name rules, kept here so the texts need no catalogue: white-space runs become one space, ends
// trimmed; names compare without case, width or diacritics (upper-casing first applies ß → SS), and "building"
// counts as "build".
QString cleanedName(const QString& name)
{
    return name.simplified();
}

QString comparisonKey(const QString& name)
{
    const QString decomposed = cleanedName(name).normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        key.append(c);
    }
    key = key.toUpper().toCaseFolded().toLower();
    if (key == QStringLiteral("building"))
        return QStringLiteral("build");
    return key;
}

} // namespace

QString modeName(const QString& skillName)
{
    const QString name = cleanedName(skillName);
    if (name.isEmpty() || comparisonKey(name) == QStringLiteral("build"))
        return productName;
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
