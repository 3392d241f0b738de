/*
 * Passes entries from any thread to one writer thread through a queue guarded by mutex. The writer
 * opens the store itself, takes the whole queue as a batch and writes it with the lock released,
 * so Add does not wait for the disk. Results go back to the window's thread through delivery.
 */
#include "history/history_recorder.h"

#include <chrono>

#include "history/history_store.h"

namespace {

std::mutex currentMutex;
HistoryRecorder* current = nullptr;

}  // namespace

void RecordHistory(HistoryEntry entry)
{
    // The lock is held during Add as well, so the recorder cannot be destroyed between the check
    // and the call.
    std::lock_guard<std::mutex> lock(currentMutex);
    if (current)
        current->Add(std::move(entry));
}

HistoryRecorder::HistoryRecorder(std::string path, std::function<void(const std::string&)> onProblem,
                                 std::function<void()> onWritten)
    : path(std::move(path)), onProblem(std::move(onProblem)), onWritten(std::move(onWritten))
{
    writer = std::thread([this] { WriterLoop(); });
    std::lock_guard<std::mutex> lock(currentMutex);
    current = this;
}

HistoryRecorder::~HistoryRecorder()
{
    {
        // Unregistering comes first, so RecordHistory adds nothing more while the writer empties
        // the queue and ends.
        std::lock_guard<std::mutex> lock(currentMutex);
        if (current == this)
            current = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    changed.notify_all();
    writer.join();
}

void HistoryRecorder::Add(HistoryEntry entry)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(entry));
    }
    changed.notify_all();
}

void HistoryRecorder::SetLimit(long long entries)
{
    std::lock_guard<std::mutex> lock(mutex);
    limit = entries;
}

bool HistoryRecorder::WaitWritten(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return queue.empty() && !writing; });
}

void HistoryRecorder::WriterLoop()
{
    HistoryStore store;
    bool usable = true;
    auto report = [this](const std::string& problem) {
        if (onProblem)
            delivery.CallAfter([this, problem] { onProblem(problem); });
    };
    {
        std::string whyNot;
        if (!MakeHistoryFolder(path, &whyNot)) {
            usable = false;
            report(whyNot);
        } else if (!store.Open(path)) {
            usable = false;
            report(store.Error());
        }
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return quitting || !queue.empty(); });
        if (queue.empty() && quitting)
            break;
        std::deque<HistoryEntry> batch;
        batch.swap(queue);
        writing = true;
        const long long entries = limit;
        lock.unlock();
        // After a failure batches are still taken and dropped, so the queue does not grow and
        // WaitWritten still ends.
        if (usable) {
            store.SetLimit(entries);
            for (const HistoryEntry& entry : batch) {
                if (!store.Add(entry)) {
                    usable = false;
                    report(store.Error());
                    break;
                }
            }
            if (onWritten)
                delivery.CallAfter([this] { onWritten(); });
        }
        lock.lock();
        writing = false;
        // Wakes WaitWritten, which shares this condition variable with the writer.
        changed.notify_all();
    }
}
