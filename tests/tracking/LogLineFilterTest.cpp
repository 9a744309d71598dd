#include "tracking/LogLineFilter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace linefilter_test {

Session noted(int hour, const QString& note = {})
{
    const QDateTime start(QDate(2026, 3, 2), QTime(hour, 0), QTimeZone::utc());
    return Session(QUuid::createUuid(), u"building"_s, start, start.addSecs(1800), 1800, note, Session::sourceMacApp);
}

QByteArray bytesOf(const Session& s)
{
    return *TrackerJson::encode(s);
}

// What the filter hands on, a hole written as the zero bytes it reads as, and how much of it was a hole.
struct Out {
    QByteArray bytes;
    qint64 holes = 0;
    QList<Session::LinePlace> replaced;
};

LogLineFilter filterInto(Out& out, const SessionRef& which, qsizetype longest = qsizetype(1) << 20)
{
    return LogLineFilter(
        which, longest,
        [&out](const Session& read, Session::LinePlace place, QByteArray& into) {
            out.replaced << place;
            into += bytesOf(read.withNote(u"edited"_s)) + '\n';
            return true;
        },
        LogLineFilter::Sink { [&out](QByteArrayView bytes) {
                                 out.bytes += bytes;
                                 return true;
                             },
            [&out](qint64 zeros) {
                out.bytes += QByteArray(zeros, '\0');
                out.holes += zeros;
                return true;
            } });
}

// Where two byte strings first differ (the shorter one's size when one begins the other).
qsizetype firstDifference(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const auto at = std::mismatch(a.cbegin(), a.cbegin() + common, b.cbegin()).first;
    return at - a.cbegin();
}

} // namespace linefilter_test

using namespace linefilter_test;

// Every line goes out as it came with one line feed, the named one changed, whatever pieces the bytes come in; a last
// line without its line feed waits (its writer may be at it) until the end is told.
TEST(LogLineFilter, PassesWholeLinesOnlyInAnyPieces)
{
    const Session a = noted(7);
    const Session b = noted(8, u"old"_s);
    const Session last = noted(9);
    const QByteArray head = bytesOf(a) + "\r\n" + bytesOf(b) + "\n{garbage\n";
    const struct Case {
        const char* name;
        QByteArray log;
        QByteArray whole; // out before the end is told
        QByteArray atEnd; // out once it is
    } cases[] = {
        { "every line ended", head + bytesOf(last) + '\n',
            bytesOf(a) + '\n' + bytesOf(b.withNote(u"edited"_s)) + "\n{garbage\n" + bytesOf(last) + '\n', {} },
        { "half a line at the end", head + bytesOf(last).first(40),
            bytesOf(a) + '\n' + bytesOf(b.withNote(u"edited"_s)) + "\n{garbage\n", bytesOf(last).first(40) + '\n' },
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : { qsizetype(1), qsizetype(3), qsizetype(64), c.log.size() }) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Out out;
            LogLineFilter filter = filterInto(out, SessionRef::of(b, 0));
            for (qsizetype at = 0; at < c.log.size(); at += piece)
                ASSERT_TRUE(filter.take(QByteArrayView(c.log).sliced(at, std::min(piece, c.log.size() - at))));
            ASSERT_TRUE(filter.flush());
            EXPECT_EQ(out.bytes, c.whole);
            EXPECT_EQ(filter.consumed() + filter.waiting(), c.log.size());
            EXPECT_EQ(filter.waiting(), c.atEnd.isEmpty() ? 0 : 40);
            ASSERT_TRUE(filter.finish());
            EXPECT_EQ(out.bytes, c.whole + c.atEnd);
            EXPECT_TRUE(filter.found());
            ASSERT_EQ(out.replaced.size(), 1);
            EXPECT_EQ(out.replaced[0].offset, bytesOf(a).size() + 2);
            EXPECT_EQ(out.replaced[0].length, bytesOf(b).size());
        }
    }
}

