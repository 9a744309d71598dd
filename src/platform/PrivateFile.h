#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace forvale {

// A failed file operation: the errno and the description shown inside the tracker's storage error.
struct FileError {
    // What went wrong where that is known and is neither the disk nor a permission, so the user can be told what to
    // do about it instead.
    enum class Cause {
        other, // the disk, a permission, or what the errno says
        notRegularFile, // a folder, pipe, socket or device where a file belongs
        linkToOthersFile,
        linkOutOfItsFolder,
        othersFile, // reached by its own name or a hard link, and owned by another user
        folderIsAFile, // the data folder's place is taken by something that is no folder
        inUseByAnotherCopy,
        sharedId, // a change by id for an id on more than one line of the log
    };

    int code = 0;
    QString description; // "sessions.jsonl: No space left on device"
    Cause cause = Cause::other;

    bool operator==(const FileError&) const = default;

    static FileError fromErrno(int code, const QString& path);
    // Something other than a regular file (a folder, a pipe, a socket, a device) where a data file belongs.
    static FileError notRegularFile(const QString& path, bool isDirectory);
    // A symbolic link to a file of another user: never written through.
    static FileError linkToOthersFile(const QString& path);
    // A symbolic link out of the folder it stands in, met by a process running as root: never written through.
    static FileError linkOutOfItsFolder(const QString& path);
    // A file of another user, however reached (a hard link, a process running as root): never written or changed.
    static FileError othersFile(const QString& path);
    // The file's name, as the description starts with it.
    QString fileName() const;
};

// The rules for every file the application keeps for itself, the data files and the preferences alike. None of
// these calls logs: their callers warn once, in their own category.
namespace PrivateFile {

// The most any stored file but the session log may hold; a larger one is not read.
inline constexpr qint64 maxBytes = 256 * 1024;

// What a read found. Files are opened without blocking and read only when they are regular files (or links to
// one) of at most the given size: a pipe, socket, device or folder in their place, or an oversized file, is
// unreadable and left alone.
struct Read {
    enum class Status { missing, unreadable, read };
    Status status = Status::missing;
    QByteArray bytes;
    std::optional<FileError> error; // why it is unreadable
    // Unreadable for what stands there (not a regular file, or too large) rather than for a failed read: reading
    // again finds the same, so it belongs aside.
    bool misplaced = false;
};
Read read(const QString& path, qint64 limit = maxBytes);

// Where a write to the file at `path` lands: the path itself, or, for a symbolic link, the file it leads to, so
// that a linked file stays one file. An error, naming the file, when a link leads nowhere, to a file of another
// user, or, for a process running as root (whose own files are every file of the system), out of the folder the
// link stands in; or when something other than a regular file is there. Such a thing is left alone.
struct WriteTarget {
    QString path;
    bool exists = false;
    std::optional<FileError> error;
    // The permission bits the new file takes: 0600, or through a link those of the file it replaces.
    mode_t mode = 0600;
};
WriteTarget resolveWriteTarget(const QString& path);

// Replaces the target with exactly these bytes: a hidden temporary file beside it (0600), flushed to disk, renamed
// over it, and the folder flushed too, so the new name survives a power loss. Missing folders are created 0700; a
// symbolic link keeps pointing at the file it leads to, which is replaced by one of the same mode. Every failure
// removes the temporary file, and any failure before the rename leaves the target as it was.
std::optional<FileError> writeProtected(const QByteArray& bytes, const QString& target);

// The same with the content written in pieces by `fill` into the temporary file (already of the right mode), so a
// large file never has to be held in memory. `fill` may also decide that nothing is to be written: the temporary
// file goes and the target stays as it was, as after its error.
struct Filled {
    bool write = true;
    std::optional<FileError> error;
};
using Filler = std::function<Filled(int fd)>;
std::optional<FileError> writeProtected(const Filler& fill, const QString& target);

// Moves what stands at the path to "<name>.unreadable-<UTC time>" beside it (with "-2", "-3", … when that name is
// taken), so the next write cannot replace it. The new name, or the failure; nothing there needs no move (an empty
// name).
struct SetAside {
    QString path;
    std::optional<FileError> error;
};
SetAside setAside(const QString& path, const QDateTime& now);

// Writes all the bytes to the descriptor, going on after an interruption; false with errno set on a failure.
bool writeAll(int fd, const QByteArray& bytes);
// Creates the folder and any missing parents, each new one with the given mode.
std::optional<FileError> makeFolders(const QString& folder, mode_t mode);
// Flushes a folder's entries to disk, so that a rename, creation or removal in it survives a power loss.
std::optional<FileError> flushFolder(const QString& folder);

} // namespace PrivateFile

} // namespace forvale
