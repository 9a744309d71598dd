/*
 * Checks that SessionLineReader's direct reading of the tracker's own line layout never disagrees
 * with TrackerJson::decodeSession. expectOneVerdict runs both on one line. A session verdict must
 * match the decoder's session field by field. A notJson verdict must match a decoder refusal and a
 * false isJsonText. An other verdict makes no claim, and reader.read must then still answer as the
 * decoder does. One reader is kept across all lines of a test, so what it shares between lines is
 * exercised too. Inputs are a table of hand-made lines, plus every single-byte insertion,
 * replacement and removal in two well-formed lines.
 */
#include "tracking/SessionLineReader.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// A line as the tracker writes it.
QByteArray ownLine()
{
    // The note carries a slash, quotes, a two-byte letter, a four-byte emoji and a tab, so the
    // written line holds escapes and multibyte UTF-8 inside a string.
    return *TrackerJson::encode(Session(QUuid::fromString(u"0F6B1E64-3C1A-4C3B-9C55-5A1D8E0B7C21"),
        QStringLiteral("building"), QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()),
        QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()), 3600,
        QString::fromUtf8("a/b \"q\" caf\u00e9 \U0001F680 tab\t end"), Session::sourceMacApp));
}

// Each field is compared in the form the accessor returns: milliseconds for the times and UTF-8
// bytes for the note.
void expectSameSession(const Session& a, const Session& b)
{
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.skillId(), b.skillId());
    EXPECT_EQ(a.startedAtMSecs(), b.startedAtMSecs());
    EXPECT_EQ(a.endedAtMSecs(), b.endedAtMSecs());
    EXPECT_EQ(a.activeSeconds(), b.activeSeconds());
    EXPECT_EQ(a.noteUtf8(), b.noteUtf8());
    EXPECT_EQ(a.source(), b.source());
}

// The direct reading and the strict decoder must never disagree: what the direct reading reads, the decoder
// reads alike; what it calls no JSON, the decoder refuses; and the reader as a whole answers as the decoder.
void expectOneVerdict(SessionLineReader& reader, QByteArrayView line)
{
    // Spaces, braces, quotes, colons, commas and slashes stay readable in the failure trace, while
    // control and non-UTF-8 bytes show as %XX.
    SCOPED_TRACE(line.toByteArray().toPercentEncoding(" {}\":,/").toStdString());
    const auto strict = TrackerJson::decodeSession(line);
    const SessionLineReader::FastResult fast = reader.readOwnForm(line);
    switch (fast.verdict) {
    case SessionLineReader::Verdict::session:
        ASSERT_TRUE(strict);
        expectSameSession(*fast.session, *strict);
        break;
    // notJson is the strongest claim the direct reading makes: the text must fail as JSON
    // altogether, not merely as a session.
    case SessionLineReader::Verdict::notJson:
        EXPECT_FALSE(strict);
        EXPECT_FALSE(TrackerJson::isJsonText(line));
        break;
    // Here the direct reading has declined the line, so only the check of read() below binds it.
    case SessionLineReader::Verdict::other:
        break;
    }
    const auto read = reader.read(line);
    // Presence is asserted equal first, so strict is dereferenced only when both sides hold a
    // session.
    ASSERT_EQ(read.has_value(), strict.has_value());
    if (read)
        expectSameSession(*read, *strict);
}

} // namespace

TEST(SessionLineReader, ReadsTheTrackersOwnLinesDirectly)
{
    SessionLineReader reader;
    const auto fast = reader.readOwnForm(ownLine());
    ASSERT_EQ(fast.verdict, SessionLineReader::Verdict::session);
    EXPECT_EQ(fast.session->note(), QString::fromUtf8("a/b \"q\" caf\u00e9 \U0001F680 tab\t end"));
    EXPECT_EQ(fast.session->endedAt(), QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
    // Skill ids and sources are made once and shared by every line that carries them.
    const auto again = reader.read(ownLine());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->skillId().isSharedWith(fast.session->skillId()));
    EXPECT_TRUE(again->source().isSharedWith(fast.session->source()));
}

