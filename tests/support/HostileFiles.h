#pragma once

#include <QByteArray>
#include <QString>

namespace forvale::test {

// What can stand where a data file belongs: left by a hostile environment, a confused user or a crash.
enum class Hostile {
    fifo,
    folder, // holding a file of its own, "inside"
    socket,
    device, // a link to /dev/zero: endless to read, swallows every write
    danglingLink, // a link to a file that does not exist
    linkToFile, // a link to `path + ".target"`, a regular file with the given contents
    empty, // a regular file of 0 bytes
};

inline constexpr Hostile everyHostileState[] = { Hostile::fifo, Hostile::folder, Hostile::socket, Hostile::device,
    Hostile::danglingLink, Hostile::linkToFile, Hostile::empty };

const char* nameOf(Hostile kind);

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
