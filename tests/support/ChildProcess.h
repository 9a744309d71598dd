#pragma once

#include <functional>

namespace forvale::test {

// The user and group that unprivileged children run as.
inline constexpr unsigned unprivilegedId = 65534;

// Runs `body` in a forked child and returns its exit code (-1 when it did not exit normally). The child
// leaves with _exit, so nothing of the test process (listeners, destructors) runs twice.
int runInChild(const std::function<int()>& body);

// Like runInChild, but when the tests run as root the child first drops to user and group 65534, so that
// folder permissions apply to it. The test home is opened for it to reach (search permission only).
int runUnprivileged(const std::function<int()>& body);

bool isRoot();

} // namespace forvale::test
