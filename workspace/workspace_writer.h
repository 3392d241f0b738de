#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "workspace/tab_state.h"
#include "workspace/workspace_file.h"
#include "workspace/workspace_folder.h"

// Writes a workspace file on a thread of its own. The window's thread hands
// changes over (Hand never waits for the disk); changes handed while a write
// runs are merged and written together next. Destroying the writer writes
// what was handed and joins the thread.
class WorkspaceWriter {
public:
    // Writes to the held file. The files in `retire` (workspaces taken over
    // at start) are held until the first write has made it to the disk, then
    // deleted: their tabs are in this program's file by then.
    WorkspaceWriter(HeldWorkspace own, std::vector<HeldWorkspace> retire);
    ~WorkspaceWriter();
    WorkspaceWriter(const WorkspaceWriter&) = delete;
    WorkspaceWriter& operator=(const WorkspaceWriter&) = delete;

    void Hand(WorkspaceChange change);
    // Waits until everything handed so far is written (tests, benchmarks);
    // false when that took longer than the limit.
    bool WaitWritten(int milliseconds);
    const std::string& Path() const { return own.Path(); }
    // Why the last write failed; "" when it did not (any thread).
    std::string Failure() const;

private:
    void Run();

    HeldWorkspace own;
    std::vector<HeldWorkspace> retire;
    WorkspaceFile file;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::map<long long, TabState> pendingTabs;  // guarded by mutex
    std::vector<long long> pendingOrder;        // guarded by mutex
    bool pending = false;                       // guarded by mutex
    bool writing = false;                       // guarded by mutex
    bool quitting = false;                      // guarded by mutex
    std::string failure;                        // guarded by mutex
    std::thread thread;
};
