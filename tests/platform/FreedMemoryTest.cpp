#include "platform/FreedMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

TEST(FreedMemory, EmptyRoomGoesBackPageByPageAndWhatIsWrittenStays)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(pageSize, 0);
    const auto page = static_cast<size_t>(pageSize);
    // Four pages at a page's start, all written; the room begins mid-way through the second.
    constexpr size_t pages = 4;
    void* mapped = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(mapped);
    std::memset(bytes, 7, pages * page);
    const size_t used = page + page / 2;

    giveBackEmptyRoom(bytes + used, pages * page - used);

    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(mapped, pages * page, resident.data()), 0);
    // The page the room starts in holds written bytes: it stays, whole; the pages wholly in the room go.
    EXPECT_TRUE(resident[0] & 1);
    EXPECT_TRUE(resident[1] & 1);
    EXPECT_FALSE(resident[2] & 1);
    EXPECT_FALSE(resident[3] & 1);
    EXPECT_EQ(std::count(bytes, bytes + used, 7), static_cast<std::ptrdiff_t>(used));
    EXPECT_EQ(bytes[page + page / 2], 7);
    // Room given back reads as fresh and takes writes again.
    EXPECT_EQ(bytes[2 * page], 0);
    bytes[3 * page] = 1;
    EXPECT_EQ(bytes[3 * page], 1);
    ::munmap(mapped, pages * page);
}
