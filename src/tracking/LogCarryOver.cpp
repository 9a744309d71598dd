#include "tracking/LogCarryOver.h"

#include "tracking/LogRewrite.h"

#include <sys/stat.h>
#include <unistd.h>

namespace forvale {

LogCarryOver::~LogCarryOver()
{
    for (const Held& held : m_held)
        ::close(held.fd);
}

void LogCarryOver::hold(int fd, qint64 from)
{
    if (fd >= 0)
        m_held.push_back({ fd, from });
}

LogCarryOver::Outcome LogCarryOver::carry(const QString& file, bool atQuit)
{
    Outcome outcome;
    for (auto held = m_held.begin(); held != m_held.end();) {
        // Asked before the bytes are read: a writer gone by then has written its last byte already.
        const bool isWritten = !atQuit && LogRewrite::isOpenForWriting(held->fd);
        const LogRewrite::Carried carried = LogRewrite::carryLines(held->fd, held->from, file, !isWritten);
        outcome.bytes += carried.bytes;
        if (carried.error && !outcome.error)
            outcome.error = carried.error;
        struct stat info { };
        const bool isDone = !carried.error && !isWritten && ::fstat(held->fd, &info) == 0 && info.st_size <= held->from;
        if (isDone || atQuit) {
            ::close(held->fd);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    return outcome;
}

} // namespace forvale
