#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "results/result_grid_table.h"
#include "results/row_order.h"

class wxEvtHandler;

// What a sort by column col of the page goes by. A result's description
// names the connection's character set for its text columns, not their own
// collations: a table's column is sorted by its collation as the server's
// catalogue gives it (read when the run ended), a column the query computes
// by the connection's. notice says why the column cannot be sorted as the
// server would sort it ("" when it can: not so for a collation that joins
// letters, nor for ENUM and SET columns, which the server orders by their
// list); it is then not sorted.
ColumnFacts SortFacts(const ResultPage& page, int col, std::string* notice);

// Works out a row order (OrderRows) on a thread of its own, so that the
// window stays live while a million rows are sorted. The answer comes back
// on the window's thread through the owner's event queue; a task started
// again, stopped, or destroyed drops the answer it was working on. Made,
// used and destroyed on the window's thread; the destructor joins the thread.
class RowOrderTask {
public:
    // owner: the window whose queue carries the answers; it must outlive the
    // task (make the task a member of it).
    explicit RowOrderTask(wxEvtHandler* owner) : owner(owner) {}
    ~RowOrderTask();
    RowOrderTask(const RowOrderTask&) = delete;
    RowOrderTask& operator=(const RowOrderTask&) = delete;

    // Starts on the rows the page holds now (a later row is not looked at);
    // done(order) is called with the order, or with null when it could not be
    // made (memory ran out).
    void Start(const ResultPage& page, const RowOrderRequest& request,
               std::function<void(std::shared_ptr<const RowOrder>)> done);
    // Gives up the order being made; done is not called.
    void Stop();
    bool Running() const { return running; }
    // 0 to 1000 while running.
    int Progress() const { return progress; }

private:
    void Join();

    wxEvtHandler* owner;
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> stop;
    std::atomic<int> progress{0};
    unsigned long generation = 0;
    bool running = false;
};
