/*
 * Tests how tracker records become single JSON lines and back, which limits make a record valid,
 * how user-perceived characters are counted, and how a log is cut into lines. TrackerJson::encode
 * must reproduce golden bytes exactly, and TrackerJson::decodeSession and
 * TrackerJson::decodeMarker must refuse any line that strays from that form. They must also accept
 * the looser forms listed in ReadsTheFormsOtherWritersMayUse. SessionRules::isValid is probed on
 * both sides of each limit. Most decode cases start from exampleLine and change one fragment
 * through replaced(), so each failure traces to that single change.
 */
#include "tracking/Session.h"

#include <QJsonArray>
#include <QStringDecoder>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// Every character kept: QString::fromUtf8 would drop a leading byte order mark.
QString text(const char* utf8)
{
    // ConvertInitialBom makes a leading EF BB BF come out as U+FEFF in the result instead of being
    // skipped, which the byte order mark note cases rely on; Stateless keeps each call independent
    // of any earlier input.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8));
}

QString repeated(const char* unit, int times)
{
    return text(unit).repeated(times);
}

// Every test shares one fixed day in UTC, so expected timestamp strings differ only in their time;
// seconds and milliseconds default to zero, giving whole-second values that encode without loss.
QDateTime todayUtc(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2025, 3, 4), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// The single id used by every record in the file; the encoder writes it in this upper-case, dashed
// form, as the lower-case round trip at the end of ReadsTheFormsOtherWritersMayUse checks.
const QUuid exampleId = QUuid::fromString(QStringLiteral("5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F"));

// The span runs from 09:30 to 10:00, which is 1800 seconds, with 1500 of them active. Only the
// note is a parameter, so the note tests vary nothing else.
Session exampleSession(QString note = QStringLiteral("Outlined the intro"))
{
    return Session(exampleId, QStringLiteral("building"), todayUtc(9, 30), todayUtc(10, 0), 1500, std::move(note),
        Session::sourceMacApp);
}

// These are the golden bytes of exampleSession(): keys in alphabetical order, no white space,
// times as whole seconds ending in Z. The 09:30 timestamp and 1500 each occur once, so replaced()
// changes exactly one field with them.
const QByteArray exampleLine = R"({"activeSeconds":1500,"endedAt":"2025-03-04T10:00:00Z",)"
                               R"("id":"5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F","note":"Outlined the intro",)"
                               R"("skillId":"building","source":"mac_app","startedAt":"2025-03-04T09:30:00Z"})";

// The expectation makes a mistyped fragment fail the test, instead of passing the unchanged and
// still valid line on to a rejection check. The replacement hits every occurrence of the fragment.
QByteArray replaced(QByteArray line, const char* before, const char* after)
{
    EXPECT_TRUE(line.contains(before)) << before;
    return line.replace(before, after);
}

} // namespace

TEST(TrackerJson, WritesTheGoldenBytesOfBothRecords)
{
    // encode returns an optional, which compares equal to the expected bytes only when it holds a
    // value.
    EXPECT_EQ(TrackerJson::encode(exampleSession()), exampleLine);

    // The slash in the skill id is written as \/, and lastSeenAt keeps its 12 seconds.
    const OpenSessionMarker marker(exampleId, QStringLiteral("deep/work"), todayUtc(9, 30), 600, todayUtc(9, 40, 12));
    EXPECT_EQ(TrackerJson::encode(marker),
        QByteArray(
            R"({"activeSeconds":600,"id":"5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F",)"
            R"("lastSeenAt":"2025-03-04T09:40:12Z","skillId":"deep\/work","startedAt":"2025-03-04T09:30:00Z"})"));

    // Any value, as the skills file writes it: keys sorted at every depth, nothing between the tokens.
    const QJsonObject nested { { QStringLiteral("name"), QStringLiteral("x") }, { QStringLiteral("builtin"), true },
        { QStringLiteral("list"),
            QJsonArray { QJsonObject { { QStringLiteral("z"), 1 }, { QStringLiteral("a"), QJsonValue() } }, 2.5,
                qint64(1) << 60 } } };
    // Keys are sorted inside the nested object too ("a" before "z"), an empty QJsonValue is
    // written as null, and 1 << 60 appears as a full integer rather than in exponent form.
    EXPECT_EQ(TrackerJson::encode(QJsonValue(nested)),
        QByteArray(R"({"builtin":true,"list":[{"a":null,"z":1},2.5,1152921504606846976],"name":"x"})"));
}

