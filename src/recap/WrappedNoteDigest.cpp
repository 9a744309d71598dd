#include "recap/WrappedNoteDigest.h"

#include <QHash>
#include <QSet>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

namespace forvale {

namespace {

constexpr qsizetype maxThemes = 3;
constexpr qsizetype maxHighlights = 4;

// Words too common in work notes to say anything about the work. Views of static texts, so a word of a note is
// looked up without copying it.
const QSet<QStringView>& stopWords()
{
    static const QSet<QStringView> words { u"about", u"after", u"again", u"also", u"been", u"before", u"being",
        u"build", u"building", u"could", u"did", u"does", u"doing", u"done", u"from", u"getting", u"going", u"good",
        u"have", u"into", u"just", u"like", u"made", u"make", u"more", u"need", u"next", u"only", u"other", u"over",
        u"really", u"session", u"some", u"still", u"than", u"that", u"the", u"their", u"them", u"then", u"there",
        u"these", u"they", u"thing", u"this", u"those", u"through", u"today", u"very", u"want", u"was", u"were",
        u"what", u"when", u"where", u"which", u"while", u"will", u"with", u"work", u"worked", u"working", u"would",
        u"your" };
    return words;
}

// Already one blank between words and none at the ends: most notes, which then need no copy.
bool isTidy(const QString& text)
{
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ')
        return false;
    QChar previous;
    for (QChar c : text) {
        if (c.isSpace() && (c != u' ' || previous == u' '))
            return false;
        previous = c;
    }
    return true;
}

// Whether lower-casing leaves the text as it is (checked per UTF-16 unit; surrogates take the careful way).
bool isLowerCase(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        if (c.unicode() < 0x80)
            return c.unicode() >= u'A' && c.unicode() <= u'Z';
        return c.isSurrogate() || c.toLower() != c;
    });
}

struct Note {
    const Session* session;
    QString text;
    qint64 endedAt; // milliseconds, read once for the sort
};

// A word's characters: letters, numbers, and the combining marks that belong to them.
bool isWordCharacter(char32_t ucs4)
{
    if (ucs4 < 0x80)
        return (ucs4 >= u'a' && ucs4 <= u'z') || (ucs4 >= u'A' && ucs4 <= u'Z') || (ucs4 >= u'0' && ucs4 <= u'9');
    return QChar::isLetterOrNumber(ucs4) || QChar::isMark(ucs4);
}

struct Word {
    QStringView piece;
    bool isSimple = true; // one UTF-16 unit per user-perceived character
    bool isAscii = true;
    bool hasLetter = false;
    bool allNumbers = true;
};

// The pieces of a note between characters that are not part of a word.
template <typename Visit> void forEachWord(QStringView text, Visit visit)
{
    qsizetype start = -1;
    Word word;
    qsizetype i = 0;
    while (i <= text.size()) {
        char32_t ucs4 = 0;
        qsizetype width = 1;
        if (i < text.size()) {
            const QChar c = text[i];
            ucs4 = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
                width = 2;
            }
        }
        const bool inWord = i < text.size() && isWordCharacter(ucs4);
        if (inWord) {
            if (start < 0) {
                start = i;
                word = Word();
            }
            if (ucs4 < 0x80) {
                const bool digit = ucs4 >= u'0' && ucs4 <= u'9';
                word.hasLetter = word.hasLetter || !digit;
                word.allNumbers = word.allNumbers && digit;
            } else {
                word.isAscii = false;
                if (width > 1 || QChar::isMark(ucs4))
                    word.isSimple = false;
                if (QChar::isLetter(ucs4))
                    word.hasLetter = true;
                if (!QChar::isNumber(ucs4))
                    word.allNumbers = false;
            }
        } else if (start >= 0) {
            word.piece = text.sliced(start, i - start);
            visit(word);
            start = -1;
        }
        i += width;
    }
}

qsizetype characterCount(QStringView text, bool isSimple)
{
    return isSimple ? text.size() : graphemeCount(text);
}

struct ThemeCount {
    QStringView key; // into the digest's own copy of the key
    int notes = 0;
    qsizetype firstNote = 0;
    QString display;
    bool isTheme = true; // false for stop words and words too short, remembered so each is judged once
};

} // namespace

} // namespace forvale

Q_DECLARE_TYPEINFO(forvale::Note, Q_RELOCATABLE_TYPE);

