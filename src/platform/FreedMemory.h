#pragma once

#include <cstddef>

namespace forvale {

// The allocation policy, set once at start before anything large is allocated: every block of 1 MiB or more gets
// memory mapped for it alone and unmapped when it is freed, whatever thread takes or frees it. By default glibc raises
// that threshold as large blocks are freed (up to 32 MiB) and keeps what a pooled thread freed in that thread's arena,
// so a window that made its lists off the UI thread (the notes window over a long history) left the process that much
// larger; measured against mapping such lists by hand, this also left less resident while the window was open.
void keepLargeAllocationsMapped();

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

} // namespace forvale