TEST(TrackerJson, StoresDatesAsWholeSecondsInUtc)
{
    // 09:29:59.999 must be cut down to 09:29:59, not rounded to 09:30:00; 11:30 at an offset of
    // 7200 seconds must be written as 09:30:00Z.
    const QDateTime fractional = todayUtc(9, 29, 59, 999);
    const QDateTime elsewhere = QDateTime(QDate(2025, 3, 4), QTime(11, 30), QTimeZone(7200));
    const Session session(
        exampleId, QStringLiteral("building"), fractional, elsewhere, 1, QString(), Session::sourceManual);
    const auto line = TrackerJson::encode(session);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->contains(R"("startedAt":"2025-03-04T09:29:59Z")")) << line->constData();
    EXPECT_TRUE(line->contains(R"("endedAt":"2025-03-04T09:30:00Z")")) << line->constData();

    // Reading back loses up to 999 ms of startedAt, hence the [0, 1000) bound. endedAt still
    // compares equal, because QDateTime equality compares instants across zones.
    const auto read = TrackerJson::decodeSession(*line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id(), exampleId);
    EXPECT_LT(read->startedAt().msecsTo(fractional), 1000);
    EXPECT_GE(read->startedAt().msecsTo(fractional), 0);
    EXPECT_EQ(read->endedAt(), elsewhere);

    // Dates no line can hold are an encoding failure, never a malformed line.
    const Session undated(
        exampleId, QStringLiteral("building"), QDateTime(), todayUtc(10, 0), 1, QString(), Session::sourceManual);
    // encode must yield an empty optional both for an invalid QDateTime and for a date 8000 years
    // on, which lands past year 9999.
    EXPECT_FALSE(TrackerJson::encode(undated));
    const Session farFuture(exampleId, QStringLiteral("building"), todayUtc(9, 0), todayUtc(9, 0).addYears(8000), 1,
        QString(), Session::sourceManual);
    EXPECT_FALSE(TrackerJson::encode(farFuture));
}

TEST(TrackerJson, NotesSurviveTheirOwnLineWhateverTheyHold)
{
    struct Case {
        const char* note;
        const char* written; // the note's JSON string as it appears in the line
    };
    const Case cases[] = {
        { R"(He said "hi")", R"("He said \"hi\"")" },
        { R"(back\slash)", R"("back\\slash")" },
        { "a/b", R"("a\/b")" },
        { "café ✓ 👩‍💻", "\"café ✓ 👩‍💻\"" },
        { "tab\tline\nreturn\rback\bfeed\f", R"("tab\tline\nreturn\rback\bfeed\f")" },
        { "\x01vertical\v", R"("\u0001vertical\u000b")" },
        // Newlines of the log's other kinds would split the line on reading.
        { "next\u0085line\u2028para\u2029end", R"("next\u0085line\u2028para\u2029end")" },
        // A byte order mark is a character like any other at the start of a note, and in the middle.
        { "\uFEFFfirst", "\"\uFEFFfirst\"" },
        { "\uFEFF", "\"\uFEFF\"" },
        { "a\uFEFFb", "\"a\uFEFFb\"" },
    };
    for (const Case& c : cases) {
        // Both the QString and its UTF-8 form must keep every character, a lone or leading U+FEFF
        // included.
        const Session session = exampleSession(text(c.note));
        EXPECT_EQ(session.note(), text(c.note));
        EXPECT_EQ(session.noteUtf8(), QByteArray(c.note));
        const auto line = TrackerJson::encode(session);
        ASSERT_TRUE(line) << c.note;
        EXPECT_TRUE(line->contains(QByteArray(R"("note":)") + c.written + ",")) << line->constData();
        // Two copies of the line joined by newlines must split into exactly two pieces, and
        // reading the second proves the first copy's note let no break escape.
        const QByteArray log = *line + '\n' + *line + '\n';
        const QList<QByteArrayView> pieces = splitLogLines(log);
        ASSERT_EQ(pieces.size(), 2) << c.note;
        const auto read = TrackerJson::decodeSession(pieces.at(1));
        ASSERT_TRUE(read) << c.note;
        EXPECT_EQ(read->note(), text(c.note));
    }
}

