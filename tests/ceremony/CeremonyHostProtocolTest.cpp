#include "ceremony/CeremonyHostProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace forvale;
using Line = CeremonyHostProtocol::Line;

namespace {

QByteArray withoutNewline(QByteArray line)
{
    EXPECT_TRUE(line.endsWith('\n'));
    line.chop(1);
    EXPECT_FALSE(line.contains('\n')) << "one line a message";
    return line;
}

TEST(CeremonyHostProtocol, EachLineReadsBackAsWritten)
{
    const QList<QRect> frames { QRect(0, 0, 1440, 900), QRect(-1920, -200, 1920, 1080) };
    // A title with a newline and a line separator stays on its line.
    const QJsonObject configuration { { QStringLiteral("title"), QStringLiteral("You are in A\nB\u2028 mode") },
        { QStringLiteral("milestone"), 3 } };
    const auto play
        = CeremonyHostProtocol::parse(withoutNewline(CeremonyHostProtocol::playLine(7, frames, configuration)));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->kind, Line::Kind::play);
    EXPECT_EQ(play->generation, 7);
    EXPECT_EQ(play->frames, frames);
    EXPECT_EQ(play->configuration, configuration);

    const QJsonObject body { { QStringLiteral("type"), QStringLiteral("done") } };
    const auto message = CeremonyHostProtocol::parse(withoutNewline(CeremonyHostProtocol::messageLine(8, 1, body)));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, Line::Kind::message);
    EXPECT_EQ(message->generation, 8);
    EXPECT_EQ(message->page, 1);
    EXPECT_EQ(message->message, QJsonValue(body));

    for (const auto& [text, kind] : { std::pair { CeremonyHostProtocol::closeLine(9), Line::Kind::close },
             std::pair { CeremonyHostProtocol::closedLine(9), Line::Kind::closed } }) {
        const auto line = CeremonyHostProtocol::parse(withoutNewline(text));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->kind, kind);
        EXPECT_EQ(line->generation, 9);
    }
}

// The host stamps a page's "started" with when it began; the stamp survives its line whole, and nothing else is one.
TEST(CeremonyHostProtocol, AStartedMessageCarriesWhenThePageBegan)
{
    const QJsonObject started { { QStringLiteral("type"), QStringLiteral("started") } };
    // Days of uptime in microseconds, well past what 32 bits hold.
    const qint64 at = 987654321012345;
    const QJsonValue stamped = CeremonyHostProtocol::stamped(started, at);
    const auto line = CeremonyHostProtocol::parse(withoutNewline(CeremonyHostProtocol::messageLine(3, 0, stamped)));
    ASSERT_TRUE(line);
    EXPECT_EQ(CeremonyHostProtocol::stamp(line->message), at);
    EXPECT_EQ(line->message.toObject().value(QStringLiteral("type")), QStringLiteral("started"));

    // Only "started" is stamped; a stamp that is not a whole count of microseconds is none.
    const QJsonObject done { { QStringLiteral("type"), QStringLiteral("done") } };
    EXPECT_EQ(CeremonyHostProtocol::stamped(done, at), QJsonValue(done));
    EXPECT_EQ(CeremonyHostProtocol::stamped(QJsonValue(QStringLiteral("started")), at),
        QJsonValue(QStringLiteral("started")));
    const auto withAt = [&](const QJsonValue& value) {
        QJsonObject object = started;
        object.insert(QStringLiteral("at"), value);
        return CeremonyHostProtocol::stamp(object);
    };
    EXPECT_EQ(withAt(1.0e6), 1000000);
    for (const QJsonValue& bad :
        { QJsonValue(-1), QJsonValue(1.5), QJsonValue(QStringLiteral("12")), QJsonValue(), QJsonValue(1.0e300) }) {
        EXPECT_FALSE(withAt(bad)) << QJsonDocument(QJsonArray { bad }).toJson().toStdString();
    }
    EXPECT_FALSE(CeremonyHostProtocol::stamp(started));
    EXPECT_FALSE(CeremonyHostProtocol::stamp(CeremonyHostProtocol::stamped(done, at)));

    // A play says by when its page must begin; a time that is not a whole count of microseconds is no play.
    const QList<QRect> frames { QRect(0, 0, 1440, 900) };
    const auto play = CeremonyHostProtocol::parse(withoutNewline(CeremonyHostProtocol::playLine(5, frames, {}, at)));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->beginBy, at);
    EXPECT_FALSE(CeremonyHostProtocol::parse(withoutNewline(CeremonyHostProtocol::playLine(5, frames, {})))->beginBy);
    for (const char* bad : { R"("1")", "-1", "0.5", "null" }) {
        EXPECT_FALSE(CeremonyHostProtocol::parse(
            QByteArray(R"({"play":5,"frames":[[0,0,10,10]],"configuration":{},"beginBy":)") + bad + "}"))
            << bad;
    }
}

