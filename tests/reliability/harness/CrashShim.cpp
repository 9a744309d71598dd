// Preloaded into the crash harness's child (LD_PRELOAD). It watches the calls that change files in one folder
// (FORVALE_SHIM_DIR): opening a file for writing, writes, syncs, truncations, renames, removals, new folders and
// mode changes. Each is numbered in the order the process makes them and, with FORVALE_SHIM_TRACE, written to a
// trace as "<number> <thread> <call> <path> [<second path>]". With FORVALE_SHIM_KILL_AT=k the process is killed
// with SIGKILL at the k-th call, before it runs; a write killed there first writes half its bytes, as a power
// loss in the middle of a write would leave them. Calls elsewhere pass through untouched.
#undef _FORTIFY_SOURCE // the fortified headers define open() inline, which would hide ours

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int maxTrackedFd = 4096;
constexpr size_t maxPath = 1024;

// Plain arrays, so that calls made before any constructor of ours has run find them ready.
char g_folder[maxPath];
size_t g_folderLength = 0;
char g_paths[maxTrackedFd][maxPath]; // the watched path each open descriptor stands for; empty when not watched
int g_traceFd = -1;
long g_killAt = 0;
long g_count = 0;
std::once_flag g_setUp;
std::recursive_mutex g_lock;

// Writes "<first>" or "<first>/<second>" into a path buffer; an empty path when it does not fit.
void makePath(char* out, const char* first, const char* second = nullptr)
{
    const int length
        = second ? std::snprintf(out, maxPath, "%s/%s", first, second) : std::snprintf(out, maxPath, "%s", first);
    if (length < 0 || static_cast<size_t>(length) >= maxPath)
        out[0] = '\0';
}