TEST(SessionLineReader, GivesTheStrictDecodersVerdictOnEveryLine)
{
    const QByteArray id = R"("id":"0F6B1E64-3C1A-4C3B-9C55-5A1D8E0B7C21")";
    const QByteArray times = R"("startedAt":"2026-03-02T08:00:00Z","endedAt":"2026-03-02T09:00:00Z")";
    const QByteArray rest = R"("skillId":"building","source":"mac_app")";
    // The note and seconds are spliced in as raw bytes, so each case varies one field while the
    // other fields stay fixed.
    auto withNote = [&](const QByteArray& note, const QByteArray& seconds = "3600") {
        return "{\"activeSeconds\":" + seconds + ",\"note\":" + note + ',' + id + ',' + times + ',' + rest + '}';
    };
    // No expected verdict is written for any line; only agreement with the decoder is asserted.
    // The cases span escapes, raw control bytes, bad UTF-8, number spellings, spacing, extra or
    // repeated keys, time and id spellings, and bytes after the end.
    const QByteArray lines[] = {
        ownLine(),
        withNote(R"("")"),
        withNote(R"("caf\u00E9 \u00e9 \u0000 \b\f\r\/ \" \\")"),
        withNote(R"("\ud83d\ude80 pair")"),
        withNote(R"("\ud83d lone")"),
        withNote(R"("\ude80 low alone")"),
        withNote("\"del \x7F is no control character\""),
        withNote("\"U+2027 \xE2\x80\xA7 is no break\""),
        // Not JSON: raw control characters (NUL too) and unknown or cut escapes inside strings.
        withNote("\"raw\ttab\""),
        withNote(QByteArray("\"nul\0inside\"", 12)),
        withNote("\"unit \x1F separator\""),
        withNote(R"("bad \x escape")"),
        withNote(R"("bad \X escape")"),
        withNote(R"("bad \' escape")"),
        withNote(R"("short \u12 escape")"),
        withNote(R"("not hex \u12G4")"),
        withNote(R"("ends in a backslash\")"),
        withNote("\"damaged \xC3(\""),
        withNote("\"overlong \xC0\xAF\""),
        withNote("\"surrogate \xED\xA0\x80\""),
        withNote("\"above U+10FFFF \xF4\x90\x80\x80\""),
        withNote("\"x\"").replace("\"building\"", "\"buil\tding\""),
        withNote("\"x\"").replace("\"skillId\"", "\"skill\x01Id\""),
        withNote("\"x\"").replace("\"mac_app\"", "\"mac\\qapp\""),
        // Numbers.
        withNote("null"),
        withNote("\"x\"", "3600.0"),
        withNote("\"x\"", "36e2"),
        withNote("\"x\"", "-0"),
        withNote("\"x\"", "03600"),
        withNote("\"x\"", "+3600"),
        withNote("\"x\"", ".5"),
        withNote("\"x\"", "1."),
        withNote("\"x\"", "1234567890123456"),
        withNote("\"x\"", "\"3600\""),
        // Other spellings of the same session, and damaged ones.
        "  {  \"note\" : \"spaced\" , " + id + " , " + times + " , " + rest + " , \"activeSeconds\" : 60 }  ",
        "\xEF\xBB\xBF" + withNote("\"after a byte order mark\""),
        withNote("\"x\"").replace("}", ",\"mood\":\"good\"}"),
        withNote("\"x\"").replace("}", ",\"mood\":\"\tbad\"}"),
        withNote("\"first\"").replace("}", ",\"note\":\"second\"}"),
        withNote("\"x\"").replace("}", "} trailing"),
        withNote("\"x\"").replace("}", ",}"),
        withNote("\"x\"").replace("08:00:00Z", "10:00:00+02:00"),
        withNote("\"x\"").replace("08:00:00Z", "08:00:00.750Z"),
        withNote("\"x\"").replace("2026-03-02T08", "2026-02-30T08"),
        withNote("\"x\"").replace("2026-03-02T08", "2024-02-29T08"),
        withNote("\"x\"").replace("2026-03-02T08", "0000-03-02T08"),
        withNote("\"x\"").replace("T08:00:00Z", "T24:00:00Z"),
        withNote("\"x\"").replace("T08:00:00Z", " 08:00:00Z"),
        withNote("\"x\"").replace("0F6B1E64", "0f6b1e64"),
        withNote("\"x\"").replace("0F6B1E64-", "0F6B1E64"),
        withNote("\"x\"").replace("0F6B1E64", "0F6B1E6G"),
        withNote("\"x\"").replace("\"building\"", "\"build\\u0069ng\""),
        withNote("\"x\"").replace("\"building\"", "\"b\\u00e9\""),
        withNote("\"x\"").replace("\"mac_app\"", "\"ma\\u0063_app\""),
        // The written layout itself, with anything after its end.
        ownLine() + " trailing",
        ownLine() + ' ',
        ownLine() + '}',
        ownLine() + ",\"mood\":\"good\"",
        withNote("\"x\"").replace("{", "["),
        withNote("\"x\"").chopped(1),
        "{}",
        "[]",
        "\"text\"",
        QByteArray(300, '['),
    };
    // Reused for every line, so any sharing the reader keeps must not carry one line's result into
    // another.
    SessionLineReader reader;
    for (const QByteArray& line : lines)
        expectOneVerdict(reader, line);
}

// Every damage a single byte can do to a line, at every place in it: a control character, a backslash, a quote,
// a stray or cut UTF-8 byte, a letter, put in place of a byte or added before it (or after the end), or the byte
// gone.
TEST(SessionLineReader, HoldsToTheStrictVerdictUnderEverySingleByteDamage)
{
    const QByteArray own = ownLine();
    // Adding 8 skips the 7 bytes of "note": and the opening quote, so the escapes below land
    // inside the note string.
    const qsizetype noteStart = own.indexOf("\"note\":") + 8;
    const QByteArray escaped = own.left(noteStart) + R"(\u00e9\n\\ \/)" + own.mid(noteStart);
    const char replacements[] = { '\0', '\t', '\x1F', '\\', '"', 'X', 'u', '0', ' ', ',', '\x80', '\xC3', '\xFF' };
    const char additions[] = { '\t', '\\', '"', '0', ' ', '}', '\xC3' };
    SessionLineReader reader;
    for (const QByteArray& line : { own, escaped }) {
        // at reaches line.size() so that additions are also tried after the last byte.
        for (qsizetype at = 0; at <= line.size(); ++at) {
            for (const char added : additions)
                expectOneVerdict(reader, QByteArray(line).insert(at, added));
            // Replacement and removal need an existing byte, so the position past the end takes
            // additions only.
            if (at == line.size())
                continue;
            for (const char replacement : replacements) {
                QByteArray damaged = line;
                // The replacement can equal the byte already there, which leaves the line
                // unchanged; the verdicts must agree on that line too.
                damaged[at] = replacement;
                expectOneVerdict(reader, damaged);
            }
            expectOneVerdict(reader, QByteArray(line).remove(at, 1));
        }
    }
}
