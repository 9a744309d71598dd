/*
 * Holds the value type for the categories time is filed under, along with the pure string helpers
 * that shape skill names and ids. The built-in lists are function-local statics, built once on
 * first use. `by` and `display` search a catalogue that the caller passes in, and fall back in
 * different ways when the id is missing. Every name helper starts from `cleanedName`:
 * `comparisonKey` folds a cleaned name for duplicate checks, and `idStem` turns it into an id.
 * `isValidId`, `idStem` and `isLetterOrNumber` walk graphemes with `QTextBoundaryFinder`, so a
 * base letter and its combining marks are judged as one character.
 */
#include "tracking/Skill.h"

#include "tracking/Session.h"

#include <QHashFunctions>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace forvale {

namespace {

// Letters and numbers in the Unicode sense, judged by the first code point of a user-perceived character
// so that an accented letter written decomposed still counts as one letter.
bool isLetterOrNumber(QStringView grapheme)
{
    // An empty slice has no code point to test, so it counts as neither a letter nor a number.
    if (grapheme.isEmpty())
        return false;
    char32_t codePoint = grapheme[0].unicode();
    // A surrogate pair is joined into one code point. A lone high surrogate stays a single unit
    // and is judged as it is.
    if (grapheme.size() > 1 && QChar::isHighSurrogate(codePoint) && grapheme[1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(grapheme[0], grapheme[1]);
    return QChar::isLetterOrNumber(codePoint);
}

template <typename Visit> void forEachGrapheme(QStringView text, Visit visit)
{
    if (text.isEmpty())
        return;
    // Each call to `toNextBoundary` returns the end of the next grapheme, and -1 once the text is
    // used up. A decomposed "é" (e + U+0301) is therefore passed to `visit` as one slice of two
    // units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        visit(text.sliced(start, end - start));
        start = end;
    }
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
    // All four fields go into the hash, matching the defaulted `operator==`, so equal skills
    // always hash alike.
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
    // "product_design" appears in both lists. `seedDefinition` searches `defaults()` first, so
    // that id resolves to "Design", not "Product Design".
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

Skill Skill::by(QStringView id, const QList<Skill>& catalogue)
{
    Q_ASSERT(!catalogue.isEmpty());
    for (const Skill& skill : catalogue) {
        if (skill.id() == id)
            return skill;
    }
    // When the id is not found, the catalogue's first skill stands in for it.
    return catalogue.first();
}

Skill Skill::display(QStringView id, const QList<Skill>& catalogue)
{
    for (const Skill& skill : catalogue) {
        if (skill.id() == id)
            return skill;
    }
    if (auto seed = seedDefinition(id))
        return *seed;
    // "deep_work" splits into "deep" and "work", giving "Deep Work". A doubled underscore leaves
    // an empty word, which is kept, so "a__b" becomes "A  B".
    QStringList words = id.toString().replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    // An id found nowhere gets the grey colour and is never marked built-in.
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
    // The loop runs to `name.size()` inclusive, so a piece that reaches the end is still closed.
    // For example, "  a \t b " gives "a b".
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
        // This skips the low surrogate already copied with its pair, so half of a pair is never
        // judged alone.
        i += units - 1;
    }
    // "Straße" upper-cases to "STRASSE", then folds to "strasse". "Café" decomposes to "Cafe" plus
    // U+0301, loses the mark, and ends as "cafe".
    QString key = stripped.toUpper().toCaseFolded().toLower();
    // A custom "Building" therefore collides with the built-in "Build", whose key is also "build".
    if (key == QLatin1String("building"))
        key = QStringLiteral("build");
    return key;
}

bool Skill::isValidCleanedName(QStringView cleaned)
{
    // UTF-16 units never number fewer than graphemes. A name within `maxNameLength` units is valid
    // without counting, and only longer names pay for the grapheme count.
    return !cleaned.isEmpty() && (cleaned.size() <= maxNameLength || graphemeCount(cleaned) <= maxNameLength);
}

bool Skill::isValidId(QStringView id)
{
    // This is the same shortcut reversed: an id is rejected as too long only when both its unit
    // count and its grapheme count exceed `maxIdLength`.
    if (id.isEmpty() || (id.size() > maxIdLength && graphemeCount(id) > maxIdLength))
        return false;
    bool valid = true;
    // Once `valid` is false it stays false, though the remaining graphemes are still visited.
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
    // Runs of underscores from adjacent punctuation collapse to one. "R&D / Ops!" gives
    // "r_d___ops_", then "r_d_ops_", then "r_d_ops" once the ends are trimmed.
    while (stem.contains(QLatin1String("__")))
        stem.replace(QLatin1String("__"), QLatin1String("_"));
    qsizetype begin = 0;
    qsizetype end = stem.size();
    while (begin < end && stem[begin] == QLatin1Char('_'))
        ++begin;
    while (end > begin && stem[end - 1] == QLatin1Char('_'))
        --end;
    stem = stem.sliced(begin, end - begin);
    // "!!!" becomes "___", then "_", then an empty string once trimmed, and falls back to "skill".
    return stem.isEmpty() ? QStringLiteral("skill") : stem;
}

} // namespace forvale
