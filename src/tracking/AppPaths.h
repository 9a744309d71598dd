#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace forvale {

// A failed file operation: the errno and the description shown inside the tracker's storage error.
struct FileError {
    int code = 0;
    QString description; // "sessions.jsonl: No space left on device"

    static FileError fromErrno(int code, const QString& path);
    // Something other than a regular file (a folder, a pipe, a socket, a device) where a data file belongs.
    static FileError notRegularFile(const QString& path, bool isDirectory);
};

// The data folder, the names of the files in it, and the one protected write through which every stored
// file is replaced. Paths are absolute and resolved afresh at every call, so a folder deleted while the
// application runs comes back on the next access.
class AppPaths {
public:
    AppPaths() = delete;

    static inline const QString folderName = QStringLiteral("Forvale");
    static inline const QString oldFolderName = QStringLiteral("Ostrand");
    static inline const QString instanceLockName = QStringLiteral(".instance.lock");
    static inline const QString syncQueueName = QStringLiteral("sync-queue.json");

    // $XDG_DATA_HOME/Forvale (~/.local/share/Forvale by default); an old "Ostrand" folder beside it is moved
    // here by the first access that finds no data folder. Created (0700) when missing; never fails.
    static QString supportDir();
    static QString sessionsFile(); // "sessions.jsonl"
    static QString openSessionMarker(); // "open-session.json"
    static QString skillsFile(); // "skills.json"
    static QString autoRulesFile(); // "auto-rules.json"
    static QString corruptSessionsFile(); // "corrupt-sessions.jsonl": reserved, never written
    // "orphaned-session-<id>.json": an interrupted session kept for recovery under its own name until the user
    // keeps or discards it, apart from the running session's marker so that no later session can overwrite it.
    static QString orphanedSessionMarker(const QUuid& id);
    // Every file of the folder holding an interrupted session ("orphaned-session*.json", also the names earlier
    // versions used), by name.
    static QStringList orphanedSessionMarkers();
    // The five data files above, then every interrupted session's file (not the lock file, not "sync-queue.json").
    static QStringList allDataFiles();

    // Where a write to the data file at `path` lands: the path itself, or, for a symbolic link, the file it
    // leads to, so that a linked file stays one file. An error, naming the file, when a link leads nowhere or
    // something other than a regular file is there; such a thing is left alone.
    struct WriteTarget {
        QString path;
        bool exists = false;
        std::optional<FileError> error;
    };
    static WriteTarget resolveWriteTarget(const QString& path);

    // Replaces the target with exactly these bytes: a hidden temporary file beside it (0600), flushed to
    // disk, renamed over it, and the folder flushed too, so the new name survives a power loss. Missing
    // folders are created 0700; a symbolic link keeps pointing at the file it leads to, which is replaced.
    // Every failure removes the temporary file, and any failure before the rename leaves the target as it was.
    [[nodiscard]] static std::optional<FileError> writeProtected(const QByteArray& bytes, const QString& target);

    // Adds the bytes at the end of the file (opened with O_APPEND) and flushes them to disk. A missing file is
    // created whole by the protected write, so it never exists half made. On failure the file is cut back to
    // its length before the call, so a half-written line never stays.
    struct AppendResult {
        qint64 lengthBefore = -1; // the file's length before the append; -1 when it could not be opened
        std::optional<FileError> error;
    };
    [[nodiscard]] static AppendResult appendDurably(const QByteArray& bytes, const QString& path);

    // What a read of a data file found. Files are opened without blocking and read only when they are regular
    // files (or links to one): a pipe, socket, device or folder in their place is unreadable and left alone.
    struct FileRead {
        enum class Status { missing, unreadable, read };
        Status status = Status::missing;
        QByteArray bytes;
        std::optional<FileError> error; // why it is unreadable
    };
    static FileRead readDataFile(const QString& path);
    // The whole file, or nothing when it is missing or cannot be read.
    static std::optional<QByteArray> readWhole(const QString& path);

    // Removes the file, or the symbolic link itself, at the path; nothing there is no failure. Anything else (a
    // folder, a pipe, a device) is refused with an error naming it and left alone.
    [[nodiscard]] static std::optional<FileError> removeIfPresent(const QString& path);

    // Moves a file that could not be read out of the way, to "<name>.unreadable-<UTC time>" beside it (with "-2",
    // "-3", … when that name is taken), so the next write cannot replace it and the user can still recover it by
    // hand. The new name, or the failure; a file that is gone meanwhile needs no move (an empty name).
    struct SetAside {
        QString path;
        std::optional<FileError> error;
    };
    static SetAside setAsideUnreadable(const QString& path, const QDateTime& now);
    // Gives the file at `from` the name `to` in one step (replacing what is there) and flushes the folder. No byte is
    // written, so it works on a full disk; a failure leaves both names as they were.
    [[nodiscard]] static std::optional<FileError> rename(const QString& from, const QString& to);
    // Flushes a folder's entries to disk, so that a rename, creation or removal in it survives a power loss.
    [[nodiscard]] static std::optional<FileError> syncFolder(const QString& folder);

    // Temporary files of the protected write that a crash left in the data folder (".skills.json.<UUID>.tmp").
    // Only while the single-instance lock is held is every such file a leftover rather than a write in progress.
    static QStringList leftoverTemporaryFiles();
    // Removes them; the failures, each naming its file.
    static QList<FileError> removeLeftoverTemporaryFiles();

    // The start-up pass: folder 0700, existing data files 0600, "sync-queue.json" removed. Ignores failures.
    // Only a folder gets the folder's mode: whatever else stands at its path is left as it is.
    static void enforcePrivatePermissions();

    // None when the data folder is a folder (made when missing) in which a file can be created; else why not
    // ("Forvale: Not a directory"). Creates and removes a hidden empty file.
    [[nodiscard]] static std::optional<FileError> dataFolderProblem();

    // Every failure of the calls above is also logged as a warning in "forvale.tracking", naming the path and
    // the error and never the bytes.
};

} // namespace forvale
