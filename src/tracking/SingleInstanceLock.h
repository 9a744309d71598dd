#pragma once

namespace forvale {

// Keeps a second copy of the application from opening the same data: an exclusive lock on ".instance.lock"
// in the data folder, held until the process ends (the system releases it then; there is no release call).
class SingleInstanceLock {
public:
    SingleInstanceLock() = delete;

    // True when this process may go on: it holds the lock, or the lock file could not be opened at all.
    // False when the lock cannot be taken, which counts as another copy running.
    static bool acquire();

    // The lock file's descriptor while the lock is held, else -1.
    static int fd();

private:
    static inline int s_fd = -1;
};

} // namespace forvale
