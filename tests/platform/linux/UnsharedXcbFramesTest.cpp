#include "platform/linux/UnsharedXcbFrames.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <QFile>

#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace forvale;

// The switch holds only while the object lives, and a value the user set (even an empty one) is never touched.
TEST(UnsharedXcbFrames, SetsTheSwitchOnlyWhileItLivesAndLeavesTheUsersOwnValue)
{
    const char* name = UnsharedXcbFrames::variable;
    const std::optional<QByteArray> saved
        = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;

    struct Case {
        std::optional<QByteArray> before;
        QByteArray during;
    };
    for (const Case& c : { Case { std::nullopt, "1" }, Case { QByteArray("0"), "0" }, Case { QByteArray(), "" } }) {
        SCOPED_TRACE(c.before ? c.before->constData() : "unset");
        if (c.before)
            qputenv(name, *c.before);
        else
            qunsetenv(name);
        {
            const UnsharedXcbFrames frames;
            EXPECT_TRUE(qEnvironmentVariableIsSet(name));
            EXPECT_EQ(qgetenv(name), c.during);
        }
        EXPECT_EQ(qEnvironmentVariableIsSet(name), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(qgetenv(name), *c.before);
        }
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
