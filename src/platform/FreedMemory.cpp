#include "platform/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace forvale {

void keepLargeAllocationsMapped()
{
#if defined(__GLIBC__)
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20); // NOLINT(concurrency-mt-unsafe): once at start, before any thread
#endif
}

void returnFreedMemoryToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void askForLargePages(void* start, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + large - 1) & ~(large - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large - 1);
    // The aligned address as a pointer into the block, not one made from a number.
    if (to > from)
        (void)::madvise(
            static_cast<char*>(start) + (from - reinterpret_cast<std::uintptr_t>(start)), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void giveBackEmptyRoom(void* start, std::size_t bytes)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    if (to <= from)
        return;
    char* const aligned = static_cast<char*>(start) + (from - reinterpret_cast<std::uintptr_t>(start));
#if defined(MADV_NOHUGEPAGE)
    // First, or the system would fill the room back into a large page (up to 511 empty pages of one) later on.
    (void)::madvise(aligned, to - from, MADV_NOHUGEPAGE);
#endif
    (void)::madvise(aligned, to - from, MADV_DONTNEED);
}

} // namespace forvale
