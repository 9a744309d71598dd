/*
 * Builds a recap line from work notes with the on-device model. weekly() trims the notes and asks
 * nothing unless enough remain. compress() sends up to 40 of them in one model session. tidy()
 * cuts each reply down to a single prose sentence that starts with "You". A first sentence over 32
 * words triggers one shorter retry in the same session, and the result is kept only if it is
 * within 40 words. weekly() then puts the hours, the period's phrase and the top skill in front of
 * it.
 */
#include "recap/NoteNarrative.h"

#include "tracking/Session.h"

namespace forvale::NoteNarrative {

namespace {

constexpr qsizetype maxNotesInPrompt = 40;
constexpr qsizetype minimumJoinedLength = 40;
constexpr qsizetype wordsBeforeRetry = 32;
constexpr qsizetype maximumWords = 40;
constexpr qsizetype minimumSentenceLength = 20;
constexpr qsizetype maximumSentenceLength = 260;

// Any of these characters ends a line in tidy(). A CRLF pair therefore yields an empty line
// between the two characters, and tidy skips it.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Only spaces and tabs are stripped; other whitespace stays in the line.
QStringView trimmedOfSpacesAndTabs(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.sliced(start, end - start);
}

// Counts runs of non-space characters: "You  fixed it." gives 3.
qsizetype words(QStringView text)
{
    qsizetype count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

// The reply as one clean sentence: list items, headings and labels the model may add are dropped.
std::optional<QString> tidy(const QString& reply)
{
    static const QStringList labels { QStringLiteral("here are"), QStringLiteral("notes:"), QStringLiteral("sentence:"),
        QStringLiteral("recap:"), QStringLiteral("output:") };
    QStringList kept;
    qsizetype lineStart = 0;
    // i runs up to and including reply.size(), so a last line with no line break after it is still
    // handled.
    for (qsizetype i = 0; i <= reply.size(); ++i) {
        if (i < reply.size() && !isLineBreak(reply[i]))
            continue;
        const QStringView line = trimmedOfSpacesAndTabs(QStringView(reply).sliced(lineStart, i - lineStart));
        lineStart = i + 1;
        // List items and headings are dropped whole. A reply given only as a list leaves nothing,
        // and the length check below then rejects it.
        if (line.isEmpty() || line.startsWith(u'-') || line.startsWith(u'*') || line.startsWith(u'#'))
            continue;
        const QString lower = line.toString().toLower();
        // The labels are matched in lowercase at the start of a line, so "Here are" and "Recap:"
        // are both dropped.
        if (std::any_of(labels.cbegin(), labels.cend(), [&](const QString& label) { return lower.startsWith(label); }))
            continue;
        kept.append(line.toString());
    }
    QString sentence = kept.join(u' ');
    // Runs of spaces collapse step by step until no double space is left.
    while (sentence.contains(QStringLiteral("  ")))
        sentence.replace(QStringLiteral("  "), QStringLiteral(" "));
    sentence = sentence.trimmed();
    const qsizetype length = graphemeCount(sentence);
    // The bounds 20 and 260 are inclusive. The "You" test is case-sensitive, so a sentence
    // starting with "you" is rejected.
    if (length < minimumSentenceLength || length > maximumSentenceLength || !sentence.startsWith(u"You"))
        return std::nullopt;
    return sentence;
}

std::optional<QString> compress(LanguageModel& model, const QStringList& notes)
{
    if (!model.isAvailable())
        return std::nullopt;
    QStringList lines;
    // Only the first 40 notes are sent; the rest are ignored.
    for (qsizetype i = 0; i < std::min(notes.size(), maxNotesInPrompt); ++i)
        lines.append(QStringLiteral("- ") + notes[i]);
    const QString prompt = QStringLiteral("Here are the notes they wrote after their work sessions.\n\n")
        + lines.join(u'\n') + QStringLiteral("\n\nWrite the one sentence now.");

    const std::unique_ptr<LanguageModelSession> session = model.openSession(instructions);
    if (!session)
        return std::nullopt;
    const std::optional<QString> firstReply = session->respond(prompt);
    if (!firstReply)
        return std::nullopt;
    std::optional<QString> first = tidy(*firstReply);
    if (!first)
        return std::nullopt;
    const qsizetype firstWords = words(*first);
    // A sentence of 32 words or fewer is accepted without a retry.
    if (firstWords <= wordsBeforeRetry)
        return first;

    // The same conversation, so the model sees what it is asked to shorten.
    const std::optional<QString> secondReply = session->respond(retryPrompt);
    // If the retry request fails, the whole call gives none, even when the first sentence had 40
    // words or fewer.
    if (!secondReply)
        return std::nullopt;
    const std::optional<QString> second = tidy(*secondReply);
    // The retry wins only if it is tidy and strictly shorter. A first of 36 words and a retry of
    // 28 gives the 28-word sentence. A first of 45 and a retry of 44 picks 44, which is over 40,
    // so the result is none.
    const QString& chosen = second && words(*second) < firstWords ? *second : *first;
    if (words(chosen) > maximumWords)
        return std::nullopt;
    return chosen;
}

} // namespace

const QString instructions = QStringLiteral(
    "You compress a person's own work notes into ONE sentence of plain prose.\n\n"
    "The sentence starts with \"You\" and names the two or three most substantial things in the notes, each "
    "shortened to a few words. For example: \"You shipped the licensing webhook, fixed the notch, and cut the launch "
    "video.\"\n\n"
    "Reuse the wording of the notes themselves. Never mention anything that is not in the notes. Never invent work, "
    "numbers, tools, or outcomes. Ignore notes that say nothing specific. Pick only the biggest items and never list "
    "them all.\n\n"
    "One sentence, under 30 words. No hours, no dates, no praise, no motivation, no emoji, no bullet points, no "
    "headings, no em dashes.");

const QString retryPrompt = QStringLiteral("That was too long and listed too much. Rewrite it naming only the three "
                                           "biggest items, under 25 words, still starting with \"You\".");

bool isAvailable(const LanguageModel& model)
{
    return model.isAvailable();
}

std::optional<QString> weekly(LanguageModel& model, WrappedPeriod period, const QString& hoursSummary,
    const std::optional<QString>& topSkill, const QStringList& notes)
{
    // Notes are trimmed and blank ones dropped. Two non-blank notes whose joined length is at
    // least 40 are needed before the model is asked.
    QStringList kept;
    for (const QString& note : notes) {
        const QString trimmed = note.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    // Too little to sum up: no request at all.
    if (kept.size() < 2 || graphemeCount(kept.join(u' ')) < minimumJoinedLength)
        return std::nullopt;

    const std::optional<QString> sentence = compress(model, kept);
    if (!sentence)
        return std::nullopt;
    // The period's own phrase, so a recap of today or of a month does not speak of "this week".
    QString line = hoursSummary + QLatin1Char(' ') + period.inSentence();
    if (topSkill)
        line += QStringLiteral(", mostly ") + *topSkill;
    return line + QStringLiteral(". ") + *sentence;
}

} // namespace forvale::NoteNarrative