TEST(TrackerJson, RejectsAnyMissingNullOrMistypedKey)
{
    // Each entry rejects one thing. A missing or null note. A number in place of a string. A
    // quoted, fractional, overflowing or null count. An array in place of a string. Ids in braces,
    // without dashes, or not ids at all. Timestamps lacking a zone, or with a space, or date only,
    // or an impossible day, or hour 24, or an offset without its colon, or an epoch number. Then a
    // wrapped, truncated or doubled object, and blank input.
    const QByteArray undecodable[] = {
        replaced(exampleLine, R"("note":"Outlined the intro",)", ""),
        replaced(exampleLine, R"("Outlined the intro")", "null"),
        replaced(exampleLine, R"("skillId":"building")", R"("skillId":7)"),
        replaced(exampleLine, "1500", R"("1500")"),
        replaced(exampleLine, "1500", "1500.5"),
        replaced(exampleLine, "1500", "1e40"),
        replaced(exampleLine, "1500", "null"),
        replaced(exampleLine, R"("source":"mac_app")", R"("source":["mac_app"])"),
        replaced(exampleLine, "5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F", "not-a-uuid"),
        replaced(exampleLine, "5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F", "{5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F}"),
        replaced(exampleLine, "5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F", "5F1C2B9E7A444C1B9E0D3B2A1C4D5E6F"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04T09:30:00"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04 09:30:00Z"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-02-30T09:30:00Z"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04T24:00:00Z"),
        replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04T09:30:00+0100"),
        replaced(exampleLine, R"("2025-03-04T10:00:00Z")", "1741082400"),
        QByteArray("[") + exampleLine + "]",
        exampleLine.left(60),
        exampleLine + exampleLine,
        "   ",
        "",
    };
    for (const QByteArray& line : undecodable)
        EXPECT_FALSE(TrackerJson::decodeSession(line)) << line.constData();

    // The marker line is built from a valid marker first, so each rejection below comes from its
    // one change; encode must succeed here before it is dereferenced.
    const QByteArray markerLine = *TrackerJson::encode(
        OpenSessionMarker(exampleId, QStringLiteral("building"), todayUtc(9, 30), 60, todayUtc(9, 31)));
    EXPECT_TRUE(TrackerJson::decodeMarker(markerLine));
    EXPECT_FALSE(TrackerJson::decodeMarker(replaced(markerLine, R"("lastSeenAt":"2025-03-04T09:31:00Z",)", "")));
    EXPECT_FALSE(TrackerJson::decodeMarker(replaced(markerLine, R"("activeSeconds":60)", R"("activeSeconds":"60")")));
    EXPECT_FALSE(TrackerJson::decodeMarker(exampleLine)); // a session is no marker: "lastSeenAt" is missing
}

