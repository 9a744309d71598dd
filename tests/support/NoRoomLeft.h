#pragma once

#include <csignal>

#include <sys/resource.h>

namespace forvale::test {

// A full disk, as far as a writer can tell: no write of a byte succeeds while it lives, for every thread of the
// process, and a write past the limit fails with EFBIG ("File too large") instead of a signal. Given room for files of
// up to `room` bytes, an append to a small file goes through while a copy of it with anything more does not: a disk
// nearly full.
class NoRoomLeft {
public:
    explicit NoRoomLeft(rlim_t room = 0)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = room;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~NoRoomLeft()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    NoRoomLeft(const NoRoomLeft&) = delete;
    NoRoomLeft& operator=(const NoRoomLeft&) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace forvale::test
