#include "platform/FreedMemory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace forvale {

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
    if (to > from)
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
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
#if defined(MADV_NOHUGEPAGE)
    // First, or the system would fill the room back into a large page (up to 511 empty pages of one) later on.
    (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_NOHUGEPAGE);
#endif
    (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

MappedBytes::~MappedBytes()
{
    if (m_data)
        (void)::munmap(m_data, m_capacity);
}

bool MappedBytes::append(const void* bytes, std::size_t size)
{
    if (m_size + size > m_capacity) {
        // Doubling, in whole pages of at least 64 KiB.
        const std::size_t wanted = std::max<std::size_t>({ m_size + size, 2 * m_capacity, std::size_t(1) << 16 });
        const std::size_t capacity = (wanted + 4095) & ~std::size_t(4095);
        void* grown = m_data ? ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                             : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED)
            return false;
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    if (size > 0)
        std::memcpy(m_data + m_size, bytes, size);
    m_size += size;
    return true;
}

void* mapMemory(std::size_t bytes)
{
    void* start
        = ::mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    return start;
}

void unmapMemory(void* start, std::size_t bytes)
{
    if (start)
        (void)::munmap(start, std::max<std::size_t>(bytes, 1));
}

} // namespace forvale
