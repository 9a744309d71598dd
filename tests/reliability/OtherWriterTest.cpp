// Another program writing to the log while Forvale rewrites it: a sync tool, a script, a second computer through a
// shared folder, each opening the file, appending a line and closing it again.
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "tracking/AppPaths.h"
#include "tracking/AppSettings.h"
#include "tracking/TrackerCore.h"

#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace forvale;

namespace {

QByteArray lineOf(const QUuid& id, const QDateTime& end, const QString& note)
{
    return *TrackerJson::encode(
               Session(id, QStringLiteral("building"), end.addSecs(-600), end, 600, note, Session::sourceManual))
        + '\n';
}

// Appends one line of `lines` every 2 ms, each through its own open, write and close, until `stop` is closed; then
// writes how many it appended to `report`. Only plain system calls: it runs in a child forked from a process
// with threads.
[[noreturn]] void appendEvery2ms(const QByteArray& path, const std::vector<QByteArray>& lines, int stop, int report)
{
    ::fcntl(stop, F_SETFL, O_NONBLOCK);
    int appended = 0;
    char byte = 0;
    while (appended < static_cast<int>(lines.size()) && ::read(stop, &byte, 1) != 0) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const QByteArray& line = lines[static_cast<size_t>(appended)];
        if (fd >= 0 && ::write(fd, line.constData(), static_cast<size_t>(line.size())) == line.size())
            ++appended;
        if (fd >= 0)
            ::close(fd);
        const timespec pause { 0, 2'000'000 };
        ::nanosleep(&pause, nullptr);
    }
    (void)!::write(report, &appended, sizeof appended);
    ::_exit(0);
}

} // namespace

TEST(OtherWriters, LinesAppendedDuringRewritesAreNeitherLostNorDoubled)
{
    test::FakeClock clock;
    AppSettings settings;
    TrackerCore tracker(clock, clock, settings);
    const QString path = AppPaths::sessionsFile();
    constexpr int sessions = 100000;
    QDateTime end(QDate(2015, 1, 5), QTime(9, 0), QTimeZone::utc());
    std::vector<QUuid> ids;
    {
        QByteArray log;
        for (int i = 0; i < sessions; ++i) {
            ids.push_back(QUuid::createUuid());
            log += lineOf(ids.back(), end, QStringLiteral("session ") + QString::number(i));
            end = end.addSecs(3600);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(log), log.size());
    }
    ASSERT_EQ(tracker.allSessions().size(), sessions);

    std::vector<QByteArray> outside;
    for (int i = 0; i < 20000; ++i) {
        outside.push_back(lineOf(QUuid::createUuid(), end, QStringLiteral("outside ") + QString::number(i)));
        end = end.addSecs(3600);
    }
    int stop[2];
    int report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(stop[1]);
        appendEvery2ms(QFile::encodeName(path), outside, stop[0], report[1]);
    }
    ::close(stop[0]);
    ::close(report[1]);

    // Every other edit after a read, so that the line is found by its place and the rest copied around it; the
    // others stream the whole log through, since it changed since the history read it.
    constexpr int edits = 12;
    QHash<QUuid, QString> edited;
    for (int k = 0; k < edits; ++k) {
        if (k % 2 == 0)
            (void)tracker.allSessions();
        const QUuid id = ids[static_cast<size_t>(k * 8000 + 17)];
        edited.insert(id, QStringLiteral("edit ") + QString::number(k));
        EXPECT_TRUE(tracker.updateNote(id, edited.value(id)));
    }
    ::close(stop[1]);
    int appended = 0;
    ASSERT_EQ(::read(report[0], &appended, sizeof appended), static_cast<ssize_t>(sizeof appended));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(appended, 2 * edits) << "the other program appended too little to prove anything";

    // Every line once: ours, with the edits, and every one the other program appended.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, int> seen;
    qsizetype lines = 0;
    for (const QByteArray& text : file.readAll().split('\n')) {
        if (text.isEmpty())
            continue;
        ++lines;
        const std::optional<Session> session = TrackerJson::decodeSession(text);
        ASSERT_TRUE(session) << text.constData();
        ++seen[session->note()];
    }
    EXPECT_EQ(lines, sessions + appended);
    int lost = 0;
    int doubled = 0;
    for (int i = 0; i < appended; ++i) {
        const int count = seen.value(QStringLiteral("outside ") + QString::number(i));
        lost += count == 0;
        doubled += count > 1;
    }
    EXPECT_EQ(lost, 0) << "of " << appended << " appended";
    EXPECT_EQ(doubled, 0);
    for (const QString& note : edited)
        EXPECT_EQ(seen.value(note), 1) << note.toStdString();

    // The history holds what the file holds.
    const SessionHistory history = tracker.allSessions();
    EXPECT_EQ(history.size(), sessions + appended);
    for (const Session& session : history) {
        if (edited.contains(session.id()))
            EXPECT_EQ(session.note(), edited.value(session.id()));
    }
    ASSERT_TRUE(QFile::remove(path));
}
