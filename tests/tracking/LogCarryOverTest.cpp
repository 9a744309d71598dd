#include "tracking/LogCarryOver.h"

#include "tracking/AppPaths.h"
#include "tracking/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace forvale;
using namespace Qt::StringLiterals;

namespace carryover_test {

QByteArray lineNoted(int hour, const QString& note)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(hour, 0), QTimeZone::utc());
    return *TrackerJson::encode(
               Session(QUuid::createUuid(), u"building"_s, start, start.addSecs(600), 600, note, Session::sourceMacApp))
        + '\n';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace carryover_test

using namespace carryover_test;

// A crash while a replaced copy of the log was still written to leaves it under its hidden name: the next launch
// carries over the lines past the offset in its name that the log does not hold yet (some went over before the
// crash, one was cut off by it), and removes the name. A name that is the log itself (a crash before the rename)
// only goes.
TEST(LogCarryOver, ALaunchCarriesOverWhatACrashLeftInAReplacedCopy)
{
    const QString log = AppPaths::sessionsFile();
    const QString folder = QFileInfo(log).absolutePath();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    const QByteArray c = lineNoted(9, u"c"_s);
    const QByteArray d = lineNoted(10, u"d"_s);
    // The copy: a (copied before the rename), then b, c and d written by another program; b went over before the
    // crash, and half of c.
    ASSERT_TRUE(writeFile(log, a + b + c.first(20)));
    const QString kept = folder + u"/.sessions.jsonl.replaced-%1-ABC"_s.arg(a.size());
    ASSERT_TRUE(writeFile(kept, a + b + c + d));
    EXPECT_EQ(LogCarryOver::recover(log), 1 + c.size() + d.size());
    EXPECT_EQ(readFile(log), a + b + c.first(20) + '\n' + c + d);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(LogCarryOver::recover(log), 0);

    const QString linked = folder + u"/.sessions.jsonl.replaced-0-DEF"_s;
    ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(linked).constData()), 0);
    const QByteArray before = readFile(log);
    EXPECT_EQ(LogCarryOver::recover(log), 0);
    EXPECT_EQ(readFile(log), before);
    EXPECT_FALSE(QFileInfo::exists(linked));
}

// A replaced copy another program still writes to after a crash is not let go at the next launch: its whole lines go
// over, its half line waits for the rest, and the copy keeps a hidden name telling how far it went. Once the writer
// is done, a launch carries over the rest and the name goes.
TEST(LogCarryOver, ACopyStillWrittenToWaitsForALaterLaunch)
{
    const QString log = AppPaths::sessionsFile();
    const QString folder = QFileInfo(log).absolutePath();
    const QByteArray a = lineNoted(7, u"a"_s);
    const QByteArray b = lineNoted(8, u"b"_s);
    const QByteArray c = lineNoted(9, u"c"_s);
    const auto keptAt = [&](qint64 from) { return folder + u"/.sessions.jsonl.replaced-%1-GHI"_s.arg(from); };
    ASSERT_TRUE(writeFile(log, a));
    ASSERT_TRUE(writeFile(keptAt(a.size()), a + b + c.first(20)));
    const int writer = ::open(QFile::encodeName(keptAt(a.size())).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    EXPECT_EQ(LogCarryOver::recover(log), b.size());
    EXPECT_EQ(readFile(log), a + b);
    EXPECT_FALSE(QFileInfo::exists(keptAt(a.size())));
    ASSERT_TRUE(QFileInfo::exists(keptAt(a.size() + b.size())));

    ASSERT_EQ(::write(writer, c.constData() + 20, static_cast<size_t>(c.size() - 20)), c.size() - 20);
    ::close(writer);
    EXPECT_EQ(LogCarryOver::recover(log), c.size());
    EXPECT_EQ(readFile(log), a + b + c);
    EXPECT_EQ(QDir(folder).entryList({ u".sessions.jsonl.replaced-*"_s }, QDir::Files | QDir::Hidden), QStringList());
}
