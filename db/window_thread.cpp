/*
 * Keeps one process-wide atomic thread id and aborts the program when a checked call runs on the
 * thread it names; while no thread is marked, every check passes.
 */
#include "db/window_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A default-constructed id names no thread.
std::atomic<std::thread::id> windowThread{std::thread::id()};

}  // namespace

void MarkWindowThread()
{
    windowThread = std::this_thread::get_id();
}

void UnmarkWindowThread()
{
    windowThread = std::thread::id();
}

bool OnWindowThread()
{
    // Relaxed order is enough: only the id itself is compared, and no other data is published
    // through it.
    return windowThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CheckNotWindowThread(const char* call)
{
    if (!OnWindowThread())
        return;
    std::fprintf(stderr, "the window's thread called the client library: %s\n", call);
    std::fflush(stderr);
    std::abort();
}