TEST(TrackerJson, ReadsTheFormsOtherWritersMayUse)
{
    struct Case {
        QByteArray line;
        QDateTime startedAt;
        QString note;
    };
    const Case cases[] = {
        { replaced(exampleLine, R"("source")", R"("extra":{"any":[1,null]},"zzz":null,"source")"), todayUtc(9, 30),
            QStringLiteral("Outlined the intro") },
        { replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04T10:30:00+01:00"), todayUtc(9, 30),
            QStringLiteral("Outlined the intro") },
        { replaced(exampleLine, "2025-03-04T09:30:00Z", "2025-03-04T09:30:00.250Z"), todayUtc(9, 30, 0, 250),
            QStringLiteral("Outlined the intro") },
        { replaced(exampleLine, "Outlined the intro", R"(a\/b and a/b \u00e9)"), todayUtc(9, 30),
            text("a/b and a/b é") },
        { replaced(exampleLine, "1500", "1500.0"), todayUtc(9, 30), QStringLiteral("Outlined the intro") },
        { " " + exampleLine + " ", todayUtc(9, 30), QStringLiteral("Outlined the intro") },
    };
    for (const Case& c : cases) {
        const auto read = TrackerJson::decodeSession(c.line);
        ASSERT_TRUE(read) << c.line.constData();
        // Whatever form was read, the resulting session must also pass the same rules that new
        // sessions must pass.
        EXPECT_TRUE(SessionRules::isValid(*read)) << c.line.constData();
        EXPECT_EQ(read->startedAt(), c.startedAt) << c.line.constData();
        EXPECT_EQ(read->note(), c.note);
        EXPECT_EQ(read->activeSeconds(), 1500);
    }

    // A lower-case id reads as the same session and is written back upper-case.
    const auto lower = TrackerJson::decodeSession(
        replaced(exampleLine, "5F1C2B9E-7A44-4C1B-9E0D-3B2A1C4D5E6F", "5f1c2b9e-7a44-4c1b-9e0d-3b2a1c4d5e6f"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->id(), exampleId);
    EXPECT_EQ(TrackerJson::encode(*lower), exampleLine);
}

// Qt's parser alone is lenient; every file of the tracker is held to JSON's own grammar.
TEST(TrackerJson, RefusesWhatIsNotJson)
{
    // isJsonText and parse must agree on every case. A byte order mark with white space around,
    // DEL and raw four-byte UTF-8 inside strings are all accepted. A raw tab, NUL or other control
    // byte, a bad or short escape, a backslash before a newline and a cut-off UTF-8 sequence are
    // all refused. So are the number forms .5, 1., 01 and +1, a trailing comma, a second value,
    // single quotes, 1000 levels of nesting and empty input.
    const struct {
        QByteArray text;
        bool isJson;
    } cases[] = {
        { R"({"a":"x","b":[1,-0.5e+3,true,false,null,{}],"c":"\u00e9\"\\\/\b\f\n\r\t"})", true },
        { "\xEF\xBB\xBF {\"a\":1} \r\n", true }, // a byte order mark and white space around
        { "{\"a\":\"del \x7F and \xF0\x9F\x9A\x80\"}", true },
        { "{\"a\":\"tab\tinside\"}", false },
        { QByteArray("{\"a\":\"nul\0inside\"}", 17), false },
        { "{\"a\x01\":1}", false },
        { R"({"a":"\X"})", false },
        { R"({"a":"\u12"})", false },
        { "{\"a\":\"line\\\ncontinued\"}", false },
        { "{\"a\":\"\xC3\"}", false },
        { R"({"a":.5})", false },
        { R"({"a":1.})", false },
        { R"({"a":01})", false },
        { R"({"a":+1})", false },
        { R"({"a":1,})", false },
        { R"({"a":1} {})", false },
        { R"({'a':1})", false },
        { QByteArray(1000, '[') + QByteArray(1000, ']'), false }, // nesting no file of ours has
        { "", false },
    };
    for (const auto& c : cases) {
        // Percent-encoding makes control and broken bytes printable in the failure trace, while
        // spaces, braces, quotes, colons and commas are left as they are for readability.
        SCOPED_TRACE(c.text.toPercentEncoding(" {}\":,").toStdString());
        EXPECT_EQ(TrackerJson::isJsonText(c.text), c.isJson);
        EXPECT_EQ(TrackerJson::parse(c.text).has_value(), c.isJson);
    }
}

