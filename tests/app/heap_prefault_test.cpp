// The start-up helper that maps heap pages in ahead of the window's thread.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/heap_prefault.h"

namespace {

std::uintptr_t ProgramBreak()
{
    return static_cast<std::uintptr_t>(syscall(SYS_brk, 0));
}

// How many pages of [begin, end) are resident.
size_t ResidentPages(std::uintptr_t begin, std::uintptr_t end)
{
    const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> present((end - begin) / pageSize);
    if (present.empty() || mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0)
        return 0;
    size_t count = 0;
    for (unsigned char page : present)
        count += page & 1;
    return count;
}

TEST(HeapPrefaultTest, GrownHeapIsMappedInAndWhatItHoldsIsLeftAlone)
{
    const std::uintptr_t pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    HeapPrefault prefault;

    // Small blocks, each filled with its own byte, until the heap has grown.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    const size_t blockSize = 1000;
    const std::uintptr_t breakBefore = ProgramBreak();
    while (ProgramBreak() == breakBefore && blocks.size() < 100000) {
        blocks.emplace_back(new unsigned char[blockSize]);
        std::memset(blocks.back().get(), static_cast<int>(blocks.size() & 0xff), blockSize);
    }
    const std::uintptr_t grownBreak = ProgramBreak();
    ASSERT_GT(grownBreak, breakBefore) << "the heap did not grow";
    ASSERT_GE(grownBreak - breakBefore, HeapPrefault::growthStep) << "the heap grew in the usual small step";

    // Above the newest block nothing has touched the heap; the helper maps it in.
    const std::uintptr_t lastEnd = reinterpret_cast<std::uintptr_t>(blocks.back().get()) + blockSize;
    const std::uintptr_t untouched = (lastEnd + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = grownBreak / pageSize * pageSize;
    ASSERT_LT(untouched, end);
    const size_t pages = (end - untouched) / pageSize;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ResidentPages(untouched, end) < pages && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ResidentPages(untouched, end), pages);

    // Every block still holds its own byte.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const unsigned char expected = static_cast<unsigned char>((i + 1) & 0xff);
        const unsigned char* block = blocks[i].get();
        for (size_t b = 0; b < blockSize; ++b)
            ASSERT_EQ(block[b], expected) << "block " << i << " byte " << b;
    }
    prefault.Finish();
}

}  // namespace
