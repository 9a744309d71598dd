#include "platform/linux/UnsharedXcbFrames.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace forvale;

// The switch is set for the application before Qt connects, and stays set (taking it back later would write the
// environment while Qt's threads may read it); the processes the application starts, the ceremony's host and a new
// copy of itself, run with Qt's default through their own environment. A value the user set (even an empty one) is
// never touched, and reaches them as the user set it.
TEST(UnsharedXcbFrames, SetsTheSwitchForTheApplicationAndLeavesItOutOfTheProcessesItStarts)
{
    const char* name = UnsharedXcbFrames::variable;
    const std::optional<QByteArray> saved
        = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;

    // What a started process finds in the switch, "unset" when it is not there.
    const auto seenByAChild = [&](const QProcessEnvironment& environment) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf %s \"${%1-unset}\"").arg(QLatin1String(name)) });
        EXPECT_TRUE(child.waitForFinished(10000));
        return child.readAllStandardOutput();
    };

    struct Case {
        std::optional<QByteArray> before;
        QByteArray during;
        QByteArray inAChild;
    };
    for (const Case& c :
        { Case { std::nullopt, "1", "unset" }, Case { QByteArray("0"), "0", "0" }, Case { QByteArray(), "", "" } }) {
        SCOPED_TRACE(c.before ? c.before->constData() : "unset");
        if (c.before)
            qputenv(name, *c.before);
        else
            qunsetenv(name);
        {
            const UnsharedXcbFrames frames;
            EXPECT_TRUE(qEnvironmentVariableIsSet(name));
            EXPECT_EQ(qgetenv(name), c.during);
            EXPECT_EQ(seenByAChild(frames.childEnvironment()), c.inAChild);
        }
        EXPECT_TRUE(qEnvironmentVariableIsSet(name)) << "taken back while Qt's threads may read the environment";
        EXPECT_EQ(qgetenv(name), c.during);
    }

    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}

// With the room made, a whole frame goes into the socket in one write while the other end reads nothing yet (as the
// X server, busy, may not), where the default buffer takes a few hundred kilobytes of it before the writer has to
// wait. As much as the kernel allows: net.core.wmem_max caps the room.
TEST(UnsharedXcbFrames, AWholeFrameGoesIntoTheConnectionWithoutWaiting)
{
    QFile limit(QStringLiteral("/proc/sys/net/core/wmem_max"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const qint64 wmemMax = limit.readAll().trimmed().toLongLong();
    ASSERT_GT(wmemMax, 0);
    // A frame at 1440 × 900, or what the kernel allows.
    const qint64 frame = std::min<qint64>(1440 * 900 * 4, wmemMax);

    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    EXPECT_GE(UnsharedXcbFrames::makeRoomForFrames(ends[0], frame), frame);
    const QByteArray pixels(frame, '\x7f');
    qint64 written = 0;
    while (written < frame) {
        const ssize_t count = ::write(ends[0], pixels.constData() + written, static_cast<size_t>(frame - written));
        if (count <= 0)
            break;
        written += count;
    }
    EXPECT_EQ(written, frame) << "the writer would have waited for the reader";
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(UnsharedXcbFrames::makeRoomForFrames(-1, frame), 0);
}
