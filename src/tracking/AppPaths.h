#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace forvale {

// A failed file operation: the errno and the description shown inside the tracker's storage error.
struct FileError {
    int code = 0;
    QString description; // "sessions.jsonl: No space left on device"

    static FileError fromErrno(int code, const QString& path);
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
    // "orphaned-session.json": an interrupted session on offer for recovery, kept apart from the running
    // session's marker so that starting a new session cannot overwrite it.
    static QString orphanedSessionMarker();
    // "orphaned-session-next.json": a second interrupted session, found while the first was still on offer. It
    // waits here, away from the running session's marker, until the first is settled.
    static QString nextOrphanedSessionMarker();
    // The seven data files above, in that order (not the lock file, not "sync-queue.json").
    static QStringList allDataFiles();

    // Replaces the target with exactly these bytes: a hidden temporary file beside it (0600), flushed to
    // disk, then renamed over it. Missing folders are created 0700. Every failure removes the temporary
    // file, and any failure before the rename leaves the target as it was.
    [[nodiscard]] static std::optional<FileError> writeProtected(const QByteArray& bytes, const QString& target);

    // Adds the bytes at the end of the file (opened with O_APPEND, created 0600) and flushes them to disk.
    // On failure the file is cut back to its length before the call, so a half-written line never stays.
    struct AppendResult {
        qint64 lengthBefore = -1; // the file's length before the append; -1 when it could not be opened
        std::optional<FileError> error;
    };
    [[nodiscard]] static AppendResult appendDurably(const QByteArray& bytes, const QString& path);

    // The whole file, or nothing when it is missing or cannot be read.
    static std::optional<QByteArray> readWhole(const QString& path);

    // Removes whatever is at the path (a folder with its contents); nothing there is no failure.
    [[nodiscard]] static std::optional<FileError> removeIfPresent(const QString& path);

    // Moves a file that could not be read out of the way, to "<name>.unreadable-<UTC time>" beside it (with "-2",
    // "-3", … when that name is taken), so the next write cannot replace it and the user can still recover it by
    // hand. The new name, or the failure; a file that is gone meanwhile needs no move (an empty name).
    struct SetAside {
        QString path;
        std::optional<FileError> error;
    };
    static SetAside setAsideUnreadable(const QString& path, const QDateTime& now);

    // The start-up pass: folder 0700, existing data files 0600, "sync-queue.json" removed. Ignores failures.
    // Only a folder gets the folder's mode: whatever else stands at its path is left as it is.
    static void enforcePrivatePermissions();

    // None when the data folder is a folder (made when missing) in which a file can be created; else why not
    // ("Forvale: Not a directory"). Creates and removes a hidden empty file.
    [[nodiscard]] static std::optional<FileError> dataFolderProblem();
};

} // namespace forvale