TEST(SessionRules, SessionLimitsCountUserPerceivedCharacters)
{
    struct Case {
        const char* what;
        QString skillId;
        qint64 span;
        qint64 active;
        QString note;
        QString source;
        bool valid;
    };
    const QString skill = QStringLiteral("building");
    const QString manual = Session::sourceManual;
    // A skill id may hold 64 user-perceived characters and a note 2000, counted by graphemes, so
    // 2000 family emoji pass while 2001 letter-plus-accent pairs fail. Active seconds must lie in
    // 0 to 604800 yet may exceed the span, and the span may run 0 to 604800. The source must match
    // exactly, case and separator included.
    const Case cases[] = {
        { "the example", skill, 1800, 1500, QString(), Session::sourceMacApp, true },
        { "skill id of 64", repeated("a", 64), 60, 60, QString(), manual, true },
        { "skill id of 65", repeated("a", 65), 60, 60, QString(), manual, false },
        { "skill id of 64 ZWJ emoji", repeated("👩‍💻", 64), 60, 60, QString(), manual, true },
        { "skill id of 65 flags", repeated("🇫🇷", 65), 60, 60, QString(), manual, false },
        { "empty skill id", QString(), 60, 60, QString(), manual, false },
        { "no active time", skill, 60, 0, QString(), manual, true },
        { "active 604800", skill, 604800, 604800, QString(), manual, true },
        { "active 604801", skill, 604800, 604801, QString(), manual, false },
        { "active -1", skill, 60, -1, QString(), manual, false },
        { "active beyond the span", skill, 60, 7200, QString(), manual, true },
        { "end equals start", skill, 0, 0, QString(), manual, true },
        { "span 604800", skill, 604800, 60, QString(), manual, true },
        { "span 604801", skill, 604801, 60, QString(), manual, false },
        { "end before start", skill, -1, 0, QString(), manual, false },
        { "note of 2000", skill, 60, 60, repeated("x", 2000), manual, true },
        { "note of 2000 ZWJ emoji", skill, 60, 60, repeated("👩‍👩‍👧‍👦", 2000), manual, true },
        { "note of 2001 combined letters", skill, 60, 60, repeated("e\u0301", 2001), manual, false },
        { "source Manual", skill, 60, 60, QString(), QStringLiteral("Manual"), false },
        { "source mac-app", skill, 60, 60, QString(), QStringLiteral("mac-app"), false },
        { "source MAC_APP", skill, 60, 60, QString(), QStringLiteral("MAC_APP"), false },
        { "empty source", skill, 60, 60, QString(), QString(), false },
    };
    const QDateTime end = todayUtc(10, 0);
    for (const Case& c : cases) {
        // The start is set span seconds before the end, so a span of -1 puts the start one second
        // after the end.
        const Session session(exampleId, c.skillId, end.addSecs(-c.span), end, c.active, c.note, c.source);
        EXPECT_EQ(SessionRules::isValid(session), c.valid) << c.what;
    }
}

TEST(SessionRules, MarkerLimits)
{
    struct Case {
        const char* what;
        QString skillId;
        qint64 active;
        qint64 span; // lastSeenAt minus startedAt
        bool valid;
    };
    const QString skill = QStringLiteral("building");
    // Markers share the skill id and active-second limits of sessions. Their span runs from
    // startedAt to lastSeenAt under the same 604800 bound, and a negative span is refused.
    const Case cases[] = {
        { "a running session", skill, 60, 61, true },
        { "just started", skill, 0, 0, true },
        { "skill id of 64 flags", repeated("🇫🇷", 64), 60, 60, true },
        { "skill id of 65", repeated("a", 65), 60, 60, false },
        { "empty skill id", QString(), 60, 60, false },
        { "active -1", skill, -1, 60, false },
        { "active 604800", skill, 604800, 604800, true },
        { "active 604801", skill, 604801, 604800, false },
        { "span 604801", skill, 60, 604801, false },
        { "last seen before start", skill, 0, -1, false },
    };
    for (const Case& c : cases) {
        const OpenSessionMarker marker(exampleId, c.skillId, todayUtc(9, 0), c.active, todayUtc(9, 0).addSecs(c.span));
        EXPECT_EQ(SessionRules::isValid(marker), c.valid) << c.what;
    }
}