TEST(CeremonyHostProtocol, RefusesWhatIsNotOneOfItsLines)
{
    const QByteArray refused[] = {
        "",
        "not json",
        "[1,2]",
        "{}",
        R"({"play":1})",
        R"({"play":"1","frames":[[0,0,10,10]],"configuration":{}})",
        R"({"play":1.5,"frames":[[0,0,10,10]],"configuration":{}})",
        R"({"play":1e20,"frames":[[0,0,10,10]],"configuration":{}})",
        R"({"play":1,"frames":[],"configuration":{}})",
        R"({"play":1,"frames":[[0,0,10]],"configuration":{}})",
        R"({"play":1,"frames":[[0,0,0,10]],"configuration":{}})",
        R"({"play":1,"frames":[[0,0,10,1e9]],"configuration":{}})",
        // Beyond what an X window can be: a side of 32,768 or more, an edge past the 16-bit coordinates.
        R"({"play":1,"frames":[[0,0,65536,65536]],"configuration":{}})",
        R"({"play":1,"frames":[[0,0,32768,10]],"configuration":{}})",
        R"({"play":1,"frames":[[32001,0,768,10]],"configuration":{}})",
        R"({"play":1,"frames":[[0,-32769,10,10]],"configuration":{}})",
        R"({"play":1,"frames":[[0,0,10,10]],"configuration":"window.x=1"})",
        R"({"play":1,"page":16,"message":{}})",
        R"({"play":1,"page":-1,"message":{}})",
        R"({"play":1,"message":{}})",
        R"({"close":1,"play":2})",
        R"({"closed":"1"})",
    };
    for (const QByteArray& text : refused)
        EXPECT_FALSE(CeremonyHostProtocol::parse(text)) << text.toStdString();

    QJsonArray many;
    for (int i = 0; i < 17; ++i)
        many.append(QJsonArray { 0, 0, 10, 10 });
    QByteArray tooMany = CeremonyHostProtocol::playLine(1, { QRect(0, 0, 10, 10) }, {});
    tooMany.replace("[[0,0,10,10]]", QJsonDocument(many).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(CeremonyHostProtocol::parse(withoutNewline(tooMany)));
    // Well-formed but longer than any line of ours.
    const QByteArray tooLong = R"({"closed":1)" + QByteArray(CeremonyHostProtocol::maxLineLength, ' ') + "}";
    EXPECT_FALSE(CeremonyHostProtocol::parse(tooLong));

    // The largest frames X can have are taken.
    const auto edges = CeremonyHostProtocol::parse(
        R"({"play":1,"frames":[[-32768,-32768,32767,32767],[31999,0,768,32767]],"configuration":{}})");
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->frames, QList<QRect>({ QRect(-32768, -32768, 32767, 32767), QRect(31999, 0, 768, 32767) }));
}

// A play's pages: one a screen, each cut to the screen of which its frame covers the largest share, the frame's
// index kept.
TEST(CeremonyHostProtocol, PlacesOnePageAScreenWithinTheScreen)
{
    using Placement = CeremonyHostProtocol::Placement;
    const QRect left(0, 0, 1440, 900);
    const QRect right(1440, 0, 2560, 1440);
    const struct {
        const char* what;
        QList<QRect> frames;
        QList<Placement> placed;
    } cases[] = {
        { "the screens themselves", { left, right }, { { 0, left }, { 1, right } } },
        { "frames far larger than the screen", { QRect(0, 0, 7680, 4320), QRect(0, 0, 7680, 4320) }, { { 0, left } } },
        { "a frame across both, mostly on the right", { QRect(1000, 0, 3000, 900) },
            { { 0, QRect(1440, 0, 2560, 900) } } },
        { "a frame on no screen", { QRect(-5000, -5000, 100, 100), right }, { { 1, right } } },
        { "the same screen twice", { right, left, right, left }, { { 0, right }, { 1, left } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CeremonyHostProtocol::placePages(c.frames, { left, right }), c.placed);
    }
    EXPECT_TRUE(CeremonyHostProtocol::placePages({ left }, {}).isEmpty());
}

} // namespace

TEST(CeremonyHostProtocol, SplitsLinesHoweverTheBytesArriveAndDropsAnOverlongOneWhole)
{
    CeremonyHostProtocol::LineSplitter lines;
    QList<QByteArray> got;
    const auto take = [&] {
        while (const std::optional<QByteArray> line = lines.next())
            got.append(*line);
    };
    lines.append("first\nsec");
    take();
    lines.append("ond\n\nthird");
    take();
    EXPECT_EQ(got, (QList<QByteArray> { "first", "second", "" }));

    // An overlong line, arriving in pieces, goes whole: its end is not taken for a line of its own.
    got.clear();
    lines.append(QByteArray(CeremonyHostProtocol::maxLineLength, 'x'));
    take();
    lines.append("tail of the long line\nnext\n");
    take();
    EXPECT_EQ(got, (QList<QByteArray> { "next" }));

    // As it does when it comes whole, with what follows it.
    lines.append(QByteArray(CeremonyHostProtocol::maxLineLength + 1, 'y') + "\nafter\n");
    take();
    EXPECT_EQ(got, (QList<QByteArray> { "next", "after" }));

    lines.append("half");
    lines.clear();
    lines.append("fresh\n");
    take();
    EXPECT_EQ(got, (QList<QByteArray> { "next", "after", "fresh" }));
}
