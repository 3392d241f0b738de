#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <wx/event.h>

#include "history/history_entry.h"

// Records one run in the history, from any thread, without waiting: the
// entry is queued for the running HistoryRecorder and written on its thread.
// Dropped while no recorder runs (or the history file is unusable). Other
// code (statement runs, the grid's Apply) calls this.
void RecordHistory(HistoryEntry entry);

// Writes history entries on a thread of its own, so that a slow, locked or
// broken history file never delays a run. Made and destroyed on the window's
// thread; while it lives, RecordHistory hands entries to it. At most one at a
// time.
class HistoryRecorder {
public:
    // onProblem is called on the window's thread, once, when the file cannot
    // be opened or written; from then on entries are dropped. onWritten is
    // called on the window's thread after queued entries were written.
    HistoryRecorder(std::string path, std::function<void(const std::string&)> onProblem,
                    std::function<void()> onWritten = {});
    // Writes what is queued, then joins the thread.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    void Add(HistoryEntry entry);
    void SetLimit(long long entries);
    const std::string& Path() const { return path; }
    // Waits until everything queued so far is written or dropped (tests).
    bool WaitWritten(int milliseconds);

private:
    void WriterLoop();

    std::string path;
    std::function<void(const std::string&)> onProblem;
    std::function<void()> onWritten;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<HistoryEntry> queue;
    long long limit = 100000;
    bool writing = false;
    bool quitting = false;
    wxEvtHandler delivery;
    std::thread writer;
};
