#include "app/heap_prefault.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

// The C library's own padding of each heap growth.
constexpr int usualGrowthPad = 128 * 1024;
// Pages mapped in per call: short enough that the window's thread, should it
// need the process's memory map meanwhile (loading a library, say), never
// waits long for it.
constexpr std::uintptr_t stepBytes = 64 * 1024;

std::uintptr_t ProgramBreak()
{
    return static_cast<std::uintptr_t>(syscall(SYS_brk, 0));
}

}  // namespace

HeapPrefault::HeapPrefault(std::size_t budget)
{
    mallopt(M_TOP_PAD, static_cast<int>(growthStep));
    // Read here, not on the thread: the heap may grow before it starts.
    const std::uintptr_t start = ProgramBreak();
    thread = std::thread([this, start, budget] { Run(start, budget); });
}

HeapPrefault::~HeapPrefault()
{
    Finish();
}

void HeapPrefault::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void HeapPrefault::Run(std::uintptr_t start, std::size_t budget)
{
    const std::uintptr_t pageMask = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Pages below the break at the start are in use or about to be.
    std::uintptr_t mapped = (start + pageMask) & ~pageMask;
    std::size_t done = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop && done < budget && std::chrono::steady_clock::now() < deadline) {
        const std::uintptr_t end = ProgramBreak() & ~pageMask;
        if (end <= mapped) {
            // Caught up: look again for growth in a millisecond (the heap grows
            // 4 MB at a time, which takes the window's thread far longer to use).
            wake.wait_for(lock, std::chrono::milliseconds(1));
            continue;
        }
        lock.unlock();
        const std::uintptr_t next = std::min(end, mapped + stepBytes);
        // Without the call (kernels before 5.14) there is nothing to do.
        const bool ok = madvise(reinterpret_cast<void*>(mapped), next - mapped, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        if (!ok)
            break;
        done += next - mapped;
        mapped = next;
    }
    lock.unlock();
    mallopt(M_TOP_PAD, usualGrowthPad);
}