template <typename Fn> Fn real(const char* name)
{
    void* symbol = ::dlsym(RTLD_NEXT, name);
    Fn fn;
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

#define REAL(name) static const auto real_##name = real<decltype(&::name)>(#name)

void setUp()
{
    std::call_once(g_setUp, [] {
        if (const char* folder = std::getenv("FORVALE_SHIM_DIR")) {
            makePath(g_folder, folder);
            g_folderLength = std::strlen(g_folder);
        }
        if (const char* killAt = std::getenv("FORVALE_SHIM_KILL_AT"))
            g_killAt = std::strtol(killAt, nullptr, 10);
        if (const char* trace = std::getenv("FORVALE_SHIM_TRACE")) {
            REAL(open);
            g_traceFd = real_open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        }
    });
}

// An absolute path made from a folder descriptor (or the working folder) and a name.
void absolutePath(int dirfd, const char* name, char* out)
{
    if (!name) {
        out[0] = '\0';
        return;
    }
    if (name[0] == '/') {
        makePath(out, name);
        return;
    }
    char base[maxPath] = "";
    if (dirfd == AT_FDCWD) {
        if (!::getcwd(base, sizeof base))
            base[0] = '\0';
    } else if (dirfd >= 0 && dirfd < maxTrackedFd) {
        makePath(base, g_paths[dirfd]);
    }
    makePath(out, base, name);
}

bool watched(const char* path)
{
    setUp();
    if (g_folderLength == 0 || !path)
        return false;
    return std::strncmp(path, g_folder, g_folderLength) == 0
        && (path[g_folderLength] == '\0' || path[g_folderLength] == '/');
}

bool watchedFd(int fd)
{
    setUp();
    return fd >= 0 && fd < maxTrackedFd && g_paths[fd][0] != '\0';
}

[[noreturn]] void die()
{
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Numbers the call, traces it, and tells whether this is the call to be killed at.
bool count(const char* call, const char* path, const char* second = nullptr)
{
    std::lock_guard guard(g_lock);
    const long number = ++g_count;
    if (g_traceFd >= 0) {
        char line[3 * maxPath];
        const int length = std::snprintf(line, sizeof line, "%ld %ld %s %s%s%s\n", number,
            static_cast<long>(::syscall(SYS_gettid)), call, path, second ? " " : "", second ? second : "");
        REAL(write);
        if (length > 0)
            (void)real_write(g_traceFd, line, std::min(static_cast<size_t>(length), sizeof line - 1));
    }
    return g_killAt > 0 && number == g_killAt;
}

void countOrDie(const char* call, const char* path, const char* second = nullptr)
{
    if (count(call, path, second))
        die();
}

void track(int fd, const char* path)
{
    if (fd >= 0 && fd < maxTrackedFd) {
        std::lock_guard guard(g_lock);
        makePath(g_paths[fd], path);
    }
}

int openWatched(int dirfd, const char* name, int flags, mode_t mode, bool at)
{
    char path[maxPath];
    absolutePath(dirfd, name, path);
    const bool isWatched = watched(path);
    if (isWatched && (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0)
        countOrDie("open", path);
    REAL(openat);
    REAL(open);
    const int fd = at ? real_openat(dirfd, name, flags, mode) : real_open(name, flags, mode);
    if (isWatched)
        track(fd, path);
    return fd;
}

mode_t modeFrom(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

} // namespace

extern "C" {

int open(const char* name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeFrom(flags, arguments);
    va_end(arguments);
    return openWatched(AT_FDCWD, name, flags, mode, false);
}

int open64(const char* name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeFrom(flags, arguments);
    va_end(arguments);
    return openWatched(AT_FDCWD, name, flags, mode, false);
}

int openat(int dirfd, const char* name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeFrom(flags, arguments);
    va_end(arguments);
    return openWatched(dirfd, name, flags, mode, true);
}

int openat64(int dirfd, const char* name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeFrom(flags, arguments);
    va_end(arguments);
    return openWatched(dirfd, name, flags, mode, true);
}

int creat(const char* name, mode_t mode)
{
    return openWatched(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC, mode, false);
}

int close(int fd)
{
    REAL(close);
    if (watchedFd(fd)) {
        std::lock_guard guard(g_lock);
        g_paths[fd][0] = '\0';
    }
    return real_close(fd);
}

ssize_t write(int fd, const void* bytes, size_t length)
{
    REAL(write);
    if (watchedFd(fd) && count("write", g_paths[fd])) {
        if (length > 1)
            (void)real_write(fd, bytes, length / 2);
        die();
    }
    return real_write(fd, bytes, length);
}

ssize_t pwrite(int fd, const void* bytes, size_t length, off_t offset)
{
    REAL(pwrite);
    if (watchedFd(fd) && count("write", g_paths[fd])) {
        if (length > 1)
            (void)real_pwrite(fd, bytes, length / 2, offset);
        die();
    }
    return real_pwrite(fd, bytes, length, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t length, off64_t offset)
{
    REAL(pwrite64);
    if (watchedFd(fd) && count("write", g_paths[fd])) {
        if (length > 1)
            (void)real_pwrite64(fd, bytes, length / 2, offset);
        die();
    }
    return real_pwrite64(fd, bytes, length, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count_)
{
    REAL(writev);
    if (watchedFd(fd))
        countOrDie("write", g_paths[fd]);
    return real_writev(fd, pieces, count_);
}

int fsync(int fd)
{
    REAL(fsync);
    if (watchedFd(fd))
        countOrDie("fsync", g_paths[fd]);
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    if (watchedFd(fd))
        countOrDie("fsync", g_paths[fd]);
    return real_fdatasync(fd);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    if (watchedFd(fd))
        countOrDie("truncate", g_paths[fd]);
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    if (watchedFd(fd))
        countOrDie("truncate", g_paths[fd]);
    return real_ftruncate64(fd, length);
}

int truncate(const char* name, off_t length)
{
    REAL(truncate);
    char path[maxPath];
    absolutePath(AT_FDCWD, name, path);
    if (watched(path))
        countOrDie("truncate", path);
    return real_truncate(name, length);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    char fromPath[maxPath];
    char toPath[maxPath];
    absolutePath(AT_FDCWD, from, fromPath);
    absolutePath(AT_FDCWD, to, toPath);
    if (watched(fromPath) || watched(toPath))
        countOrDie("rename", fromPath, toPath);
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    char fromPath[maxPath];
    char toPath[maxPath];
    absolutePath(fromDir, from, fromPath);
    absolutePath(toDir, to, toPath);
    if (watched(fromPath) || watched(toPath))
        countOrDie("rename", fromPath, toPath);
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    REAL(renameat2);
    char fromPath[maxPath];
    char toPath[maxPath];
    absolutePath(fromDir, from, fromPath);
    absolutePath(toDir, to, toPath);
    if (watched(fromPath) || watched(toPath))
        countOrDie("rename", fromPath, toPath);
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int unlink(const char* name)
{
    REAL(unlink);
    char path[maxPath];
    absolutePath(AT_FDCWD, name, path);
    if (watched(path))
        countOrDie("unlink", path);
    return real_unlink(name);
}

int unlinkat(int dirfd, const char* name, int flags)
{
    REAL(unlinkat);
    char path[maxPath];
    absolutePath(dirfd, name, path);
    if (watched(path))
        countOrDie("unlink", path);
    return real_unlinkat(dirfd, name, flags);
}

int mkdir(const char* name, mode_t mode)
{
    REAL(mkdir);
    char path[maxPath];
    absolutePath(AT_FDCWD, name, path);
    // Only a folder that is made: the data folder's path is asked for (with a mkdir) at every access.
    struct stat info { };
    if (watched(path) && ::lstat(path, &info) != 0)
        countOrDie("mkdir", path);
    return real_mkdir(name, mode);
}

int chmod(const char* name, mode_t mode)
{
    REAL(chmod);
    char path[maxPath];
    absolutePath(AT_FDCWD, name, path);
    if (watched(path))
        countOrDie("chmod", path);
    return real_chmod(name, mode);
}

int fchmod(int fd, mode_t mode)
{
    REAL(fchmod);
    if (watchedFd(fd))
        countOrDie("chmod", g_paths[fd]);
    return real_fchmod(fd, mode);
}

} // extern "C"
