#include "tracking/Skill.h"

#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "tracking/Session.h"
#include "tracking/TrackerCore.h"

#include <QHashFunctions>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace forvale {

namespace {

// Only ever touched on the main thread; the built-in defaults until the skills file is loaded.
QList<Skill>& catalogue()
{
    static QList<Skill> skills = Skill::defaults();
    return skills;
}

// Letters and numbers in the Unicode sense, judged by the first code point of a user-perceived character
// so that an accented letter written decomposed still counts as one letter.
bool isLetterOrNumber(QStringView grapheme)
{
    if (grapheme.isEmpty())
        return false;
    char32_t codePoint = grapheme[0].unicode();
    if (grapheme.size() > 1 && QChar::isHighSurrogate(codePoint) && grapheme[1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(grapheme[0], grapheme[1]);
    return QChar::isLetterOrNumber(codePoint);
}

template <typename Visit> void forEachGrapheme(QStringView text, Visit visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        visit(text.sliced(start, end - start));
        start = end;
    }
}

bool hasId(const QList<Skill>& skills, QStringView id)
{
    return std::any_of(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
}

} // namespace

Skill::Skill(QString id, QString name, quint32 hexRGB, bool builtin)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_hexRGB(hexRGB)
    , m_builtin(builtin)
{
}

size_t qHash(const Skill& skill, size_t seed) noexcept
{
    return qHashMulti(seed, skill.id(), skill.name(), skill.hexRGB(), skill.builtin());
}

const QList<Skill>& Skill::defaults()
{
    static const QList<Skill> skills {
        Skill(QStringLiteral("building"), QStringLiteral("Build"), 0x7A78FF, true),
        Skill(QStringLiteral("product_design"), QStringLiteral("Design"), 0xBF5AF2, true),
        Skill(QStringLiteral("marketing"), QStringLiteral("Marketing"), 0xFF375F, true),
        Skill(QStringLiteral("distribution"), QStringLiteral("Distribution"), 0xFF9F0A, true),
        Skill(QStringLiteral("founder_ops"), QStringLiteral("Founder Ops"), 0x64D2FF, true),
        Skill(QStringLiteral("connections"), QStringLiteral("Connections"), 0x30D158, true),
    };
    return skills;
}

const QList<Skill>& Skill::legacyDefaults()
{
    static const QList<Skill> skills {
        Skill(QStringLiteral("design"), QStringLiteral("Design"), 0x7A78FF, true),
        Skill(QStringLiteral("code"), QStringLiteral("Code"), 0x64D2FF, true),
        Skill(QStringLiteral("writing"), QStringLiteral("Writing"), 0xFF9F0A, true),
        Skill(QStringLiteral("study"), QStringLiteral("Study"), 0x30D158, true),
        Skill(QStringLiteral("business"), QStringLiteral("Business"), 0xFF375F, true),
        Skill(QStringLiteral("product_design"), QStringLiteral("Product Design"), 0xBF5AF2, true),
    };
    return skills;
}

const QList<quint32>& Skill::palette()
{
    static const QList<quint32> colours { 0xFF375F, 0xFF9F0A, 0x7A78FF, 0x30D158, 0x64D2FF, 0xFFD60A, 0xBF5AF2,
        0xFF6482, 0x40C8E0, 0xACF35C };
    return colours;
}

const QList<Skill>& Skill::all()
{
    return catalogue();
}

Skill Skill::by(QStringView id)
{
    const QList<Skill>& skills = catalogue();
    for (const Skill& skill : skills) {
        if (skill.id() == id)
            return skill;
    }
    return skills.first();
}

Skill Skill::display(QStringView id)
{
    Q_ASSERT(isMainThread());
    return display(id, std::as_const(catalogue()));
}

Skill Skill::display(QStringView id, const QList<Skill>& catalogue)
{
    for (const Skill& skill : catalogue) {
        if (skill.id() == id)
            return skill;
    }
    if (auto seed = seedDefinition(id))
        return *seed;
    QStringList words = id.toString().replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return Skill(id.toString(), words.join(QLatin1Char(' ')), unknownHexRGB, false);
}

std::optional<Skill> Skill::seedDefinition(QStringView id)
{
    for (const QList<Skill>* list : { &defaults(), &legacyDefaults() }) {
        for (const Skill& skill : *list) {
            if (skill.id() == id)
                return skill;
        }
    }
    return std::nullopt;
}

QString Skill::cleanedName(QStringView name)
{
    QStringList pieces;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool space = i == name.size() || name[i].isSpace();
        if (space && start >= 0) {
            pieces.append(name.sliced(start, i - start).toString());
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return pieces.join(QLatin1Char(' '));
}

QString Skill::comparisonKey(QStringView name)
{
    // Compatibility decomposition splits accented letters into base and marks; dropping the marks then
    // folds the accents. Upper-casing first applies the one-to-many mappings (ß → SS) that the
    // character-by-character case folding leaves out.
    const QString decomposed = cleanedName(name).normalized(QString::NormalizationForm_KD);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t codePoint = decomposed[i].unicode();
        qsizetype units = 1;
        if (decomposed[i].isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
            units = 2;
        }
        const QChar::Category category = QChar::category(codePoint);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            stripped += QStringView(decomposed).sliced(i, units);
        i += units - 1;
    }
    QString key = stripped.toUpper().toCaseFolded().toLower();
    if (key == QLatin1String("building"))
        key = QStringLiteral("build");
    return key;
}

bool Skill::isValidCleanedName(QStringView cleaned)
{
    return !cleaned.isEmpty() && (cleaned.size() <= maxNameLength || graphemeCount(cleaned) <= maxNameLength);
}

bool Skill::isValidId(QStringView id)
{
    if (id.isEmpty() || (id.size() > maxIdLength && graphemeCount(id) > maxIdLength))
        return false;
    bool valid = true;
    forEachGrapheme(id, [&](QStringView grapheme) {
        valid = valid && (isLetterOrNumber(grapheme) || grapheme == u"_" || grapheme == u"-");
    });
    return valid;
}

QString Skill::idStem(QStringView cleanedName)
{
    QString lowered = cleanedName.toString().toLower();
    QString stem;
    forEachGrapheme(lowered, [&](QStringView grapheme) {
        if (isLetterOrNumber(grapheme))
            stem += grapheme;
        else
            stem += QLatin1Char('_');
    });
    while (stem.contains(QLatin1String("__")))
        stem.replace(QLatin1String("__"), QLatin1String("_"));
    qsizetype begin = 0;
    qsizetype end = stem.size();
    while (begin < end && stem[begin] == QLatin1Char('_'))
        ++begin;
    while (end > begin && stem[end - 1] == QLatin1Char('_'))
        --end;
    stem = stem.sliced(begin, end - begin);
    return stem.isEmpty() ? QStringLiteral("skill") : stem;
}

void Skill::loadAll(TrackerCore& tracker)
{
    Q_ASSERT(isMainThread());
    catalogue() = tracker.loadSkills();
}

bool Skill::rereadIfStandIn(TrackerCore& tracker)
{
    Q_ASSERT(isMainThread());
    if (!tracker.skillsAreStandIn())
        return false;
    catalogue() = tracker.loadSkills();
    return true;
}

std::optional<Skill> Skill::addCustom(TrackerCore& tracker, QStringView name, quint32 hexRGB)
{
    Q_ASSERT(isMainThread());
    rereadIfStandIn(tracker);
    const QString cleaned = cleanedName(name);
    if (!isValidCleanedName(cleaned))
        return std::nullopt;
    QList<Skill>& skills = catalogue();
    if (skills.size() >= maxCount)
        return std::nullopt;
    const QString key = comparisonKey(cleaned);
    for (const Skill& skill : skills) {
        if (comparisonKey(skill.name()) == key)
            return std::nullopt;
    }
    const QString stem = idStem(cleaned);
    QString id = stem;
    for (int suffix = 2; hasId(skills, id); ++suffix)
        id = stem + QLatin1Char('_') + QString::number(suffix);

    const Skill added(id, cleaned, hexRGB & colourMask, false);
    skills.append(added);
    if (!tracker.saveSkills(skills)) {
        skills.removeLast();
        return std::nullopt;
    }
    return added;
}

std::optional<Skill> Skill::update(TrackerCore& tracker, QStringView id, QStringView name, quint32 hexRGB)
{
    Q_ASSERT(isMainThread());
    rereadIfStandIn(tracker);
    const QString cleaned = cleanedName(name);
    if (!isValidCleanedName(cleaned))
        return std::nullopt;
    QList<Skill>& skills = catalogue();
    const QString key = comparisonKey(cleaned);
    for (const Skill& skill : skills) {
        if (skill.id() != id && comparisonKey(skill.name()) == key)
            return std::nullopt;
    }
    const auto found = std::find_if(skills.begin(), skills.end(), [&](const Skill& skill) { return skill.id() == id; });
    if (found == skills.end())
        return std::nullopt;
    const qsizetype index = found - skills.begin();
    const Skill previous = *found;
    const Skill updated(previous.id(), cleaned, hexRGB & colourMask, previous.builtin());
    skills[index] = updated;
    if (!tracker.saveSkills(skills)) {
        skills[index] = previous;
        return std::nullopt;
    }
    return updated;
}

bool Skill::remove(TrackerCore& tracker, QStringView id)
{
    Q_ASSERT(isMainThread());
    rereadIfStandIn(tracker);
    QList<Skill>& skills = catalogue();
    if (skills.size() < 2)
        return false;
    const auto found
        = std::find_if(skills.cbegin(), skills.cend(), [&](const Skill& skill) { return skill.id() == id; });
    if (found == skills.cend())
        return false;
    const qsizetype index = found - skills.cbegin();
    const QList<Skill> previous = skills;
    skills.removeAt(index);
    if (!tracker.saveSkills(skills)) {
        skills = previous;
        return false;
    }
    return true;
}

void Skill::resetAfterErase(Preferences& preferences)
{
    Q_ASSERT(isMainThread());
    resetToDefaults();
    preferences.setValue(TrackerCore::skillTaxonomyMigrationKey, TrackerCore::currentSkillTaxonomyMigrationVersion);
}

void Skill::resetToDefaults()
{
    Q_ASSERT(isMainThread());
    catalogue() = defaults();
}

} // namespace forvale
