#include "platform/FreedMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace forvale;

// gcc names a sanitizer's build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FORVALE_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FORVALE_SANITIZED_BUILD 1
#endif
#endif

namespace {

// The process's resident anonymous memory, in kB, as the kernel counts it.
qint64 residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

TEST(FreedMemory, MemoryFreedUnderALiveBlockGoesBackToTheSystem)
{
    if (residentAnonymousKb() < 0)
        GTEST_SKIP() << "no /proc/self/status here";
#if defined(FORVALE_SANITIZED_BUILD)
    GTEST_SKIP() << "a sanitizer's allocator stands in for the C library's and keeps freed memory itself";
#endif
    // Many small blocks, as a window's model and cards are, with a few kept among them: what is freed lies in
    // holes between live blocks, which the allocator keeps unless told otherwise.
    constexpr size_t blockSize = 96;
    constexpr size_t count = 700'000; // 64 MiB
    std::vector<std::unique_ptr<char[]>> blocks(count);
    for (auto& block : blocks) {
        block = std::make_unique<char[]>(blockSize);
        std::memset(block.get(), 1, blockSize);
    }
    std::vector<std::unique_ptr<char[]>> kept;
    for (size_t i = 0; i < count; i += 128)
        kept.push_back(std::move(blocks[i]));
    blocks.clear();
    const qint64 freed = residentAnonymousKb();
    returnFreedMemoryToSystem();
    const qint64 returned = residentAnonymousKb();
    EXPECT_GT(freed - returned, 32 * 1024) << freed << " kB before, " << returned << " kB after";
}