namespace forvale {

std::optional<WrappedNoteDigest> WrappedNoteDigest::compute(
    std::span<const Session> sessions, const QList<Skill>& skills)
{
    QList<Note> notes;
    for (const Session& session : sessions) {
        if (!session.hasNote())
            continue;
        const QString note = session.note();
        QString text = isTidy(note) ? note : note.simplified();
        if (!text.isEmpty())
            notes.append({ &session, std::move(text), session.endedAtMSecs() });
    }
    if (notes.isEmpty())
        return std::nullopt;

    // Newest first; notes ending together by their session's id as written in the log.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.endedAt != b.endedAt)
            return a.endedAt > b.endedAt;
        return TrackerJson::uuidText(a.session->id()) < TrackerJson::uuidText(b.session->id());
    });

    // Keys are views: of the word itself when it is already lower case, else of a lower-cased copy kept here.
    // Both outlive the tables (a QString's characters stay put when the list holding it grows).
    // Keys are views: into the table's own copies (made once per distinct word), or, while a word is looked up,
    // into the word itself or a lower-cased scratch copy. A QString's characters stay put when the list holding it
    // grows, so the table's views stay valid.
    QStringList ownedKeys;
    QHash<QStringView, ThemeCount> counts;
    QVarLengthArray<const ThemeCount*, 32> countedInNote;
    QVarLengthArray<QChar, 64> asciiLower;
    QString lowered;
    for (qsizetype index = 0; index < notes.size(); ++index) {
        countedInNote.clear();
        forEachWord(notes[index].text, [&](const Word& word) {
            if (word.allNumbers)
                return;
            QStringView key = word.piece;
            bool keyIsSimple = word.isSimple;
            if (word.isAscii) {
                if (!isLowerCase(word.piece)) {
                    asciiLower.resize(word.piece.size());
                    std::transform(word.piece.begin(), word.piece.end(), asciiLower.begin(),
                        [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c; });
                    key = QStringView(asciiLower.constData(), asciiLower.size());
                }
            } else if (!word.isSimple || !isLowerCase(word.piece)) {
                lowered = word.piece.toString().toLower();
                // One key for the same word however its accents are encoded.
                if (!word.isSimple)
                    lowered = lowered.normalized(QString::NormalizationForm_C);
                // Lower-casing may add a combining mark ("İ" becomes "i" and a dot), so only an unchanged
                // length keeps the quick count.
                keyIsSimple = word.isSimple && lowered.size() == word.piece.size();
                key = lowered;
            }
            auto entry = counts.find(key);
            if (entry == counts.end()) {
                ownedKeys.append(key.toString());
                const QStringView stored = ownedKeys.constLast();
                // An acronym keeps its capitals as the newest note using it writes them.
                const bool isAcronym = characterCount(word.piece, word.isSimple) < 7 && word.hasLetter
                    && word.piece == word.piece.toString().toUpper();
                const bool isTheme = characterCount(key, keyIsSimple) >= 3 && !stopWords().contains(key);
                entry = counts.insert(stored,
                    ThemeCount {
                        stored, 0, index, isAcronym ? word.piece.toString() : ownedKeys.constLast(), isTheme });
            }
            if (!entry->isTheme)
                return;
            // A word counts once per note.
            if (std::find(countedInNote.cbegin(), countedInNote.cend(), &*entry) != countedInNote.cend())
                return;
            countedInNote.append(&*entry);
            ++entry->notes;
        });
    }

    QList<ThemeCount> recurring;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it->isTheme && it->notes >= 2)
            recurring.append(*it);
    }
    std::sort(recurring.begin(), recurring.end(), [](const ThemeCount& a, const ThemeCount& b) {
        if (a.notes != b.notes)
            return a.notes > b.notes;
        if (a.firstNote != b.firstNote)
            return a.firstNote < b.firstNote;
        return a.key < b.key;
    });

    WrappedNoteDigest digest;
    digest.noteCount = notes.size();
    for (qsizetype i = 0; i < std::min(maxThemes, recurring.size()); ++i)
        digest.themes.append(recurring[i].display);

    QSet<QString> quoted;
    digest.allNotes.reserve(notes.size());
    for (const Note& note : std::as_const(notes)) {
        digest.allNotes.append(note.text);
        if (digest.highlights.size() < maxHighlights) {
            const QString folded = note.text.toLower().normalized(QString::NormalizationForm_C);
            if (!quoted.contains(folded)) {
                quoted.insert(folded);
                digest.highlights.append({ note.session->id(), note.text,
                    Skill::display(note.session->skillId(), skills), note.session->endedAt() });
            }
        }
    }
    return digest;
}

QString WrappedNoteDigest::storyLine() const
{
    if (!themes.isEmpty()) {
        QString list;
        switch (themes.size()) {
        case 1:
            list = themes[0];
            break;
        case 2:
            list = themes[0] + QStringLiteral(" and ") + themes[1];
            break;
        default:
            list = themes[0] + QStringLiteral(", ") + themes[1] + QStringLiteral(", and ") + themes[2];
            break;
        }
        return QStringLiteral("Your notes kept returning to ") + list + QStringLiteral(".");
    }
    if (noteCount == 1)
        return QStringLiteral("You captured one concrete moment that moved the work forward.");
    return QStringLiteral("You left a trail of ") + QString::number(noteCount)
        + QStringLiteral(" moments that moved the work forward.");
}

} // namespace forvale
