#pragma once

#include <cstddef>

namespace forvale {

// Hands the memory the process has freed back to the system. The allocator keeps freed memory for later use, and
// a window that held tens of megabytes (the notes window over a long history) would otherwise leave the process
// that much larger for the rest of its life. Cheap, and a no-op where the allocator offers no such call.
void returnFreedMemoryToSystem();

// Asks for the whole 2 MiB pages inside a large buffer about to be written from end to end (a long history, the
// notes window's entries): a few page faults instead of one per 4 KiB, each costly on a virtual machine above all.
// The last page asked for may hold up to 2 MiB beyond what is written. A no-op where the system has no such pages.
void askForLargePages(void* start, std::size_t bytes);

// Gives back the whole pages of a buffer's room that holds nothing (a long history's list beyond its last session,
// whose last large page may hold up to 2 MiB of it), and keeps that room out of large pages from then on, so that
// it comes back a page at a time as it is written. Its contents are lost: only for room nothing has been put in.
void giveBackEmptyRoom(void* start, std::size_t bytes);

// Bytes in memory mapped for them alone, outside the allocator, given back to the system whole when they go. For a
// large buffer filled on a pooled thread: the allocator keeps what such a thread freed (even what another thread
// freed for it) for that thread, beyond what `returnFreedMemoryToSystem` can give back. Grows as it is appended to.
class MappedBytes {
public:
    MappedBytes() = default;
    ~MappedBytes();
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    // False when the system gave no room for them (nothing was appended).
    bool append(const void* bytes, std::size_t size);
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Memory mapped for an allocation alone and unmapped when it is freed, whatever thread frees it: for a large scratch
// array on a pooled thread (see `MappedBytes`). Throws `std::bad_alloc` when the system gives no room.
void* mapMemory(std::size_t bytes);
void unmapMemory(void* start, std::size_t bytes);

template <typename T> struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <typename U> MappedAllocator(const MappedAllocator<U>&) noexcept { }
    T* allocate(std::size_t count) { return static_cast<T*>(mapMemory(count * sizeof(T))); }
    void deallocate(T* start, std::size_t count) noexcept { unmapMemory(start, count * sizeof(T)); }
    template <typename U> bool operator==(const MappedAllocator<U>&) const noexcept { return true; }
};

} // namespace forvale
