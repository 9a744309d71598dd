#pragma once

#include "platform/PrivateFile.h"

#include <QString>

#include <optional>

namespace forvale {

// Keeps a second copy of the application from opening the same data: an exclusive lock on ".instance.lock" in the
// data folder, which is what earlier versions lock, and on one beside the preferences, in the configuration folder,
// which stands whatever state the data folder is in. Each is taken when it can be opened; either one held by
// another process means another copy is running. They are held until the process ends (the system releases them
// then; there is no release call).
class SingleInstanceLock {
public:
    SingleInstanceLock() = delete;

    // True when this process may go on: it holds every lock it could open (or could open none at all). False when
    // one of them is held elsewhere, which counts as another copy running; this process then holds none.
    static bool acquire();

    // For a copy that holds the configuration folder's lock alone (its data folder could not be used at launch):
    // takes the data folder's lock now, before anything is written there. An error when a copy of an earlier
    // version, which locks the data folder alone, took it meanwhile; none otherwise (also when it still cannot be
    // opened, or in a process that never took a lock).
    [[nodiscard]] static std::optional<FileError> lockDataFolderLate();

    // The data folder's lock file's descriptor while that lock is held, else -1.
    static int fd();
    // Whether this process holds a lock at all: no other copy of this version runs.
    static bool isHeld();
    // Whether the process with this id holds one of the locks this process takes (as the system tells it of the
    // process's open files): the copy a refused launch may trust to reopen. False when it cannot be told (a process
    // of another user, no /proc).
    static bool isHeldBy(qint64 pid);

    // ".instance.lock" in the configuration folder, beside the preferences.
    static QString configLockPath();

private:
    static inline int s_fd = -1;
    static inline int s_configFd = -1;
};

} // namespace forvale
