#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Start-up touches some 5 MB of fresh heap (the toolkit's start and the
// connection dialog), and where memory is virtualised in software each first
// touch of a page is a fault that costs the window's thread about 11 us (a
// fraction of that on bare hardware). A second thread maps the heap's pages in
// just above what is in use, so the window's thread finds them present.
//
// While it runs, the heap grows in steps of `growthStep` (only pages below the
// program break can be mapped in ahead); afterwards it grows as usual again.
// The contents of the heap are never written: pages are faulted in with
// MADV_POPULATE_WRITE, which leaves what is in them alone.
class HeapPrefault {
public:
    // Maps in at most `budget` bytes, for at most a second.
    explicit HeapPrefault(std::size_t budget = 6u << 20);
    ~HeapPrefault();
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

    // Stops mapping in and joins the thread; the heap grows as usual again.
    void Finish();

    static constexpr std::size_t growthStep = 4u << 20;

private:
    void Run(std::uintptr_t start, std::size_t budget);

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};
