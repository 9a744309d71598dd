#pragma once

#include <QByteArray>
#include <QString>

namespace forvale::test {

// What can stand where a data file belongs: left by a hostile environment, a confused user or a crash.
enum class Hostile {
    fifo,
    folder, // holding a file of its own, "inside"
    socket,
    // A link to a character device like /dev/zero (endless to read, swallows every write), made for the test in its
    // own folder: a device of the machine's is never put within reach of the code under test. Only root can make one.
    device,
    danglingLink, // a link to a file that does not exist
    linkToFile, // a link to `path + ".target"`, a regular file with the given contents
    linkToOthersFile, // the same, the file (0644) belonging to another user; only root can make one
    empty, // a regular file of 0 bytes
};

inline constexpr Hostile everyHostileState[] = { Hostile::fifo, Hostile::folder, Hostile::socket, Hostile::device,
    Hostile::danglingLink, Hostile::linkToFile, Hostile::linkToOthersFile, Hostile::empty };

const char* nameOf(Hostile kind);

// Whether this process can make the thing; when it cannot, says so on standard output once, so a test that leaves
// the case out is seen to.
bool canMake(Hostile kind);

// Puts the thing at `path`, where nothing may be yet; false when it could not be made.
bool makeHostile(Hostile kind, const QString& path, const QByteArray& contents = {});

// What is at the path, without following a link: "fifo", "folder", "socket", "device", "link", "file" or "missing".
QString kindAt(const QString& path);

// Whether the thing made by makeHostile is still there as it was made (a link still leading where it did, a
// folder still holding its file).
bool isUntouched(Hostile kind, const QString& path);

// Ends the test process with a message instead of letting it hang when the code under test blocks for good (a pipe
// opened for reading waits for a writer). Never fires in a passing test.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 30);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace forvale::test