// A run of zero bytes longer than any line (a hole, or a damaged stretch) goes out as a hole, never held whole, and
// reads back as it was.
TEST(LogLineFilter, ALongRunOfZerosGoesOutAsAHole)
{
    constexpr qsizetype longest = 64 << 10;
    const Session a = noted(7);
    const Session b = noted(8);
    const struct Case {
        const char* name;
        bool asHole; // told as a hole, else taken as bytes
        qint64 zeros;
    } cases[] = {
        { "a hole", true, 1 << 20 },
        { "zero bytes read", false, 1 << 20 },
        { "a hole shorter than a line may be", true, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Out out;
        LogLineFilter filter = filterInto(out, SessionRef::of(b, 0), longest);
        ASSERT_TRUE(filter.take(bytesOf(a) + '\n'));
        ASSERT_TRUE(c.asHole ? filter.takeZeros(c.zeros) : filter.take(QByteArray(c.zeros, '\0')));
        ASSERT_TRUE(filter.take("\n" + bytesOf(b) + '\n'));
        ASSERT_TRUE(filter.finish());
        EXPECT_TRUE(out.bytes
            == bytesOf(a) + '\n' + QByteArray(c.zeros, '\0') + '\n' + bytesOf(b.withNote(u"edited"_s)) + '\n');
        if (c.zeros > longest)
            EXPECT_GE(out.holes, c.zeros - longest - 8192);
        else
            EXPECT_EQ(out.holes, 0);
    }
}

TEST(LogLineFilter, AChangeByIdAloneStopsAtASecondLineWithTheId)
{
    const Session a = noted(7);
    Out out;
    LogLineFilter filter = filterInto(out, SessionRef::byId(a.id()));
    EXPECT_FALSE(filter.take(bytesOf(a) + '\n' + bytesOf(a.withNote(u"copy"_s)) + '\n'));
    EXPECT_TRUE(filter.sharedId());
}

// A log of many megabytes goes out piece by piece through one buffer: taken afresh for every piece, each megabyte
// of the log cost its page faults, seconds for a million sessions beside the copy itself.
TEST(LogLineFilter, EveryPieceGoesOutThroughTheSameRoom)
{
    const Session b = noted(8, u"old"_s);
    QByteArray log;
    while (log.size() < (qsizetype(5) << 20))
        log += bytesOf(noted(7, u"x"_s.repeated(300))) + '\n';
    log += bytesOf(b) + '\n';
    QList<const char*> handedOut;
    qsizetype written = 0;
    LogLineFilter filter(
        SessionRef::of(b, 0), qsizetype(1) << 20,
        [](const Session& read, Session::LinePlace, QByteArray& into) {
            into += bytesOf(read.withNote(u"edited"_s)) + '\n';
            return true;
        },
        LogLineFilter::Sink { [&](QByteArrayView bytes) {
                                 handedOut << bytes.data();
                                 written += bytes.size();
                                 return true;
                             },
            [](qint64) { return true; } });
    for (qsizetype at = 0; at < log.size(); at += qsizetype(1) << 20)
        ASSERT_TRUE(filter.take(QByteArrayView(log).sliced(at, std::min(qsizetype(1) << 20, log.size() - at))));
    ASSERT_TRUE(filter.finish());
    EXPECT_EQ(written, log.size() - bytesOf(b).size() + bytesOf(b.withNote(u"edited"_s)).size());
    ASSERT_GE(handedOut.size(), 4);
    for (const char* piece : handedOut.sliced(1, handedOut.size() - 2))
        EXPECT_EQ(piece, handedOut.first());
}

// A line too long to read goes through as it comes, its last bytes held back in case they begin its break; a hole
// after them keeps its place: the held bytes go out before it, not after. Nothing at all taken ends as nothing.
TEST(LogLineFilter, AHoleAfterALinePassedOverStaysAfterItsLastBytes)
{
    constexpr qsizetype longest = 64;
    const QByteArray line(100, 'x');
    const Session a = noted(7);
    const struct Case {
        const char* name;
        QByteArray before; // taken before the hole
        qint64 hole;
        QByteArray after; // taken after it
        QByteArray out;
    } cases[] = {
        { "a hole inside a long line", line + "AB", 4096, "CD\n" + bytesOf(a) + '\n',
            line + "AB" + QByteArray(4096, '\0') + "CD\n" + bytesOf(a) + '\n' },
        { "half a break before the hole", line + "\xE2\x80", 4096, "\n",
            line + "\xE2\x80" + QByteArray(4096, '\0') + '\n' },
        { "a hole ending the log", line + "AB", 4096, {}, line + "AB" + QByteArray(4096, '\0') + '\n' },
        { "nothing", {}, 0, {}, {} },
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : { qsizetype(1), qsizetype(7), qsizetype(1) << 20 }) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Out out;
            LogLineFilter filter = filterInto(out, SessionRef::byId(QUuid::createUuid()), longest);
            for (qsizetype at = 0; at < c.before.size(); at += piece)
                ASSERT_TRUE(filter.take(QByteArrayView(c.before).sliced(at, std::min(piece, c.before.size() - at))));
            if (c.hole > 0)
                ASSERT_TRUE(filter.takeZeros(c.hole));
            if (!c.after.isEmpty())
                ASSERT_TRUE(filter.take(c.after));
            ASSERT_TRUE(filter.finish());
            EXPECT_TRUE(out.bytes == c.out)
                << "first differs at " << firstDifference(out.bytes, c.out) << " of " << c.out.size();
            EXPECT_EQ(filter.consumed(), c.before.size() + c.hole + c.after.size());
        }
    }
}
