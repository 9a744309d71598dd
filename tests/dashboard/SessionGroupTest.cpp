/*
 * Checks how SessionGroup::grouped folds a list of sessions into runs and how SessionGroup::newest
 * picks runs from the end of a history. A session joins the run before it only when it has the
 * same skill and starts from zero to just under 180 seconds after the previous session's end,
 * measured to the millisecond. A run carries its first session's id and skill, its last session's
 * end, the summed active seconds and whether every source is the manual one. grouped expects the
 * input oldest first, and newest must give the same runs as the last runs of the whole fold,
 * newest first.
 */
#include "dashboard/SessionGroup.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace forvale;

namespace {

// A fixed UTC origin makes every session time an exact offset in seconds, whatever the machine's
// time zone.
const QDateTime origin(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// A session of `skill` that starts `startOffset` seconds after the origin and lasts `length` seconds, all active.
Session groupSession(
    const QString& skill, qint64 startOffset, qint64 length, const QString& source = Session::sourceMacApp)
{
    // The end is the start plus the length, so active seconds equal the span; each gap below is
    // the next start minus this end.
    const QDateTime start = origin.addSecs(startOffset);
    return Session(QUuid::createUuid(), skill, start, start.addSecs(length), length, QString(), source);
}

const QString designId = QStringLiteral("design");
const QString codeId = QStringLiteral("code");
const QString manual = Session::sourceManual;

} // namespace

TEST(SessionGroup, MergesSameSkillStartingZeroToUnderThreeMinutesAfterThePreviousEnd)
{
    struct Case {
        const char* name;
        QList<Session> sessions;
        QList<int> runSizes; // how many sessions each run holds, in order
    };
    // Each gap is the second start minus the first end: 779 − 600 = 179 merges, 780 − 600 = 180
    // splits and 599 − 600 = −1 splits. In the chain, ends at 100, 300 and 500 meet starts at 200,
    // 400 and 679, gaps of 100, 100 and 179, so the last session joins although it starts 679 s
    // after the run began.
    const Case cases[] = {
        { "empty", {}, {} },
        { "one", { groupSession(designId, 0, 600) }, { 1 } },
        { "gap of 179 s merges", { groupSession(designId, 0, 600), groupSession(designId, 779, 300) }, { 2 } },
        { "gap of 180 s splits", { groupSession(designId, 0, 600), groupSession(designId, 780, 300) }, { 1, 1 } },
        { "gap of 0 merges", { groupSession(designId, 0, 600), groupSession(designId, 600, 300) }, { 2 } },
        { "negative gap splits", { groupSession(designId, 0, 600), groupSession(designId, 599, 300) }, { 1, 1 } },
        { "other skill splits", { groupSession(designId, 0, 600), groupSession(codeId, 610, 300) }, { 1, 1 } },
        { "A, B, A gives three runs",
            { groupSession(designId, 0, 600), groupSession(codeId, 605, 60), groupSession(designId, 670, 60) },
            { 1, 1, 1 } },
        { "a chain keeps growing from each session's end",
            { groupSession(designId, 0, 100), groupSession(designId, 200, 100), groupSession(designId, 400, 100),
                groupSession(designId, 679, 10) },
            { 4 } },
    };
    for (const Case& c : cases) {
        const QList<SessionGroup> runs = SessionGroup::grouped(c.sessions);
        ASSERT_EQ(runs.size(), c.runSizes.size()) << c.name;
        qsizetype first = 0;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const qsizetype last = first + c.runSizes[i] - 1;
            qint64 seconds = 0;
            for (qsizetype k = first; k <= last; ++k)
                seconds += c.sessions[k].activeSeconds();
            // A run takes its id and skill from its first session and ends where its last session
            // ends; its seconds sum the sessions from first to last.
            EXPECT_EQ(runs[i].id, c.sessions[first].id()) << c.name << " run " << i;
            EXPECT_EQ(runs[i].skillId, c.sessions[first].skillId()) << c.name << " run " << i;
            EXPECT_EQ(runs[i].endedAt, c.sessions[last].endedAt()) << c.name << " run " << i;
            EXPECT_EQ(runs[i].seconds, seconds) << c.name << " run " << i;
            first = last + 1;
        }
    }
}