TEST(Graphemes, CountAndCutWhatTheUserSeesAsOneCharacter)
{
    // A letter with a combining accent, joiner sequences, a pair of regional indicators, an emoji
    // with a skin tone modifier and CR LF each count as one character.
    const struct {
        const char* text;
        qsizetype count;
    } counts[] = {
        { "", 0 },
        { "abc", 3 },
        { "e\u0301", 1 },
        { "👩‍👩‍👧‍👦", 1 },
        { "👩‍💻", 1 },
        { "🇫🇷", 1 },
        { "🇫🇷🇩🇪", 2 },
        { "👍🏽", 1 },
        { "\r\n", 1 },
        { "日本", 2 },
    };
    for (const auto& c : counts)
        EXPECT_EQ(graphemeCount(text(c.text)), c.count) << c.text;

    // Cutting keeps whole clusters. A count beyond the length returns the whole string, and a
    // count of zero returns an empty one.
    EXPECT_EQ(leadingGraphemes(text("a👩‍💻b"), 2), text("a👩‍💻"));
    EXPECT_EQ(leadingGraphemes(text("🇫🇷🇩🇪"), 1), text("🇫🇷"));
    EXPECT_EQ(leadingGraphemes(text("ab"), 5), text("ab"));
    EXPECT_EQ(leadingGraphemes(text("ab"), 0), QString());
}

TEST(LogLines, SplitsAtEveryKindOfNewlineAndDropsEmptyPieces)
{
    // CR LF is one break, leaving no empty piece between CR and LF. A lone CR, VT and FF also
    // break, as do the multi-byte U+0085, U+2028 and U+2029. Runs of breaks leave no empty pieces.
    // U+2027 shares its first two UTF-8 bytes with U+2028 but must not break.
    const struct {
        const char* log;
        QList<QByteArray> pieces;
    } cases[] = {
        { "a\nb\n", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\rb", { "a", "b" } },
        { "a\vb\fc", { "a", "b", "c" } },
        { "a\u0085b\u2028c\u2029d", { "a", "b", "c", "d" } },
        { "\n\na\r\n\r\n\nb", { "a", "b" } },
        { "a\n   \nb", { "a", "   ", "b" } }, // a line of spaces is a piece (and then unreadable)
        { "no final newline", { "no final newline" } },
        { "é\u2027ok", { "é\u2027ok" } }, // a neighbour of the separators is no break
        { "", {} },
    };
    for (const auto& c : cases) {
        QList<QByteArray> pieces;
        for (QByteArrayView piece : splitLogLines(QByteArrayView(c.log)))
            pieces.append(piece.toByteArray());
        EXPECT_EQ(pieces, c.pieces) << c.log;
    }
}

TEST(LogLines, TellsValidUtf8FromDamagedBytes)
{
    // Two-byte and four-byte sequences and empty input are valid. A 0xFF byte, a three-byte
    // sequence cut after two bytes and an overlong two-byte form are not.
    EXPECT_TRUE(isValidUtf8(QByteArray("caf\xC3\xA9 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")));
    EXPECT_TRUE(isValidUtf8(QByteArray()));
    EXPECT_FALSE(isValidUtf8(QByteArray("caf\xFF")));
    EXPECT_FALSE(isValidUtf8(QByteArray("cut \xE2\x80")));
    EXPECT_FALSE(isValidUtf8(QByteArray("overlong \xC0\xAF")));
}
