#pragma once

#include "platform/PrivateFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace forvale {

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
    static QString keptNotesFile(); // "kept-notes.json": notes the log could not take yet (see KeptNotes)
    // "orphaned-session-<id>.json": an interrupted session kept for recovery under its own name until the user
    // keeps or discards it, apart from the running session's marker so that no later session can overwrite it.
    static QString orphanedSessionMarker(const QUuid& id);
    // Every file of the folder holding an interrupted session ("orphaned-session*.json", also the names earlier
    // versions used), by name.
    static QStringList orphanedSessionMarkers();
    // The five data files above, the kept notes' file, then every interrupted session's file (not the lock file, not
    // "sync-queue.json").
    static QStringList allDataFiles();

    // Where a write to the data file at `path` lands (see PrivateFile): a link is followed only to a regular file of
    // the user's own.
    using WriteTarget = PrivateFile::WriteTarget;
    static WriteTarget resolveWriteTarget(const QString& path);

    // Replaces the target with exactly these bytes: a hidden temporary file beside it (0600), flushed to
    // disk, renamed over it, and the folder flushed too, so the new name survives a power loss. Missing
    // folders are created 0700; a symbolic link keeps pointing at the file it leads to, which is replaced (by one
    // of its own mode) only when it is a regular file of the user's own. Every failure removes the temporary
    // file, and any failure before the rename leaves the target as it was.
    [[nodiscard]] static std::optional<FileError> writeProtected(const QByteArray& bytes, const QString& target);
    // The same with the content written in pieces (see PrivateFile), for a file too large to hold twice.
    [[nodiscard]] static std::optional<FileError> writeProtected(
        const PrivateFile::Filler& fill, const QString& target);

    // Adds the bytes at the end of the file (opened with O_APPEND; never through a link to another user's file) and
    // flushes them to disk. A missing file is created whole by the protected write, so it never exists half made.
    // On failure what the call put in the file is taken back, never a byte another program appended before, between or
    // after its writes: cut away while nobody else has the file open and it still ends where our bytes end, else
    // written over with line feeds, so a half-written line never stays and never joins another writer's line.
    struct AppendResult {
        qint64 lengthBefore = -1; // the file's length before the append; -1 when it could not be opened
        std::optional<FileError> error;
    };
    // With `overLineFeeds` (lines another program's appends may follow), a write a crash cuts off still ends its line.
    [[nodiscard]] static AppendResult appendDurably(
        const QByteArray& bytes, const QString& path, bool overLineFeeds = false);
    // The calls an append makes to put its bytes out, flush them and let go of the file, each as the system call of
    // that name; an empty one is the system's. For tests that make one fail, or write between them as another program.
    struct AppendCalls {
        std::function<ssize_t(int fd, const void* data, size_t size)> write;
        std::function<int(int fd)> fsync;
        std::function<int(int fd)> close;
    };
    [[nodiscard]] static AppendResult appendDurably(
        const QByteArray& bytes, const QString& path, bool overLineFeeds, const AppendCalls& calls);

    // What a read of a data file found. Files are opened without blocking and read only when they are regular
    // files (or links to one) of at most `PrivateFile::maxBytes`: a pipe, socket, device or folder in their place,
    // or a larger file, is unreadable and left alone. Not for the session log, which has no such limit.
    using FileRead = PrivateFile::Read;
    static FileRead readDataFile(const QString& path);
    // The whole file, or nothing when it is missing or cannot be read.
    static std::optional<QByteArray> readWhole(const QString& path);

    // Removes the file, or the symbolic link itself, at the path; nothing there is no failure. Anything else (a
    // folder, a pipe, a device) is refused with an error naming it and left alone.
    [[nodiscard]] static std::optional<FileError> removeIfPresent(const QString& path);

    // Moves a file that could not be read out of the way, to "<name>.unreadable-<UTC time>" beside it (with "-2",
    // "-3", … when that name is taken), so the next write cannot replace it and the user can still recover it by
    // hand. The new name, or the failure; a file that is gone meanwhile needs no move (an empty name).
    using SetAside = PrivateFile::SetAside;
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
    // The data files that could not be read and were set aside ("kept-notes.json.unreadable-20260302T101500Z", with
    // "-2", "-3", … after it): this user's own regular files by such names only.
    static QStringList setAsideFiles();
    // What erase takes beside the data files: every other file Forvale made in the folder, held or not, set aside or
    // not (the leftover temporary files, the files set aside, the log's hidden copies of its own, see LogCarryOver),
    // and nothing of anyone else's. Only once the queued work is drained and held copies let go. The failures, each
    // naming its file.
    static QList<FileError> removeFilesMadeBeside();

    // The start-up pass: folder 0700, existing data files 0600, "sync-queue.json" removed. Ignores failures.
    // Only a folder gets the folder's mode: whatever else stands at its path is left as it is.
    static void enforcePrivatePermissions();

    // None when the file at the path is missing or can be read; else why it cannot, in the words a write there
    // would meet: something other than a regular file stands there (a folder, a pipe, a socket, a device), or it may
    // not be opened ("sessions.jsonl: Permission denied"). Opened without blocking and closed at once.
    [[nodiscard]] static std::optional<FileError> readProblem(const QString& path);

    // None when the data folder is a folder (made when missing) in which a file can be created; else why not
    // ("Forvale: Not a directory"). Creates and removes a hidden empty file.
    [[nodiscard]] static std::optional<FileError> dataFolderProblem();

    // Every failure of the calls above is also logged as a warning in "forvale.tracking", naming the path and
    // the error and never the bytes.
};

} // namespace forvale
