#pragma once

namespace forvale {

// Hands the memory the process has freed back to the system. The allocator keeps freed memory for later use, and
// a window that held tens of megabytes (the notes window over a long history) would otherwise leave the process
// that much larger for the rest of its life. Cheap, and a no-op where the allocator offers no such call.
void returnFreedMemoryToSystem();

} // namespace forvale