TEST(SessionGroup, GapsAreMeasuredToTheMillisecond)
{
    // Half a second of overlap is a negative gap, not a gap of zero.
    const Session first = groupSession(designId, 0, 600);
    // This gives a gap of −0.5 s; if it were rounded to whole seconds it would read as 0 and
    // merge.
    const QDateTime start = first.endedAt().addMSecs(-500);
    const Session overlapping(
        QUuid::createUuid(), designId, start, start.addSecs(60), 60, QString(), Session::sourceMacApp);
    EXPECT_EQ(SessionGroup::grouped({ first, overlapping }).size(), 2);
}

TEST(SessionGroup, ARunIsManualOnlyWhenEverySessionWasTypedIn)
{
    struct Case {
        QList<QString> sources;
        bool allManual;
    };
    const Case cases[] = {
        { { manual }, true }, { { Session::sourceMacApp }, false }, { { manual, manual }, true },
        { { manual, Session::sourceMacApp }, false }, { { Session::sourceMacApp, manual }, false },
        { { QStringLiteral("Manual") }, false }, // compared exactly
    };
    for (const Case& c : cases) {
        QList<Session> sessions;
        // Sessions 700 s apart that last 600 s leave gaps of 100 s, so each list forms one run and
        // only the sources decide allManual.
        for (qsizetype i = 0; i < c.sources.size(); ++i)
            sessions.append(groupSession(designId, i * 700, 600, c.sources[i]));
        const QList<SessionGroup> runs = SessionGroup::grouped(sessions);
        ASSERT_EQ(runs.size(), 1) << c.sources.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(runs[0].allManual, c.allManual) << c.sources.join(QLatin1Char(',')).toStdString();
    }
}

TEST(SessionGroup, NewestFirstInputMakesEverySessionItsOwnRun)
{
    const QList<Session> oldestFirst { groupSession(designId, 0, 600), groupSession(designId, 610, 600),
        groupSession(designId, 1220, 60) };
    EXPECT_EQ(SessionGroup::grouped(oldestFirst).size(), 1);
    // Reversed, each session starts before the one listed ahead of it ends, such as 610 against an
    // end of 1280, so every gap is negative and nothing merges.
    const QList<Session> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
    const QList<SessionGroup> runs = SessionGroup::grouped(newestFirst);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].id, oldestFirst[2].id());
    EXPECT_EQ(runs[2].id, oldestFirst[0].id());
}

TEST(SessionGroup, NewestRunsFromTheEndAreTheLastRunsOfTheWholeFoldReversed)
{
    // Runs that span many sessions, gaps on both sides of three minutes, overlaps, skill changes and hand-typed
    // entries, in a history read oldest end first.
    QList<Session> history;
    qint64 at = 0;
    // The twelve gaps cycle so that zero, overlaps and both sides of 180 s recur; skills switch
    // where i % 7 == 3 or i % 11 == 5, lengths run from 60 to 959 s, and the source changes every
    // three sessions.
    const qint64 gaps[] = { 0, 179, 180, 5, -30, 3000, 60, 179, 181, 0, 0, -1 };
    const QString sources[] = { Session::sourceMacApp, manual, manual, Session::sourceMacApp };
    for (int i = 0; i < 60; ++i) {
        const QString& skill = (i % 7 == 3 || i % 11 == 5) ? codeId : designId;
        const qint64 length = 60 + (i * 37) % 900;
        at += gaps[i % 12];
        history.append(groupSession(skill, at, length, sources[(i / 3) % 4]));
        at += length;
    }

    // Prefixes from none to all 60 sessions test newest on short inputs and on runs cut off at the
    // end of the prefix.
    for (qsizetype length : { 0, 1, 2, 7, 30, 60 }) {
        const QList<Session> sessions = history.first(length);
        const QList<SessionGroup> all = SessionGroup::grouped(sessions);
        for (qsizetype count : { 0, 1, 2, 6, 100 }) {
            // 60 sessions give at most 60 runs, so a count of 100 asks for more than there are and
            // must yield every run.
            const qsizetype kept = std::min(count, all.size());
            const QList<SessionGroup> expected(all.rbegin(), all.rbegin() + kept);
            EXPECT_EQ(
                SessionGroup::newest(std::span<const Session>(sessions.constData(), size_t(sessions.size())), count),
                expected)
                << length << " sessions, newest " << count;
        }
    }
}
